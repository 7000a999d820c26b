#include "host/system/file_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "host/system/atomic_file.h"
#include "host/system/paths.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

TEST(FilePaths, KindsOfWhatStandsThere) {
  TempDirectory dir;
  dir.write("plain", "x");
  EXPECT_EQ(FileType::kRegular, fileTypeAt(dir.path() + "/plain"));
  EXPECT_EQ(FileType::kFolder, fileTypeAt(dir.path()));
  EXPECT_EQ(FileType::kMissing, fileTypeAt(dir.path() + "/none"));
  EXPECT_EQ(FileType::kMissing, fileTypeAt(dir.path() + "/none/deeper"));
}

// Two names of one file, or of two: by the file itself where it exists,
// by the absolute path where it does not.
TEST(FilePaths, SameFileByTheFileOrByItsAbsolutePath) {
  TempDirectory dir;
  dir.write("a.json", "a");
  dir.write("b.json", "b");
  const std::string d = dir.path();
  const std::string absolute = absolutePath(d);
  struct Case {
    std::string first, second;
    bool same;
  };
  const Case cases[] = {
      {d + "/a.json", d + "/a.json", true},
      {d + "/a.json", d + "/./a.json", true},
      {d + "/a.json", absolute + "/a.json", true},
      {d + "/a.json", d + "/b.json", false},
      {d + "/a.json", d + "/missing.json", false},
      {d + "/missing.json", d + "/a.json", false},
      // Neither exists: the absolute paths, "." and ".." resolved.
      {d + "/new/s.json", absolute + "/new/../new/./s.json", true},
      {d + "/new/s.json", d + "/new/t.json", false},
      {d + "/s.json", d + "/new/s.json", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, sameFile(c.first, c.second))
        << c.first << " and " << c.second;
  }
}

TEST(FilePaths, MakesTheMissingFoldersOfAFile) {
  TempDirectory dir;
  std::string error;
  const std::string state = dir.path() + "/home/.local/state/s.json";
  ASSERT_TRUE(makeFoldersFor(state, &error)) << error;
  EXPECT_EQ(FileType::kFolder, fileTypeAt(dir.path() + "/home/.local/state"));
  EXPECT_EQ(FileType::kMissing, fileTypeAt(state)) << "the file is not made";
  EXPECT_TRUE(makeFoldersFor(state, &error)) << "nothing missing is no error";
  EXPECT_TRUE(makeFoldersFor("s.json", &error)) << "the current folder";
  // A file where a folder would be: the folder beneath it is not made, and
  // the message names it.
  dir.write("blocker", "x");
  EXPECT_FALSE(makeFoldersFor(dir.path() + "/blocker/sub/s.json", &error));
  EXPECT_EQ(
      0u, error.find("cannot make the folder " + dir.path() + "/blocker/sub: "))
      << error;
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  EXPECT_EQ("x", readFile(dir.path() + "/blocker"));
}

// A last part that ends in a dot or a space is a name Windows does not keep
// (and FAT and SMB elsewhere); "." and ".." are folders, and a folder's name
// before the last part does not count.
TEST(FilePaths, NamesThatEndInADotOrASpace) {
  const std::pair<const char*, bool> cases[] = {
      {"st.json.", true},     {"st.json ", true},
      {"st.json. . ", true},  {"...", true},
      {"dir/st.json.", true}, {"dir/. ", true},
      {"st.json", false},     {"dir./st.json", false},
      {"dir /s", false},      {".", false},
      {"..", false},          {"dir/..", false},
      {"dir/", false},        {"", false},
      {".st", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, endsInDotOrSpace(c.first)) << '"' << c.first << '"';
  }
}

// The names in a folder that begin alike: each once, with what follows the
// start, and whether it is a plain file itself.
TEST(FilePaths, NamesThatBeginAlike) {
  TempDirectory dir;
  dir.write("s.json.new-a", "a");
  dir.write("s.json.new-", "empty rest");
  dir.write("s.json.lock", "");
  dir.write("t.json.new-b", "b");
  std::filesystem::create_directory(dir.path() + "/s.json.new-folder");
  std::map<std::string, bool> seen;
  EXPECT_TRUE(forEachNameStartingWith(
      dir.path() + "/s.json.new-", [&](const std::string& rest, bool plain) {
        EXPECT_TRUE(seen.emplace(rest, plain).second) << rest;
      }));
  const std::map<std::string, bool> expected = {
      {"a", true}, {"", true}, {"folder", false}};
  EXPECT_EQ(expected, seen);
  // What it is handed names the file as the start spells it: it may go.
  EXPECT_TRUE(forEachNameStartingWith(
      dir.path() + "/t.json.", [&](const std::string& rest, bool) {
        EXPECT_TRUE(std::filesystem::remove(dir.path() + "/t.json." + rest));
      }));
  EXPECT_EQ(FileType::kMissing, fileTypeAt(dir.path() + "/t.json.new-b"));
  EXPECT_FALSE(forEachNameStartingWith(dir.path() + "/none/s",
                                       [](const std::string&, bool) {}));
}

TEST(FilePaths, OpensAPlainFileAndNothingElse) {
  TempDirectory dir;
  dir.write("plain", "bytes");
  std::FILE* file = nullptr;
  std::string error;
  std::uint64_t size = 0;
  ASSERT_EQ(
      StoredFileOpen::kOpened,
      openStoredFile(dir.path() + "/plain", 1 << 20, &file, &size, &error))
      << error;
  EXPECT_EQ(5u, size);
  char read[16] = {};
  EXPECT_EQ(5u, std::fread(read, 1, sizeof read, file));
  EXPECT_EQ("bytes", std::string(read));
  std::fclose(file);
  EXPECT_EQ(
      StoredFileOpen::kMissing,
      openStoredFile(dir.path() + "/none", 1 << 20, &file, &size, &error));
  EXPECT_EQ(StoredFileOpen::kTooLarge,
            openStoredFile(dir.path() + "/plain", 4, &file, &size, &error));
  EXPECT_NE(StoredFileOpen::kOpened,
            openStoredFile(dir.path(), 1 << 20, &file, &size, &error))
      << "a folder is not read";
}

}  // namespace
}  // namespace vantoki
