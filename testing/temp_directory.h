// Test helper: a new, empty directory in the working directory, removed
// with everything in it when the helper is destroyed.
#ifndef VANTOKI_TESTING_TEMP_DIRECTORY_H_
#define VANTOKI_TESTING_TEMP_DIRECTORY_H_

#include <filesystem>
#include <string>
#include <system_error>

#include "testing/files.h"

namespace vantoki {
namespace testing {

class TempDirectory {
 public:
  TempDirectory() : path_(uniqueName("vantoki-dir")) {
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
    writeFile(path_ + "/" + name, bytes);
  }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_TEMP_DIRECTORY_H_
