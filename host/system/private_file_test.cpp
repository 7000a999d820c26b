#include "host/system/private_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/system/host_platform.h"
#include "host/system/random_name.h"
#include "testing/death_test_folder.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::writeFile;

// The temp folder of private files, for one case: on POSIX a new folder
// (TMPDIR), so that nothing of another program's is near; on Windows the
// system's own, shared with whatever runs beside (the cases use names of
// their own there, and count nothing but their own).
class TempFolder {
 public:
  TempFolder() {
#ifndef _WIN32
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", absolutePath(dir_.path()).c_str(), 1);
#endif
  }
  ~TempFolder() {
#ifndef _WIN32
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
#endif
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

 private:
  testing::TempDirectory dir_;
  bool had_ = false;
  std::string old_;
};

// A private file made and held, its stream closed (as a page's is before
// the plug-in reads it); its path in *path, its hold in *hold.
void makeHeld(std::string* path, intptr_t* hold) {
  std::string error;
  std::FILE* file = createPrivateFile(path, hold, &error);
  ASSERT_NE(nullptr, file) << error;
  std::fputs("page", file);
  std::fclose(file);
}

// A name as a private file's would be, not yet taken: the start and 16 hex
// digits.
std::string privateName() {
  std::string random;
  EXPECT_TRUE(randomName(&random));
  return kPrivateFileStart + random;
}

// A file that a live run holds stays, however often it is swept; what no
// one holds of the private files' names goes; nothing else goes: names
// that only look alike (the names of earlier versions, which held none,
// among them) and a folder.
TEST(PrivateFile, WhatALiveRunHoldsStaysAndWhatNoOneHoldsGoes) {
  TempFolder temp;
  std::string held;
  intptr_t hold = kNoHold;
  ASSERT_NO_FATAL_FAILURE(makeHeld(&held, &hold));
  const std::string folder = directoryOf(held) + "/";
  EXPECT_EQ(0u, fileNameOf(held).find(kPrivateFileStart)) << held;
  EXPECT_TRUE(isRandomName(
      fileNameOf(held).substr(std::string(kPrivateFileStart).size())))
      << held;
  const std::string orphan = folder + privateName();
  ASSERT_TRUE(writeFile(orphan, "left by a run that was killed"));
  const std::vector<std::string> alike = {
      folder + privateName() + ".tmp", folder + privateName() + "0",
      folder + kPrivateFileStart + "AbC123"};
  for (const std::string& path : alike) ASSERT_TRUE(writeFile(path, "x"));
  const std::string aFolder = folder + privateName();
  std::filesystem::create_directory(aFolder);
  const int removed = removeOrphanedPrivateFiles();
#ifndef _WIN32
  EXPECT_EQ(1, removed);
#endif
  EXPECT_GE(removed, 1);
  EXPECT_EQ(FileType::kMissing, fileTypeAt(orphan));
  EXPECT_EQ("page", readFile(held)) << "held by this run";
  removeOrphanedPrivateFiles();
  EXPECT_EQ("page", readFile(held)) << "still held";
  for (const std::string& path : alike) {
    EXPECT_EQ("x", readFile(path)) << path;
    std::filesystem::remove(path);
  }
  EXPECT_EQ(FileType::kFolder, fileTypeAt(aFolder));
  std::filesystem::remove(aFolder);
  removePrivateFile(held, hold);
  EXPECT_EQ(FileType::kMissing, fileTypeAt(held));
}

// A run that ends without removing its file (killed, or ended by force)
// leaves it; the system lets go of its hold, and the next sweep removes it.
[[noreturn]] void makeAndEnd(const std::string& note) {
  std::string path;
  intptr_t hold = kNoHold;
  std::string error;
  std::FILE* file = createPrivateFile(&path, &hold, &error);
  if (file == nullptr) std::_Exit(1);
  std::fclose(file);
  writeFile(note, path);
  std::_Exit(3);
}

TEST(PrivateFileDeathTest, WhatARunThatEndedLeftGoesWithTheNextSweep) {
  TempFolder temp;
  testing::DeathTestFolder dir;
  const std::string note = dir.path() + "/made";
  EXPECT_EXIT(makeAndEnd(note), ::testing::ExitedWithCode(3), "");
  const std::string left = readFile(note);
  ASSERT_NE("", left);
  EXPECT_EQ(FileType::kRegular, fileTypeAt(left)) << "left behind";
  EXPECT_GE(removeOrphanedPrivateFiles(), 1);
  EXPECT_EQ(FileType::kMissing, fileTypeAt(left));
}

}  // namespace
}  // namespace vantoki
