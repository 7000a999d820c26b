/*
 * Answers two questions about a user's file, both through openFile: why it would not open, and
 * what it holds up to a bound.
 */
#include "host/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/system/paths.h"

namespace vantoki {

std::string whyNotOpened(const std::string& path) {
  if (isDirectory(path)) return "it is a directory";
  errno = 0;
  std::FILE* file = openFile(path, "rb");
  const int error = errno;
  if (file != nullptr) {
    std::fclose(file);
    return "";
  }
  // ENOENT stands in when the failed open set no errno.
  return std::strerror(error != 0 ? error : ENOENT);
}

bool readWholeFile(const std::string& path, std::size_t most,
                   std::string* bytes, std::string* why) {
  bytes->clear();
  errno = 0;
  std::FILE* file = openFile(path, "rb");
  if (file == nullptr) {
    *why = std::strerror(errno != 0 ? errno : ENOENT);
    return false;
  }
  char chunk[65536];
  std::size_t n = 0;
  // The loop stops once more than most bytes are held. With most at 10, the first 65536-byte chunk
  // ends it and the file is reported as larger.
  while (bytes->size() <= most &&
         (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes->append(chunk, n);
  }
  // errno is read right after the loop, while it can still hold the failing fread's error.
  const int error = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (error != 0) {
    *why = std::strerror(error);
    return false;
  }
  if (bytes->size() > most) {
    *why = "larger than " + std::to_string(most) + " bytes";
    return false;
  }
  return true;
}

}  // namespace vantoki
