// What file_paths.h tells on Windows alone: device names, and names that
// differ in case alone.
#include <gtest/gtest.h>

#include <string>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::TempDirectory;

TEST(FilePathsWindows, DeviceNamesAreNoPlainFiles) {
  TempDirectory dir;
  for (const std::string& name :
       {std::string("NUL"), std::string("nul"), std::string("CON"),
        dir.path() + "\\NUL", std::string("\\\\.\\NUL")}) {
    EXPECT_EQ(FileType::kOther, fileTypeAt(name)) << name;
    std::FILE* file = nullptr;
    std::string error;
    std::uint64_t size = 0;
    EXPECT_EQ(StoredFileOpen::kNotRegular,
              openStoredFile(name, 1 << 20, &file, &size, &error))
        << name;
  }
}

TEST(FilePathsWindows, NamesThatDifferInCaseAloneAreOneFile) {
  TempDirectory dir;
  dir.write("state.json", "s");
  EXPECT_TRUE(
      sameFile(dir.path() + "\\state.json", dir.path() + "/STATE.json"));
  EXPECT_TRUE(sameFile(dir.path() + "\\new.json", dir.path() + "/NEW.JSON"));
  EXPECT_FALSE(sameFile(dir.path() + "\\new.json", dir.path() + "/old.json"));
  // Beyond ASCII too: the names are UTF-8, whatever the ANSI code page.
  EXPECT_TRUE(sameFile(dir.path() + "\\caf\xC3\xA9.json",
                       dir.path() + "/CAF\xC3\x89.JSON"));
  EXPECT_FALSE(sameFile(dir.path() + "\\caf\xC3\xA9.json",
                        dir.path() + "/caf\xC3\xA8.json"));
}

}  // namespace
}  // namespace vantoki
