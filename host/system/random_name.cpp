/*
 * Makes names of 16 lowercase hex digits from eight random bytes, and recognizes exactly that
 * shape.
 */
#include "host/system/random_name.h"

namespace vantoki {

bool randomName(std::string* name) {
  unsigned char bytes[8];
  if (!randomBytes(bytes, sizeof bytes)) return false;
  static const char kDigits[] = "0123456789abcdef";
  name->clear();
  for (unsigned char byte : bytes) {
    // High nibble first: byte 0x3c gives "3c"; uppercase digits never appear.
    name->push_back(kDigits[byte >> 4]);
    name->push_back(kDigits[byte & 0xF]);
  }
  return true;
}

bool isRandomName(const std::string& text) {
  if (text.size() != 16) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

}  // namespace vantoki
