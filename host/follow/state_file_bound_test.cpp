#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/follow/state_file.h"
#include "host/follow/state_test_support.h"
#include "host/utc_time.h"
#include "testing/files.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

// A state at its bound (lowered here): a save forgets the oldest sightings
// of the pages this run did not touch first, then the oldest of any page,
// says so once, and what it wrote reads back within the same bound; a
// state that cannot fit even so is not saved.
TEST(StateFile, ASaveBeyondTheBoundForgetsTheOldestSightingsOfOtherPages) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  std::vector<std::string> others;
  std::vector<std::string> current;
  for (int i = 0; i < 100; ++i) {
    others.push_back("o" + std::to_string(i));
    current.push_back("c" + std::to_string(i));
  }
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    see(&state, "other", others, kTuesday);
    see(&state, "current", current, kMonday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  // All of "other" and a few of "current" must go: a sighting takes
  // about 32 bytes.
  const std::size_t bound = readFile(path).size() - 105 * 32;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
    state.setMostBytesForTesting(bound);  // the file as read is larger
    see(&state, "current", {"c-new"}, kWednesday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    const std::vector<std::string> notes = state.takeNotes();
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ(0u, notes[0].find(path + ": ")) << notes[0];
    EXPECT_NE(std::string::npos, notes[0].find("oldest headlines seen were "
                                               "forgotten"))
        << notes[0];
    EXPECT_LE(readFile(path).size(), bound);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_TRUE(state.takeNotes().empty()) << "said once";
  }
  {
    StateFile state;
    state.setMostBytesForTesting(bound);
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
    EXPECT_TRUE(state.takeNotes().empty());
    EXPECT_TRUE(state.find("other")->headlines.empty());
    const std::vector<SeenHeadline>& kept = state.find("current")->headlines;
    EXPECT_GE(kept.size(), 90u);
    EXPECT_LT(kept.size(), 100u);
    EXPECT_EQ(headlineDigest("c-new"), kept.back().digest);
    EXPECT_EQ("n.", news(see(&state, "current", {"c0", "c99"}, kWednesday)))
        << "the oldest went first";
  }
  const std::string before = readFile(path);
  StateFile state;
  state.setMostBytesForTesting(bound);
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  const std::string tooMany(bound, 'x');
  state.page("current")->answer = std::make_shared<KeptAnswer>(
      KeptAnswer{readAnswer(tooMany.data(), tooMany.size()), "", "", {}});
  EXPECT_EQ(StateError::kSaveFailed, state.save(&message));
  EXPECT_NE(std::string::npos, message.find("larger than a state file can be"))
      << message;
  EXPECT_EQ(before, readFile(path)) << "the old file stays";
}

// The bytes of the state at path: the file's and its journal's.
std::size_t stateBytes(const std::string& path) {
  return readFile(path).size() + readFile(journalPathOf(path)).size();
}

// A save that writes a state past three quarters of its bound (lowered
// here) says so once a run, naming the file, the state's size (the file's
// and the journal's) and the bound; a save within three quarters, or one
// that writes nothing, says nothing.
TEST(StateFile, ASaveThatWritesAStateNearItsBoundSaysSoOnceARun) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  std::vector<std::string> headlines;
  for (int i = 0; i < 100; ++i) headlines.push_back("h" + std::to_string(i));
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    see(&state, "page", headlines, kMonday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_TRUE(state.takeNotes().empty());
  }
  const std::size_t size = readFile(path).size();
  {
    StateFile state;
    state.setMostBytesForTesting(size * 3 / 2);  // two thirds of it
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    see(&state, "page", {"h0"}, kTuesday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_TRUE(state.takeNotes().empty()) << "within three quarters";
  }
  const std::size_t bound = stateBytes(path) * 5 / 4;  // four fifths of it
  StateFile state;
  state.setMostBytesForTesting(bound);
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  EXPECT_TRUE(state.takeNotes().empty()) << "nothing written";
  see(&state, "page", {"h1"}, kWednesday);
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  const std::vector<std::string> notes = state.takeNotes();
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(0u, notes[0].find(path + ": ")) << notes[0];
  EXPECT_NE(std::string::npos,
            notes[0].find(" " + std::to_string(stateBytes(path)) + " bytes"))
      << notes[0];
  EXPECT_NE(std::string::npos, notes[0].find(std::to_string(bound)))
      << notes[0];
  see(&state, "page", {"h2"}, kWednesday);
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  EXPECT_TRUE(state.takeNotes().empty()) << "said once a run";
}

}  // namespace
}  // namespace vantoki
