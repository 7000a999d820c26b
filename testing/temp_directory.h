// Test helper: a new, empty directory in the working directory, removed
// with everything in it when the helper is destroyed.
#ifndef VANTOKI_TESTING_TEMP_DIRECTORY_H_
#define VANTOKI_TESTING_TEMP_DIRECTORY_H_

#include <unistd.h>  // getpid, in MinGW-w64 as well

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantoki {
namespace testing {

class TempDirectory {
 public:
  TempDirectory() : path_(nextName()) {
    std::error_code ignored;
    std::filesystem::create_directory(path_, ignored);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The directory's relative path, without a separator at the end.
  const std::string& path() const { return path_; }

  // Writes bytes to the file name inside the directory, replacing it.
  void write(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen((path_ + "/" + name).c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }

 private:
  static std::string nextName() {
    static int counter = 0;
    // Test programs run side by side in one folder: the process id keeps
    // their directories apart.
    return "vantoki-dir-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
  }

  std::string path_;
};

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_TEMP_DIRECTORY_H_
