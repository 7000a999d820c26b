// Test helper: a file of given bytes in the working directory, removed when
// the helper is destroyed. Relative names keep the tests runnable both
// natively and under Wine.
#ifndef VANTOKI_TESTING_TEMP_FILE_H_
#define VANTOKI_TESTING_TEMP_FILE_H_

#include <unistd.h>  // getpid, in MinGW-w64 as well

#include <cstdio>
#include <string>

namespace vantoki {
namespace testing {

class TempFile {
 public:
  // Writes bytes to a new file.
  explicit TempFile(const std::string& bytes) : path_(nextName()) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }
  // Names a file that does not exist.
  TempFile() : path_(nextName()) {}
  ~TempFile() { std::remove(path_.c_str()); }

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const char* path() const { return path_.c_str(); }

  // The file's bytes as they are now (empty when it does not exist).
  std::string contents() const {
    std::string bytes;
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      bytes.append(chunk, n);
    }
    std::fclose(file);
    return bytes;
  }

 private:
  static std::string nextName() {
    static int counter = 0;
    // Test programs run side by side in one folder: the process id keeps
    // their files apart.
    return "vantoki-test-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter) + ".tmp";
  }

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
