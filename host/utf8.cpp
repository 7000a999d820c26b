#include "host/utf8.h"

#include <cstdlib>

#include "host/system/text_conversion.h"

namespace vantoki {

Utf8Start utf8Start(const unsigned char* bytes, std::size_t left,
                    std::size_t* length) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) {
    *length = 1;
    return Utf8Start::kWhole;
  }
  // The length of the sequence, and the range of its first trail byte
  // that keeps it well formed.
  std::size_t size = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return Utf8Start::kBroken;
  }
  for (std::size_t k = 1; k < size; ++k) {
    if (k >= left) return Utf8Start::kCut;
    const unsigned char trail = bytes[k];
    if (trail < (k == 1 ? low : 0x80) || trail > (k == 1 ? high : 0xBF)) {
      return Utf8Start::kBroken;
    }
  }
  *length = size;
  return Utf8Start::kWhole;
}

std::size_t utf8Length(const std::string& text, std::size_t at) {
  std::size_t length = 0;
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(text.data()) + at;
  return utf8Start(bytes, text.size() - at, &length) == Utf8Start::kWhole
             ? length
             : 0;
}

uint32_t nextCodePoint(const std::string& text, std::size_t* at) {
  const std::size_t length = utf8Length(text, *at);
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(text.data()) + *at;
  if (length == 0) {
    ++*at;
    return kReplacementCharacter;
  }
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = bytes[0] & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  *at += length;
  return value;
}

void appendUtf8(uint32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool isValidUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool toUtf8(const std::string& bytes, std::string* text, std::string* why) {
  text->clear();
  char* utf8 = nullptr;
  std::size_t size = 0;
  const Conversion status =
      shiftJisToUtf8(bytes.data(), bytes.size(), &utf8, &size);
  if (status != Conversion::kDone) {
    *why = conversionFailure(status);
    return false;
  }
  text->assign(utf8, size);
  std::free(utf8);
  return true;
}

}  // namespace vantoki
