// Test helper: a file of given bytes in the working directory, removed when
// the helper is destroyed. Relative names keep the tests runnable both
// natively and under Wine.
#ifndef VANTOKI_TESTING_TEMP_FILE_H_
#define VANTOKI_TESTING_TEMP_FILE_H_

#include <cstdio>
#include <string>

#include "testing/files.h"

namespace vantoki {
namespace testing {

class TempFile {
 public:
  // Writes bytes to a new file.
  explicit TempFile(const std::string& bytes)
      : path_(uniqueName("vantoki-test", ".tmp")) {
    writeFile(path_, bytes);
  }
  // Names a file that does not exist.
  TempFile() : path_(uniqueName("vantoki-test", ".tmp")) {}
  ~TempFile() { std::remove(path_.c_str()); }

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const char* path() const { return path_.c_str(); }

  // The file's bytes as they are now (empty when it does not exist).
  std::string contents() const { return readFile(path_); }

 private:
  std::string path_;
};

// n bytes whose value at index i is i % 251, so that every position of a
// few kilobytes is told apart from its neighbours.
inline std::string countingBytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_TEMP_FILE_H_
