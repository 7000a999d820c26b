/*
 * Writes bytes as two hexadecimal digits each and reads lower-case pairs back into bytes; lowerHex
 * and bytesOfLowerHex round-trip through appendHex and lowerDigit.
 */
#include "host/hex.h"

namespace vantoki {
namespace {

// Upper-case letters answer -1 here, so bytesOfLowerHex refuses "4F" while it takes "4f".
int lowerDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void appendHex(unsigned char byte, HexCase letters, std::string* out) {
  const char* digits =
      letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The high nibble comes first: 0xA7 gives 'a' (10) and then '7'.
  out->push_back(digits[byte >> 4]);
  out->push_back(digits[byte & 0xF]);
}

std::string lowerHex(const void* bytes, std::size_t count) {
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    appendHex(at[i], HexCase::kLower, &hex);
  }
  return hex;
}

bool bytesOfLowerHex(const std::string& hex, std::string* bytes) {
  // An odd length is refused before *bytes is cleared, so *bytes keeps its old content; a bad
  // digit later leaves the pairs read so far.
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  bytes->reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = lowerDigit(hex[i]);
    const int low = lowerDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // For "4f": 4 * 16 + 15 = 79.
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace vantoki
