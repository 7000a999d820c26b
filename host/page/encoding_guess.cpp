#include "host/page/encoding_guess.h"

#include "host/utf8.h"

namespace vantoki {
namespace {

bool between(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// Whether the bytes are UTF-8 (a character cut off by the end counts), and
// *wide whether a character beyond ASCII is among them.
bool isUtf8(const unsigned char* bytes, std::size_t count, bool* wide) {
  *wide = false;
  for (std::size_t i = 0; i < count;) {
    std::size_t length = 0;
    switch (utf8Start(bytes + i, count - i, &length)) {
      case Utf8Start::kBroken: return false;
      case Utf8Start::kCut: return true;
      case Utf8Start::kWhole: break;
    }
    if (length > 1) *wide = true;
    i += length;
  }
  return true;
}

// Whether the bytes are EUC-JP without Shift_JIS's usual lead bytes, and
// *wide whether a two- or three-byte character is among them.
bool isEucJp(const unsigned char* bytes, std::size_t count, bool* wide) {
  *wide = false;
  for (std::size_t i = 0; i < count;) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    if (between(b, 0xA1, 0xFE)) {
      length = 2;  // JIS X 0208
    } else if (b == 0x8E) {
      length = 2;  // a half-width katakana
    } else if (b == 0x8F) {
      length = 3;  // JIS X 0212
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= count) return true;
      const unsigned char next = bytes[i + k];
      if (!(b == 0x8E ? between(next, 0xA1, 0xDF)
                      : between(next, 0xA1, 0xFE))) {
        return false;
      }
    }
    *wide = true;
    i += length;
  }
  return true;
}

bool isShiftJis(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    const unsigned char b = bytes[i];
    if (between(b, 0x81, 0x9F) || between(b, 0xE0, 0xFC)) {
      if (i + 1 >= count) return true;
      const unsigned char trail = bytes[i + 1];
      if (!(between(trail, 0x40, 0x7E) || between(trail, 0x80, 0xFC))) {
        return false;
      }
      i += 2;
    } else if (b == 0x80 || between(b, 0xFD, 0xFF)) {
      return false;
    } else {
      ++i;  // ASCII, or a half-width katakana (0xA1-0xDF)
    }
  }
  return true;
}

}  // namespace

Encoding guessEncoding(const unsigned char* bytes, std::size_t count) {
  bool high = false;
  for (std::size_t i = 0; i < count && !high; ++i) high = bytes[i] >= 0x80;
  if (!high) return Encoding::kAscii;
  bool wide = false;
  if (isUtf8(bytes, count, &wide) && wide) return Encoding::kUtf8;
  if (isEucJp(bytes, count, &wide) && wide) return Encoding::kEucJp;
  if (isShiftJis(bytes, count)) return Encoding::kShiftJis;
  return Encoding::kUnknown;
}

const char* encodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kAscii: return "ASCII";
    case Encoding::kShiftJis: return "Shift_JIS";
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kEucJp: return "EUC-JP";
    case Encoding::kUnknown: break;
  }
  return "an unknown encoding";
}

}  // namespace vantoki
