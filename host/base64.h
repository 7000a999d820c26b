// Bytes written in base64 (RFC 4648: "A-Za-z0-9+/", with "=" padding) and
// read back: the state file keeps each answer's Shift_JIS bytes so
// (host/follow/state_format.h).
#ifndef VANTOKI_HOST_BASE64_H_
#define VANTOKI_HOST_BASE64_H_

#include <string>

namespace vantoki {

// Appends bytes in base64 to *out, four digits for every three bytes, the
// last group padded with "=". The digits go to out a piece at a time, from
// a buffer on the stack: the answers' bytes are most of a state file.
void appendBase64(const std::string& bytes, std::string* out);

// The bytes that text (as appendBase64 writes it) stands for, into *bytes.
// Answers false for a text whose length is not a multiple of four, with a
// byte that is no digit, or with "=" anywhere but at the end (*bytes is
// then unspecified).
bool bytesOfBase64(const std::string& text, std::string* bytes);

}  // namespace vantoki

#endif  // VANTOKI_HOST_BASE64_H_
