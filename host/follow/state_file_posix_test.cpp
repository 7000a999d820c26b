// Saving the state where POSIX lets a test make writing fail for real: a
// read-only folder and a full disk.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantoki
