#include "host/display_text.h"

#include <cstdio>

#include "host/hex.h"
#include "host/url_text.h"
#include "host/utf8.h"

namespace vantoki {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::string hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string terminalText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8Length(text, at);
    if (length == 0) {
      shown += hex("<%02X>", byte);
      ++at;
      continue;
    }
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      shown += '^';
      shown += static_cast<char>(byte == 0x7F ? '?' : byte + 0x40);
    } else if (byte == 0xC2 &&
               static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      shown += hex("<U+%04X>", static_cast<unsigned char>(text[at + 1]));
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  return shown;
}

std::string serverText(const std::string& text) {
  if (text.size() <= kMostServerTextShown) return text;
  std::size_t end = kMostServerTextShown;
  for (int i = 0;
       i < 3 && isContinuation(static_cast<unsigned char>(text[end])); ++i) {
    --end;
  }
  return text.substr(0, end) + "... (" + std::to_string(text.size()) +
         " bytes)";
}

std::string jsonLine(const std::string& json) {
  std::string line;
  line.reserve(json.size());
  for (std::size_t at = 0; at < json.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(json[at]);
    const unsigned char next =
        at + 1 < json.size() ? static_cast<unsigned char>(json[at + 1]) : 0;
    if (byte == 0x7F) {
      line += "\\u007f";
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      line += "\\u00";
      appendHex(next, HexCase::kLower, &line);
      ++at;
    } else if (byte == 0xE2 && next == 0x80 && at + 2 < json.size() &&
               (json[at + 2] == '\xA8' || json[at + 2] == '\xA9')) {
      line += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      at += 2;
    } else {
      line += json[at];
    }
  }
  return line;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", seconds);
  return text;
}

std::string displayedPage(const std::string& page) {
  return terminalText(redactedUrl(page));
}

}  // namespace vantoki
