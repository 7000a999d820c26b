#include "host/display_text.h"

#include <cstdio>

#include "host/system/host_platform.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at text[at], or 0 when the bytes
// there start none (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a character cut short).
std::size_t characterLength(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char least = 0x80;  // the range of the second byte
  unsigned char most = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) least = 0xA0;  // no overlong form
    if (lead == 0xED) most = 0x9F;   // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) least = 0x90;  // no overlong form
    if (lead == 0xF4) most = 0x8F;   // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  if (second < least || second > most) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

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
    const std::size_t length = characterLength(text, at);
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
  if (text.size() <= kMostServerTextShown) return terminalText(text);
  std::size_t end = kMostServerTextShown;
  for (int i = 0;
       i < 3 && isContinuation(static_cast<unsigned char>(text[end])); ++i) {
    --end;
  }
  return terminalText(text.substr(0, end)) + "... (" +
         std::to_string(text.size()) + " bytes)";
}

std::string displayedPage(const std::string& page) {
  return terminalText(redactedUrl(argumentToUtf8(page)));
}

}  // namespace vantoki
