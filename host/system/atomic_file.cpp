#include "host/system/atomic_file.h"

namespace vantoki {

bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error) {
  return replaceFile(path, FilePieces{bytes}, access, error);
}

bool randomName(std::string* name) {
  unsigned char bytes[8];
  if (!randomBytes(bytes, sizeof bytes)) return false;
  static const char kDigits[] = "0123456789abcdef";
  name->clear();
  for (unsigned char byte : bytes) {
    name->push_back(kDigits[byte >> 4]);
    name->push_back(kDigits[byte & 0xF]);
  }
  return true;
}

}  // namespace vantoki
