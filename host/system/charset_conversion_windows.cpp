#include "host/system/charset_conversion.h"

#include <climits>

#include "platform/win32.h"

namespace vantoki {
namespace charset_system {
namespace {

constexpr UINT kShiftJisCodePage = 932;
// EUC-JP as MultiByteToWideChar takes it: JIS X 0208 and JIS X 0212 with
// the half-width katakana.
constexpr UINT kEucJpCodePage = 20932;

// Appends the code points of count UTF-16 units (well formed: the system
// made them from valid characters).
void appendCodePoints(const wchar_t* units, int count, std::u32string* out) {
  for (int i = 0; i < count; ++i) {
    const char32_t unit = static_cast<char16_t>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      const char32_t low = static_cast<char16_t>(units[i + 1]);
      out->push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else {
      out->push_back(unit);
    }
  }
}

}  // namespace

struct Codec {
  SourceCharset from;
  UINT codePage;
  std::wstring wide;  // scratch
};

Codec* open(SourceCharset from, std::string* why) {
  const UINT codePage = from == SourceCharset::kUtf8 ? CP_UTF8 : kEucJpCodePage;
  if (!IsValidCodePage(codePage) || !IsValidCodePage(kShiftJisCodePage)) {
    *why =
        "the system has no code page " + std::to_string(codePage) + " or 932";
    return nullptr;
  }
  return new Codec{from, codePage, std::wstring()};
}

void close(Codec* codec) { delete codec; }

namespace {

// Decodes count bytes into codec->wide, every byte valid; false when one
// is not. count stays far below INT_MAX (a slice of whole characters).
bool decodeAll(Codec* codec, const unsigned char* bytes, std::size_t count) {
  const char* text = reinterpret_cast<const char*>(bytes);
  const int size = static_cast<int>(count);
  // Each byte gives at most one UTF-16 unit.
  codec->wide.resize(count);
  const int units = MultiByteToWideChar(codec->codePage, MB_ERR_INVALID_CHARS,
                                        text, size, &codec->wide[0], size);
  if (units <= 0) return false;
  codec->wide.resize(units);
  return true;
}

// Encodes count UTF-16 units to code page 932, appending to *out; false,
// *out as it was, when one of them has no code page 932 character.
bool encodeAll(const wchar_t* units, int count, std::string* out) {
  const std::size_t before = out->size();
  out->resize(before + 2 * static_cast<std::size_t>(count));
  BOOL usedDefault = FALSE;
  const int bytes =
      WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, units, count,
                          &(*out)[before], 2 * count, nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) {
    out->resize(before);
    return false;
  }
  out->resize(before + bytes);
  return true;
}

}  // namespace

std::size_t decode(Codec* codec, const unsigned char* bytes, std::size_t count,
                   std::u32string* out) {
  if (count == 0 || count > INT_MAX / 2) return 0;
  if (decodeAll(codec, bytes, count)) {
    appendCodePoints(codec->wide.data(), static_cast<int>(codec->wide.size()),
                     out);
    return count;
  }
  // One of them is refused: one character at a time up to it.
  std::size_t at = 0;
  while (at < count) {
    bool cut = false;
    const std::size_t length =
        frameCharacter(codec->from, bytes + at, count - at, &cut);
    if (cut || !decodeAll(codec, bytes + at, length)) break;
    appendCodePoints(codec->wide.data(), static_cast<int>(codec->wide.size()),
                     out);
    at += length;
  }
  return at;
}

namespace {

// Encodes count code points (count > 0) as far as they go: answers how
// many it took, halving the span that holds a character code page 932
// lacks until that character stands alone.
std::size_t encodeSpan(Codec* codec, const char32_t* codePoints,
                       std::size_t count, std::string* out) {
  std::wstring& units = codec->wide;
  units.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = codePoints[i];
    if (c >= 0x10000) {
      units.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<wchar_t>(c));
    }
  }
  if (encodeAll(units.data(), static_cast<int>(units.size()), out)) {
    return count;
  }
  if (count == 1) return 0;
  const std::size_t half = count / 2;
  const std::size_t first = encodeSpan(codec, codePoints, half, out);
  if (first < half) return first;
  return half + encodeSpan(codec, codePoints + half, count - half, out);
}

}  // namespace

std::size_t encode(Codec* codec, const char32_t* codePoints, std::size_t count,
                   std::string* out) {
  if (count == 0 || count > INT_MAX / 4) return 0;
  return encodeSpan(codec, codePoints, count, out);
}

}  // namespace charset_system
}  // namespace vantoki
