// Text in UTF-8 or EUC-JP made Shift_JIS (code page 932), the encoding
// the plug-in reads, with the system's own tables: glibc's iconv on POSIX
// (charset_conversion_posix.cpp), MultiByteToWideChar and
// WideCharToMultiByte on Windows (charset_conversion_windows.cpp), never
// with a best fit: a character is either the same character in code page
// 932, or written as a numeric character reference.
//
// The conversion streams: a ShiftJisConverter is fed a page piece by
// piece, keeps a character cut off between two pieces (at most three
// bytes) for the next, and holds nothing else of the page.
#ifndef VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_
#define VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantoki {

// The encodings that a ShiftJisConverter reads.
enum class SourceCharset {
  kUtf8,
  kEucJp,  // EUC-JP: JIS X 0208, half-width katakana (0x8E), JIS X 0212
           // (0x8F) where the system's table has them
};

// The reference that stands for a byte sequence that is no character of
// the source encoding: U+FFFD, as "&#65533;".
constexpr char kReplacementReference[] = "&#65533;";

// The length of the character that starts at bytes (left > 0 bytes), as
// the source encoding frames it: 1 for ASCII; for a lead byte, the lead
// and as many of the trail bytes it needs as follow and fit (so a broken
// sequence never swallows the ASCII byte after it). *cut is set when the
// bytes end before the character does, every byte so far fitting.
// Whether the system takes the character is not judged here.
std::size_t frameCharacter(SourceCharset from, const unsigned char* bytes,
                           std::size_t left, bool* cut);

// The system's side of the conversion, one implementation per system.
namespace charset_system {

struct Codec;

// Opens the system's conversions from `from` to code points and from code
// points to code page 932; null with *why when the system has none.
Codec* open(SourceCharset from, std::string* why);
void close(Codec* codec);

// Decodes count bytes of whole characters, appending their code points to
// *out; answers how many bytes it took: count, or where the first
// character that the system refuses starts (the code points before it
// appended).
std::size_t decode(Codec* codec, const unsigned char* bytes, std::size_t count,
                   std::u32string* out);

// Encodes count code points to code page 932, appending to *out; answers
// how many it took: count, or the index of the first one that code page
// 932 lacks (those before it appended).
std::size_t encode(Codec* codec, const char32_t* codePoints, std::size_t count,
                   std::string* out);

}  // namespace charset_system

class ShiftJisConverter {
 public:
  // A converter from `from` to code page 932. ready() tells whether the
  // system could give one.
  explicit ShiftJisConverter(SourceCharset from);
  ~ShiftJisConverter();
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  // Whether the system gave the conversion; when not, *why says why.
  bool ready(std::string* why) const;

  // Converts the next count bytes of the text, appending to *out the code
  // page 932 bytes of every character that they complete. A character
  // that code page 932 lacks is appended as "&#N;" (N its code point in
  // decimal); each byte sequence that is no character of the source
  // encoding (framed as frameCharacter frames it) as
  // kReplacementReference, and counted in invalid(). A character cut off
  // by the end of bytes waits for the next call. Needs ready().
  void feed(const char* bytes, std::size_t count, std::string* out);

  // Ends the text: a character left cut off is a broken sequence (see
  // feed). The converter may then start a new text.
  void finish(std::string* out);

  // The broken sequences met since the converter was made.
  std::uint64_t invalid() const { return invalid_; }

 private:
  // Converts the characters of count bytes, a broken one (as framed) as
  // kReplacementReference, up to one that the end cuts off: answers where
  // that one starts (count when none does).
  std::size_t convertFramed(const unsigned char* bytes, std::size_t count,
                            std::string* out);
  // Converts whole characters, each framed whole (no broken or cut one).
  void convertWhole(const unsigned char* bytes, std::size_t count,
                    std::string* out);
  void encode(const char32_t* codePoints, std::size_t count, std::string* out);

  SourceCharset from_;
  charset_system::Codec* codec_ = nullptr;  // null: see why_
  std::string why_;                         // why the system gave no conversion
  unsigned char pending_[4]{};  // a character cut off by the last piece
  std::size_t pendingCount_ = 0;
  std::uint64_t invalid_ = 0;
  std::u32string codePoints_;  // scratch, reused between calls
};

// utf8 converted to code page 932 whole, as ShiftJisConverter does (a
// character that code page 932 lacks as "&#N;"), into *sjis. Answers
// false, *sjis unspecified, when utf8 holds bytes that are no UTF-8 or the
// system gives no conversion.
bool shiftJisOfUtf8(const std::string& utf8, std::string* sjis);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_
