// Saving the state where POSIX lets a test make writing fail for real: a
// read-only folder and a full disk; and the links and FIFOs that only
// POSIX lets a test make where the new files of a save stand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/follow/state_file.h"
#include "testing/posix_limits.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;

TEST(StateFilePosix, AReadOnlyFolderOrAFullDiskKeepsTheLastState) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  StateFile state;
  std::string message;
  ASSERT_EQ(StateError::kNone,
            state.open(path, 0, nullptr, 1797487200, &message));
  state.page("a.html")->see({"one"}, 1797228000);
  ASSERT_EQ(StateError::kNone, state.save(&message));
  const std::string saved = readFile(path);
  const std::string longer(300, 'x');
  state.page("a.html")->see({longer}, 1797314400);
  {
    testing::ReadOnlyFolder readOnly(dir.path());
    EXPECT_EQ(StateError::kSaveFailed, state.save(&message));
  }
  EXPECT_EQ("cannot save the state: cannot write " + path +
                " (creating a new file beside it): Permission denied",
            message);
  EXPECT_EQ(saved, readFile(path));
  {
    testing::FileSizeLimit full(saved.size() + 10);
    EXPECT_EQ(StateError::kSaveFailed, state.save(&message));
  }
  EXPECT_EQ("cannot save the state: cannot write " + path +
                " (writing): File too large",
            message);
  EXPECT_EQ(saved, readFile(path));
  // Once there is room again, the state that waited is saved.
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  EXPECT_NE(saved, readFile(path));
}

// A link or a FIFO under a new file's name is none of the host's making:
// it stays, and what the link leads to as well.
TEST(StateFilePosix, ALinkOrAFifoNamedAsANewFileStays) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  dir.write("elsewhere", "the user's");
  const std::string link = path + ".new-00000000000000aa";
  const std::string fifo = path + ".new-00000000000000bb";
  ASSERT_EQ(0, symlink("elsewhere", link.c_str()));
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  dir.write("state.json.new-00000000000000cc", "left by a save");
  StateFile state;
  std::string message;
  ASSERT_EQ(StateError::kNone,
            state.open(path, 0, nullptr, 1797487200, &message))
      << message;
  struct stat facts;
  EXPECT_EQ(0, lstat(link.c_str(), &facts));
  EXPECT_TRUE(S_ISLNK(facts.st_mode));
  EXPECT_EQ(0, lstat(fifo.c_str(), &facts));
  EXPECT_TRUE(S_ISFIFO(facts.st_mode));
  EXPECT_EQ("the user's", readFile(dir.path() + "/elsewhere"));
  EXPECT_NE(0, lstat((path + ".new-00000000000000cc").c_str(), &facts))
      << "the save's file beside them goes";
}

}  // namespace
}  // namespace vantoki
