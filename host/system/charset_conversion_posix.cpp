#include "host/system/charset_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace vantoki {
namespace charset_system {
namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// UTF-32 in this machine's byte order, as char32_t holds it.
const char* utf32() {
  const char32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1 ? "UTF-32LE" : "UTF-32BE";
}

// glibc's names of the source encodings: its EUC-JP is JIS X 0208 and
// JIS X 0212 with the half-width katakana, as the standard maps them.
const char* iconvName(SourceCharset from) {
  return from == SourceCharset::kUtf8 ? "UTF-8" : "EUC-JP";
}

}  // namespace

struct Codec {
  iconv_t decoder = kNoConversion;  // source to UTF-32
  iconv_t encoder = kNoConversion;  // UTF-32 to code page 932
  iconv_t checker = kNoConversion;  // code page 932 back to UTF-32
  // For each code point of the Basic Multilingual Plane: whether code
  // page 932 holds it exactly (kExact), or not (kNotHeld), or not yet
  // known (kUnknown). Code page 932 holds none beyond it.
  enum : unsigned char {
    kUnknown,
    kExact,
    kNotHeld
  };
  unsigned char held[0x10000] = {};
};

Codec* open(SourceCharset from, std::string* why) {
  Codec* codec = new Codec;
  codec->decoder = iconv_open(utf32(), iconvName(from));
  if (codec->decoder != kNoConversion) {
    codec->encoder = iconv_open("CP932", utf32());
  }
  if (codec->encoder != kNoConversion) {
    codec->checker = iconv_open(utf32(), "CP932");
  }
  if (codec->checker == kNoConversion) {
    *why = std::string("the system has no conversion from ") + iconvName(from) +
           " to CP932: " + std::strerror(errno);
    close(codec);
    return nullptr;
  }
  return codec;
}

void close(Codec* codec) {
  if (codec->decoder != kNoConversion) iconv_close(codec->decoder);
  if (codec->encoder != kNoConversion) iconv_close(codec->encoder);
  if (codec->checker != kNoConversion) iconv_close(codec->checker);
  delete codec;
}

std::size_t decode(Codec* codec, const unsigned char* bytes, std::size_t count,
                   std::u32string* out) {
  // Each byte gives at most one code point.
  const std::size_t before = out->size();
  out->resize(before + count);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = count;
  char* next = reinterpret_cast<char*>(&(*out)[before]);
  std::size_t outLeft = count * sizeof(char32_t);
  // A refused character (EILSEQ, or EINVAL for what the system takes for
  // a cut one) stops it where it starts.
  iconv(codec->decoder, &in, &inLeft, &next, &outLeft);
  iconv(codec->decoder, nullptr, nullptr, nullptr, nullptr);
  out->resize(before + count - outLeft / sizeof(char32_t));
  return count - inLeft;
}

namespace {

// Converts count units of in with conversion into out (of room bytes);
// answers the bytes written, or -1 when the conversion refused any.
long convert(iconv_t conversion, const void* in, std::size_t count, void* out,
             std::size_t room) {
  char* next = const_cast<char*>(static_cast<const char*>(in));
  char* to = static_cast<char*>(out);
  std::size_t left = room;
  const std::size_t done = iconv(conversion, &next, &count, &to, &left);
  iconv(conversion, nullptr, nullptr, nullptr, nullptr);
  if (done == static_cast<std::size_t>(-1) || count != 0) return -1;
  return static_cast<long>(room - left);
}

// Whether code page 932 holds c exactly: glibc's table also maps some
// characters one way only, to a lookalike (U+301C WAVE DASH to the
// full-width tilde that reads back as U+FF5E, U+00A5 YEN SIGN to the
// backslash's byte): a best fit, which is refused here by reading the
// bytes back.
bool holdsExactly(Codec* codec, char32_t c) {
  if (c >= 0x10000) return false;
  unsigned char& held = codec->held[c];
  if (held == Codec::kUnknown) {
    char bytes[8];
    char32_t back[4];
    const long written = convert(codec->encoder, &c, sizeof c, bytes, 8);
    const bool exact =
        written > 0 &&
        convert(codec->checker, bytes, static_cast<std::size_t>(written), back,
                sizeof back) == static_cast<long>(sizeof(char32_t)) &&
        back[0] == c;
    held = exact ? Codec::kExact : Codec::kNotHeld;
  }
  return held == Codec::kExact;
}

}  // namespace

std::size_t encode(Codec* codec, const char32_t* codePoints, std::size_t count,
                   std::string* out) {
  std::size_t exact = 0;
  while (exact < count && holdsExactly(codec, codePoints[exact])) ++exact;
  count = exact;
  // Each code point takes at most two bytes of code page 932.
  const std::size_t before = out->size();
  out->resize(before + 2 * count);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(codePoints));
  std::size_t inLeft = count * sizeof(char32_t);
  char* next = &(*out)[before];
  std::size_t outLeft = 2 * count;
  iconv(codec->encoder, &in, &inLeft, &next, &outLeft);
  iconv(codec->encoder, nullptr, nullptr, nullptr, nullptr);
  out->resize(before + 2 * count - outLeft);
  return count - inLeft / sizeof(char32_t);
}

}  // namespace charset_system
}  // namespace vantoki
