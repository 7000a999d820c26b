// A guess at a page's encoding from its first bytes, to tell a user whose
// page gave no headline that it is not Shift_JIS.
#ifndef VANTOKI_HOST_PAGE_ENCODING_GUESS_H_
#define VANTOKI_HOST_PAGE_ENCODING_GUESS_H_

#include <cstddef>

namespace vantoki {

enum class Encoding {
  kAscii,     // no byte above 0x7F: any of them
  kShiftJis,  // valid Shift_JIS, and neither of the two below
  kUtf8,      // valid UTF-8 with at least one character beyond ASCII
  kEucJp,     // valid EUC-JP, with none of Shift_JIS's usual lead bytes
  kUnknown,   // none of these
};

// The bytes the guess looks at, from the start of a page.
constexpr std::size_t kGuessBytes = 64 * 1024;

// Guesses the encoding of count bytes. A character cut off by the end of
// the bytes counts as valid. The rules, in order: no byte above 0x7F is
// ASCII; valid UTF-8 is UTF-8 (Shift_JIS text is almost never valid
// UTF-8); valid EUC-JP without a byte 0x81-0x9F other than EUC-JP's own
// 0x8E and 0x8F is EUC-JP (Japanese text in Shift_JIS almost always has
// them: kana and punctuation begin with 0x81-0x83); valid Shift_JIS is
// Shift_JIS.
Encoding guessEncoding(const unsigned char* bytes, std::size_t count);

// The encoding's name, as a message names it.
const char* encodingName(Encoding encoding);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_ENCODING_GUESS_H_
