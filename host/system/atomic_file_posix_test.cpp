// What replaceFile does on POSIX alone: permission bits, links, and the
// failures of a read-only folder and of a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/system/atomic_file.h"
#include "testing/posix_limits.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

mode_t modeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(AtomicReplacePosix, NewFilesTakeTheAccessAndOldOnesKeepTheirBits) {
  TempDirectory dir;
  const mode_t mask = umask(022);
  std::string error;
  const std::string state = dir.path() + "/state.json";
  const std::string feed = dir.path() + "/feed.xml";
  ASSERT_TRUE(replaceFile(state, "s", FileAccess::kOwnerOnly, &error));
  ASSERT_TRUE(replaceFile(feed, "f", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ(0600u, modeOf(state));
  EXPECT_EQ(0644u, modeOf(feed));
  chmod(feed.c_str(), 0640);
  ASSERT_TRUE(replaceFile(feed, "g", FileAccess::kEveryoneReads, &error));
  EXPECT_EQ(0640u, modeOf(feed)) << "the owner's choice stays";
  umask(mask);
}

TEST(AtomicReplacePosix, ALinkAtTheTargetIsReplacedNotFollowed) {
  TempDirectory dir;
  dir.write("elsewhere", "untouched");
  const std::string link = dir.path() + "/state.json";
  ASSERT_EQ(0, symlink("elsewhere", link.c_str()));
  std::string error;
  ASSERT_TRUE(replaceFile(link, "mine", FileAccess::kOwnerOnly, &error));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ("mine", readFile(link));
  EXPECT_EQ("untouched", readFile(dir.path() + "/elsewhere"));
}

// Each failure leaves the old file whole, no new file, and one line that
// names the file and gives the system's reason.
TEST(AtomicReplacePosix, AReadOnlyFolderOrAFullDiskLeavesTheOldFile) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  dir.write("state.json", "old");
  std::string error;
  {
    testing::ReadOnlyFolder readOnly(dir.path());
    EXPECT_FALSE(replaceFile(path, "new", FileAccess::kOwnerOnly, &error));
  }
  EXPECT_EQ("cannot write " + path +
                " (creating a new file beside it): Permission denied",
            error);
  {
    testing::FileSizeLimit full(1000);
    EXPECT_FALSE(replaceFile(path, std::string(5000, 'x'),
                             FileAccess::kOwnerOnly, &error));
  }
  EXPECT_EQ("cannot write " + path + " (writing): File too large", error);
  EXPECT_EQ("old", readFile(path));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace vantoki
