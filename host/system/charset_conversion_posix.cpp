#include "host/system/charset_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace vantoki {
namespace {

// The length of the well-formed UTF-8 character at s[at] (1 to 4), or 0.
std::size_t characterLength(const std::string& s, std::size_t at,
                            unsigned long* codePoint) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t length = c < 0x80                 ? 1
                       : c >= 0xC2 && c <= 0xDF ? 2
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4
                                                : 0;
  if (length == 0 || at + length > s.size()) return 0;
  unsigned long value = length == 1 ? c : c & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char t = static_cast<unsigned char>(s[at + i]);
    if ((t & 0xC0) != 0x80) return 0;
    value = (value << 6) | (t & 0x3F);
  }
  const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *codePoint = value;
  return length;
}

}  // namespace

bool shiftJisOfUtf8(const std::string& utf8, std::string* sjis) {
  sjis->clear();
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool ok = true;
  // One character at a time: a character that the converter refuses is
  // written as its reference, and the next starts afresh.
  for (std::size_t at = 0; at < utf8.size() && ok;) {
    unsigned long codePoint = 0;
    const std::size_t length = characterLength(utf8, at, &codePoint);
    if (length == 0) {
      ok = false;
      break;
    }
    char in[4];
    utf8.copy(in, length, at);
    char out[16];
    char* from = in;
    std::size_t fromLeft = length;
    char* to = out;
    std::size_t toLeft = sizeof out;
    if (iconv(cd, &from, &fromLeft, &to, &toLeft) ==
        static_cast<std::size_t>(-1)) {
      if (errno != EILSEQ) ok = false;
      *sjis += "&#" + std::to_string(codePoint) + ";";
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      sjis->append(out, sizeof out - toLeft);
    }
    at += length;
  }
  iconv_close(cd);
  if (!ok) sjis->clear();
  return ok;
}

}  // namespace vantoki
