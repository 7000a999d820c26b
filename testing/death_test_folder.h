// Test helper: a new, empty folder in the working directory, shared by a
// death test (EXPECT_EXIT) and the child process that runs its statement,
// and removed with everything in it afterwards.
//
// On POSIX the child is a fork of the test, and shares its variables. On
// Windows the child is the test program started again, which runs the
// test from its beginning up to the statement: the parent names its folder
// in the environment, and the child, finding the name there, takes the
// same folder instead of making one. A test that uses it keeps the steps
// before EXPECT_EXIT harmless when run a second time, and checks their
// results after it.
#ifndef VANTOKI_TESTING_DEATH_TEST_FOLDER_H_
#define VANTOKI_TESTING_DEATH_TEST_FOLDER_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "testing/files.h"

namespace vantoki {
namespace testing {

class DeathTestFolder {
 public:
  DeathTestFolder() {
    const char* inherited = std::getenv("VANTOKI_DEATH_TEST_FOLDER");
    if (inherited != nullptr && inherited[0] != '\0') {
      path_ = inherited;
      return;
    }
    owner_ = true;
    path_ = uniqueName("vantoki-dir");
    std::error_code ignored;
    std::filesystem::create_directory(path_, ignored);
    announce(path_);
  }
  ~DeathTestFolder() {
    if (!owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    announce("");
  }

  DeathTestFolder(const DeathTestFolder&) = delete;
  DeathTestFolder& operator=(const DeathTestFolder&) = delete;

  // Whether this is the child that Windows starts, running the test again:
  // a step before EXPECT_EXIT that must happen once (taking a lock, say)
  // is skipped there.
  bool rerun() const { return !owner_; }

  // The folder's relative path, without a separator at the end.
  const std::string& path() const { return path_; }

  // Writes bytes to the file name inside the folder, replacing it.
  void write(const std::string& name, const std::string& bytes) const {
    writeFile(path_ + "/" + name, bytes);
  }

 private:
  // Sets the variable (to nothing: removes it). The environment keeps the
  // very text that putenv is given: it stays in one static buffer.
  static void announce(const std::string& folder) {
    static char setting[1024];
    std::snprintf(setting, sizeof setting, "VANTOKI_DEATH_TEST_FOLDER=%s",
                  folder.c_str());
    putenv(setting);
  }

  std::string path_;
  bool owner_ = false;
};

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_DEATH_TEST_FOLDER_H_
