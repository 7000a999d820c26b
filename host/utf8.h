// UTF-8, the host's one text encoding inside: telling a well-formed
// character, decoding one, writing one, and turning Shift_JIS into it.
// Well-formed means the shortest form, no surrogate (U+D800 to U+DFFF) and
// nothing past U+10FFFF.
#ifndef VANTOKI_HOST_UTF8_H_
#define VANTOKI_HOST_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantoki {

// The code point that stands for a character that cannot be told.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// How the bytes at one place start a character.
enum class Utf8Start {
  kWhole,   // a well-formed character of *length bytes (1 to 4)
  kCut,     // a well-formed start that the end of the bytes cuts short
  kBroken,  // no character: a stray trail byte, a bad lead byte, an
            // overlong form, a surrogate, a value past U+10FFFF
};

// How the left (at least 1) bytes at bytes start a character, with its
// length in *length when it is whole.
Utf8Start utf8Start(const unsigned char* bytes, std::size_t left,
                    std::size_t* length);

// The length of the well-formed character at text[at], or 0 when none
// starts there (a character cut short by the end included).
std::size_t utf8Length(const std::string& text, std::size_t at);

// The code point that starts at text[*at], moving *at past it. A byte that
// starts no well-formed character gives kReplacementCharacter and moves *at
// on by one. *at must be below text.size().
uint32_t nextCodePoint(const std::string& text, std::size_t* at);

// Appends codePoint (at most U+10FFFF, no surrogate) to *out as UTF-8.
void appendUtf8(uint32_t codePoint, std::string* out);

// Whether text is well-formed UTF-8 throughout.
bool isValidUtf8(const std::string& text);

// Shift_JIS bytes (a page, an answer) as UTF-8 text, every byte accounted for
// (bytes that start no character become U+FFFD). Answers false, with *text
// empty and one phrase in *why, when the system's converter fails (see
// shiftJisToUtf8 in host/system/text_conversion.h).
bool toUtf8(const std::string& bytes, std::string* text, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_UTF8_H_
