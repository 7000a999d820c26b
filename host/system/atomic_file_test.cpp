#include "host/system/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/death_test_folder.h"
#include "testing/temp_directory.h"
#include "testing/this_process.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

// The names in folder.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(AtomicReplace, MakesOrReplacesTheFileWithExactlyTheBytes) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  const std::string first("one\r\n\0two\x81\x5C", 11);
  std::string error;
  ASSERT_TRUE(replaceFile(path, first, FileAccess::kOwnerOnly, &error))
      << error;
  EXPECT_EQ(first, readFile(path));
  EXPECT_TRUE(
      replaceFile(path, "second, shorter", FileAccess::kOwnerOnly, &error))
      << error;
  EXPECT_EQ("second, shorter", readFile(path));
  EXPECT_TRUE(replaceFile(path, "", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ("", readFile(path));
  EXPECT_EQ(std::set<std::string>{"state.json"}, namesIn(dir.path()))
      << "no new file is left beside the target";
}

TEST(AtomicReplace, AFailureLeavesTheTargetAndNoNewFileAndSaysWhy) {
  TempDirectory dir;
  std::string error;
  // No folder to write in.
  const std::string nowhere = dir.path() + "/missing/feed.xml";
  EXPECT_FALSE(replaceFile(nowhere, "x", FileAccess::kEveryoneReads, &error));
  EXPECT_NE(std::string::npos, error.find(nowhere)) << error;
  EXPECT_NE(std::string::npos, error.find("does not exist")) << error;
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  // The rename fails: a folder with a file in it stands at the target.
  const std::string folder = dir.path() + "/taken";
  std::filesystem::create_directory(folder);
  dir.write("taken/inside", "kept");
  error.clear();
  EXPECT_FALSE(replaceFile(folder, "x", FileAccess::kOwnerOnly, &error));
  EXPECT_NE(std::string::npos, error.find("renaming")) << error;
  EXPECT_EQ("kept", readFile(folder + "/inside"));
  EXPECT_EQ(std::set<std::string>{"taken"}, namesIn(dir.path()));
}

std::vector<std::string> gNewNames;

void recordNewName(const std::string& newPath) { gNewNames.push_back(newPath); }

// Someone who may write in the folder plants files, or links elsewhere,
// at the names the new file could take: the names are the system's random
// draws, so a plant is only ever met by chance, and then passed by.
TEST(AtomicReplace, NamesPlantedInAdvanceStopNoSave) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  const std::string stem = "state.json.new-" + std::to_string(processId());
  for (int n = 0; n < 100; ++n) {
    dir.write(stem + "-" + std::to_string(n), "planted");
  }
  setBeforeRenameHookForTesting(recordNewName);
  std::string error;
  const bool first = replaceFile(path, "one", FileAccess::kOwnerOnly, &error);
  const bool second = replaceFile(path, "two", FileAccess::kOwnerOnly, &error);
  setBeforeRenameHookForTesting(nullptr);
  ASSERT_TRUE(first && second) << error;
  EXPECT_EQ("two", readFile(path));
  for (int n = 0; n < 100; ++n) {
    EXPECT_EQ("planted",
              readFile(dir.path() + "/" + stem + "-" + std::to_string(n)));
  }
  ASSERT_EQ(2u, gNewNames.size());
  EXPECT_NE(gNewNames[0], gNewNames[1]) << "each save draws a new name";
  for (const std::string& name : gNewNames) {
    EXPECT_EQ(path.size() + 5 + 16, name.size()) << name;
    EXPECT_EQ(std::string::npos, name.find(stem)) << name;
  }
  EXPECT_EQ(101u, namesIn(dir.path()).size());
}

TEST(AtomicReplace, AMissingFolderIsNamed) {
  TempDirectory dir;
  std::string error;
  const std::string feed = dir.path() + "/out/feeds/news.xml";
  EXPECT_FALSE(replaceFile(feed, "x", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ("cannot write " + feed + ": its folder " + dir.path() +
                "/out/feeds does not exist",
            error);
}

// The state of the test that the hook's process sees: where the file is.
std::string gTarget;

[[noreturn]] void endAbruptly(const std::string& newPath) {
  // The new file is whole and on the disk when the hook runs.
  if (readFile(newPath) != "new contents" ||
      readFile(gTarget) != "old contents") {
    std::_Exit(1);
  }
  // No destructor, no clean-up: as a kill would end the process.
  std::_Exit(86);
}

TEST(AtomicReplaceDeathTest, AProcessEndedBetweenWriteAndRenameLeavesTheOld) {
  testing::DeathTestFolder dir;
  gTarget = dir.path() + "/state.json";
  dir.write("state.json", "old contents");
  EXPECT_EXIT(
      {
        setBeforeRenameHookForTesting(endAbruptly);
        std::string error;
        replaceFile(gTarget, "new contents", FileAccess::kOwnerOnly, &error);
        std::_Exit(2);  // the hook did not run
      },
      ::testing::ExitedWithCode(86), "");
  EXPECT_EQ("old contents", readFile(gTarget));
  // The dead process's new file stays, named after the target, whole.
  std::set<std::string> names = namesIn(dir.path());
  ASSERT_EQ(2u, names.size());
  names.erase("state.json");
  const std::string left = *names.begin();
  EXPECT_EQ(0u, left.rfind("state.json.new-", 0)) << left;
  EXPECT_EQ("new contents", readFile(dir.path() + "/" + left));
  // The next replace works as ever.
  std::string error;
  EXPECT_TRUE(replaceFile(gTarget, "newer", FileAccess::kOwnerOnly, &error))
      << error;
  EXPECT_EQ("newer", readFile(gTarget));
}

}  // namespace
}  // namespace vantoki
