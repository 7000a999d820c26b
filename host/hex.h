// Bytes written as hexadecimal digits, two a byte, and read back: for
// percent-encoding (upper case), for the state file's bytes and the feed's
// ids (lower case).
#ifndef VANTOKI_HOST_HEX_H_
#define VANTOKI_HOST_HEX_H_

#include <cstddef>
#include <string>

namespace vantoki {

enum class HexCase {
  kLower,
  kUpper
};

// Appends the two digits of byte to *out.
void appendHex(unsigned char byte, HexCase letters, std::string* out);

// The count bytes at bytes, two lower-case digits each.
std::string lowerHex(const void* bytes, std::size_t count);
inline std::string lowerHex(const std::string& bytes) {
  return lowerHex(bytes.data(), bytes.size());
}

// The bytes that hex stands for, when it is pairs of lower-case digits (as
// lowerHex writes them); false for anything else.
bool bytesOfLowerHex(const std::string& hex, std::string* bytes);

}  // namespace vantoki

#endif  // VANTOKI_HOST_HEX_H_
