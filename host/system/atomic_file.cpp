#include "host/system/atomic_file.h"

#include "host/system/file_paths.h"
#include "host/system/private_file.h"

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

bool isRandomName(const std::string& text) {
  if (text.size() != 16) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

int removeLeftNewFiles(const std::string& path) {
  std::string target;
  std::string ignored;
  if (!pathBehindLinks(path, &target, &ignored)) return 0;
  const std::string start = target + ".new-";
  int removed = 0;
  forEachNameStartingWith(start, [&](const std::string& rest, bool plain) {
    if (plain && isRandomName(rest) && removeFile(start + rest)) ++removed;
  });
  return removed;
}

}  // namespace vantoki
