// Test helpers: whole files written and read, and names that keep apart the
// files of test programs running side by side in one folder.
#ifndef VANTOKI_TESTING_FILES_H_
#define VANTOKI_TESTING_FILES_H_

#include <cstdio>
#include <string>

#include "testing/this_process.h"

namespace vantoki {
namespace testing {

// Replaces the file at path with the size bytes at data. Answers false
// when it cannot.
inline bool writeFile(const std::string& path, const void* data,
                      std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
  return writeFile(path, bytes.data(), bytes.size());
}

// The file's bytes (empty when it does not exist).
inline std::string readFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, n);
  }
  std::fclose(file);
  return bytes;
}

// "PREFIX-PID-N" followed by suffix: a name of its own for each call, in
// each process.
inline std::string uniqueName(const char* prefix, const char* suffix = "") {
  static int counter = 0;
  return std::string(prefix) + "-" + std::to_string(processId()) + "-" +
         std::to_string(++counter) + suffix;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_FILES_H_
