#include "host/follow/state_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/system/atomic_file.h"
#include "testing/death_test_folder.h"
#include "testing/other_run.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

constexpr char kPage[] = "https://news.example.jp/index.html";
constexpr char kMonday[] = "2026-12-14T06:00:00Z";
constexpr char kTuesday[] = "2026-12-15T06:00:00Z";
constexpr char kWednesday[] = "2026-12-16T06:00:00Z";

// Which of the sightings are new, as "nn.": n new, . seen.
std::string news(const std::vector<Sighting>& sightings) {
  std::string marks;
  for (const Sighting& s : sightings) marks += s.isNew ? 'n' : '.';
  return marks;
}

StateError openIn(StateFile* state, const std::string& path,
                  std::string* message) {
  return state->open(path, 0, nullptr, message);
}

TEST(StateFile, FirstRunAllThenNothingThenOnlyTheNewHeadline) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  // "速報" and "号外" in Shift_JIS.
  const std::vector<std::string> first = {"\x91\xAC\x95\xF1", "\x8D\x86"};
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
    EXPECT_EQ(nullptr, state.find(kPage)) << "no file yet: an empty state";
    EXPECT_EQ("nn", news(state.see(kPage, first, kMonday)));
    state.setValidators(kPage,
                        {kPage, "\"v1\"", "Mon, 14 Dec 2026 05:00:00 GMT"});
    state.recordFetch(kPage, {kMonday, ExitStatus::kHeadlines, 200});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
    const Validators v = state.validators(kPage);
    EXPECT_EQ("\"v1\"", v.etag);
    EXPECT_EQ("Mon, 14 Dec 2026 05:00:00 GMT", v.lastModified);
    // Unchanged (a 304): only the fetch is recorded.
    state.recordFetch(kPage, {kTuesday, ExitStatus::kHeadlines, 304});
    ASSERT_EQ(StateError::kNone, state.save(&message));
  }
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  EXPECT_EQ(kTuesday, state.find(kPage)->lastFetch.time);
  EXPECT_EQ(304, state.find(kPage)->lastFetch.httpStatus);
  const std::vector<Sighting> third =
      state.see(kPage, {"new", first[0], first[1]}, kWednesday);
  EXPECT_EQ("n..", news(third));
  EXPECT_EQ(kWednesday, third[0].firstSeen);
  EXPECT_EQ(kMonday, third[1].firstSeen);
  EXPECT_EQ(kMonday, third[2].firstSeen);
  // Another page of the same file has its own memory.
  EXPECT_EQ("n", news(state.see("other.html", {first[0]}, kWednesday)));
}

TEST(StateFile, KeepsEveryFieldAndAnyBytesAcrossASave) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  const std::string oddPage = "pages/\x95\x5C\xFF.html";  // not UTF-8
  const std::string oddHeadline("\x01\x81\x5C\"\\\xFF", 6);
  std::string written;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    state.see(oddPage, {oddHeadline, "plain"}, kMonday);
    state.setValidators(oddPage, {oddPage, "W/\"x\\y\"", ""});
    state.recordFetch(oddPage, {kMonday, ExitStatus::kParseFailed, 0});
    // An ETag that is not UTF-8 is not kept.
    state.setValidators(kPage,
                        {kPage, "\xFF", "Mon, 14 Dec 2026 05:00:00 GMT"});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    written = readFile(path);
  }
  const nlohmann::json document = nlohmann::json::parse(written);
  EXPECT_EQ("vantoki-host state", document["format"]);
  EXPECT_EQ(1, document["version"]);
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  const PageMemory* odd = state.find(oddPage);
  ASSERT_NE(nullptr, odd);
  ASSERT_EQ(2u, odd->headlines.size());
  EXPECT_EQ(oddHeadline, odd->headlines[0].bytes);
  EXPECT_EQ(kMonday, odd->headlines[0].firstSeen);
  EXPECT_EQ("W/\"x\\y\"", odd->validators.etag);
  EXPECT_TRUE(odd->fetched);
  EXPECT_EQ(ExitStatus::kParseFailed, odd->lastFetch.status);
  EXPECT_EQ("", state.validators(kPage).etag);
  EXPECT_EQ("Mon, 14 Dec 2026 05:00:00 GMT",
            state.validators(kPage).lastModified);
  EXPECT_EQ(written, state.serialized()) << "read back, it writes the same";
}

// The last answer, with what the host read of its page for a feed, and a
// fetch of any page status.
TEST(StateFile, KeepsTheLastAnswerWithItsTitleAddressAndLinks) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  const KeptAnswer kept = {
      std::string("\x81\xA1one \r\n\x81\xA1\x00two\r\n", 15),
      "ニュース <&>",
      "https://news.example.jp/moved",
      {"https://news.example.jp/a/1", ""}};
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    state.setAnswer(kPage, kept);
    state.recordFetch(kPage, {kMonday, ExitStatus::kSaveFailed, 200});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  const PageMemory* memory = state.find(kPage);
  ASSERT_NE(nullptr, memory);
  EXPECT_TRUE(memory->answered);
  EXPECT_EQ(kept.bytes, memory->answer.bytes);
  EXPECT_EQ(kept.title, memory->answer.title);
  EXPECT_EQ(kept.address, memory->answer.address);
  EXPECT_EQ(kept.links, memory->answer.links);
  EXPECT_EQ(ExitStatus::kSaveFailed, memory->lastFetch.status);
  EXPECT_FALSE(state.find("other")) << "no page, no answer";
}

TEST(StateFile, ValidatorsKeepTheirUrlAndAreCheckedWhenRead) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  const std::string moved = "https://news.example.jp/moved.html";
  std::string message;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    // The page redirected: its validators are the target's.
    state.setValidators(kPage, {moved, "\"v2\"", ""});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    const Validators v = state.validators(kPage);
    EXPECT_EQ(moved, v.url);
    EXPECT_EQ("\"v2\"", v.etag);
    EXPECT_FALSE(v.applyTo(kPage)) << "sent to the URL they came from only";
  }
  // A file edited by hand: bytes that no server may make the host send.
  std::string text = readFile(path);
  const std::string etag = "\"\\\"v2\\\"\"";
  const std::size_t at = text.find(etag);
  ASSERT_NE(std::string::npos, at) << text;
  text.replace(at, etag.size(), "\"\\\"x\\\"\\r\\nX-Injected: yes\"");
  ASSERT_TRUE(writeFile(path, text));
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  EXPECT_EQ("", state.validators(kPage).etag);
}

TEST(StateFile, KeepsTheNewest500HeadlinesByTheirLastSighting) {
  TempDirectory dir;
  std::string message;
  StateFile state;
  ASSERT_EQ(StateError::kNone,
            openIn(&state, dir.path() + "/state.json", &message));
  // A headline that stays on the page, among 700 that come and go.
  const std::string staying = "staying";
  for (int i = 0; i < 700; ++i) {
    state.see(kPage, {staying, "h" + std::to_string(i)}, kMonday);
  }
  const std::vector<SeenHeadline>& kept = state.find(kPage)->headlines;
  ASSERT_EQ(kHeadlinesKept, kept.size());
  EXPECT_EQ("h201", kept.front().bytes);
  EXPECT_EQ(staying, kept[kept.size() - 2].bytes);
  EXPECT_EQ("h699", kept.back().bytes);
  EXPECT_EQ(".", news(state.see(kPage, {staying}, kTuesday)));
  EXPECT_EQ("n", news(state.see(kPage, {"h0"}, kTuesday)));
  // A headline that a page shows twice is new both times, and kept once.
  EXPECT_EQ("nn", news(state.see(kPage, {"twice", "twice"}, kTuesday)));
  EXPECT_EQ(kHeadlinesKept, state.find(kPage)->headlines.size());
  ASSERT_EQ(StateError::kNone, state.save(&message));
}

// Files that are not state files of this version: each is refused with
// one line that names it, and is never written over.
TEST(StateFile, AFileItCannotReadIsRefusedAndLeftAsItIs) {
  const std::string valid =
      "{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
      "[{\"page\": \"a\", \"headlines\": [{\"sjis\": \"41\", "
      "\"first_seen\": \"2026-12-14T06:00:00Z\"}]}]}";
  struct Case {
    std::string bytes;
    StateError error;
    const char* says;
  };
  const Case cases[] = {
      {"", StateError::kNotStateFile, "not JSON"},
      {"# my notes\n", StateError::kNotStateFile, "not JSON"},
      {valid.substr(0, valid.size() / 2), StateError::kNotStateFile, "cut off"},
      {"{\"pages\": []}", StateError::kNotStateFile, "no \"format\""},
      {"[1, 2]", StateError::kNotStateFile, "no \"format\""},
      {"{\"format\": \"vantoki-host state\"}", StateError::kNotStateFile,
       "no \"version\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 2, \"x\": 1}",
       StateError::kNewerVersion, "version 2, newer"},
      {"{\"format\": \"vantoki-host state\", \"version\": 1}",
       StateError::kNotStateFile, "damaged"},
      {valid.substr(0, valid.find("41")) + "4" +
           valid.substr(valid.find("41") + 2),
       StateError::kNotStateFile, "damaged: a headline has no \"sjis\""},
      {valid.substr(0, valid.find("2026")) + "yesterday" +
           valid.substr(valid.find("06:00:00Z") + 9),
       StateError::kNotStateFile, "first_seen"},
      {"{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
       "[{\"page\": \"a\"}, {\"page\": \"a\"}]}",
       StateError::kNotStateFile, "twice"},
      // A hand-edited answer whose links could lead a reader elsewhere.
      {"{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
       "[{\"page\": \"a\", \"answer\": {\"sjis\": \"41\", \"links\": "
       "[\"javascript:alert(1)\"]}}]}",
       StateError::kNotStateFile, "damaged: an answer's link is not a web"},
      {"{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
       "[{\"page\": \"a\", \"answer\": {\"sjis\": \"4\"}}]}",
       StateError::kNotStateFile, "damaged: an \"answer\""},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    dir.write("state.json", c.bytes);
    StateFile state;
    std::string message;
    EXPECT_EQ(c.error, openIn(&state, path, &message)) << c.bytes;
    EXPECT_EQ(0u, message.find(path)) << message;
    EXPECT_NE(std::string::npos, message.find(c.says)) << message;
    EXPECT_NE(std::string::npos, message.find("left as it is")) << message;
    EXPECT_EQ(std::string::npos, message.find('\n')) << message;
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(StateError::kClosed, state.save(&message));
    EXPECT_EQ(c.bytes, readFile(path)) << "never written over";
  }
  // The valid one, for contrast, opens.
  TempDirectory dir;
  dir.write("state.json", valid);
  StateFile state;
  std::string message;
  EXPECT_EQ(StateError::kNone,
            openIn(&state, dir.path() + "/state.json", &message))
      << message;
}

TEST(StateFile, AFileThatCannotBeReadOrLockedSaysWhy) {
  TempDirectory dir;
  std::string message;
  StateFile state;
  // A folder where the file would be.
  std::filesystem::create_directory(dir.path() + "/state.json");
  EXPECT_EQ(StateError::kUnreadable,
            openIn(&state, dir.path() + "/state.json", &message));
  EXPECT_EQ(0u, message.find("cannot read the state file " + dir.path() +
                             "/state.json: "))
      << message;
  // A file where the folder of the lock would be.
  dir.write("blocker", "x");
  EXPECT_EQ(StateError::kLockFailed,
            openIn(&state, dir.path() + "/blocker/state.json", &message));
  EXPECT_EQ(0u, message.find("cannot lock the state file: ")) << message;
  // A missing folder is made; one beneath a file cannot be.
  EXPECT_EQ(StateError::kNone,
            openIn(&state, dir.path() + "/new/folders/state.json", &message))
      << message;
  EXPECT_EQ(StateError::kLockFailed,
            openIn(&state, dir.path() + "/blocker/sub/state.json", &message));
  EXPECT_EQ(0u, message.find("cannot make the folder " + dir.path() +
                             "/blocker/sub: "))
      << message;
}

TEST(StateFile, ASecondRunWaitsThenHearsBusy) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  StateFile first;
  ASSERT_EQ(StateError::kNone, openIn(&first, path, &message));
  StateFile second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StateError::kBusy, second.open(path, 0.3, nullptr, &message));
  EXPECT_GE(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count(),
      0.3);
  EXPECT_EQ("the state file " + path + " is in use by another run", message);
}

// Another run: opens the state with a wait, and ends with 75 when it stays
// busy, 0 when it opened.
[[noreturn]] void runAgainst(const std::string& path) {
  StateFile state;
  std::string message;
  const StateError error = state.open(path, 0.5, nullptr, &message);
  testing::endOtherRun(error == StateError::kBusy ? testing::OtherRun::kBusy
                       : error == StateError::kNone
                           ? testing::OtherRun::kGotIt
                           : testing::OtherRun::kFailed,
                       message);
}

TEST(StateFileDeathTest, TwoRunsAtOnceTakeTurns) {
  testing::DeathTestFolder dir;
  const std::string path = dir.path() + "/state.json";
  StateFile holder;
  std::string message;
  StateError opened = StateError::kClosed;
  if (!dir.rerun()) opened = holder.open(path, 0, nullptr, &message);
  EXPECT_EXIT(runAgainst(path), ::testing::ExitedWithCode(75),
              "is in use by another run");
  EXPECT_EQ(StateError::kNone, opened);
}

[[noreturn]] void endAbruptly(const std::string&) { std::_Exit(86); }

TEST(StateFileDeathTest, ACrashWhileSavingLeavesTheLastStateWhole) {
  testing::DeathTestFolder dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  if (!dir.rerun()) {
    StateFile state;
    ASSERT_EQ(StateError::kNone, state.open(path, 0, nullptr, &message));
    state.see(kPage, {"old"}, kMonday);
    ASSERT_EQ(StateError::kNone, state.save(&message));
  }
  const std::string before = readFile(path);
  EXPECT_EXIT(
      {
        StateFile state;
        state.open(path, 0, nullptr, &message);
        state.see(kPage, {"new"}, kTuesday);
        setBeforeRenameHookForTesting(endAbruptly);
        state.save(&message);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(86), "");
  EXPECT_EQ(before, readFile(path));
  // The next run finds the old state, and the lock free.
  StateFile state;
  ASSERT_EQ(StateError::kNone, state.open(path, 0, nullptr, &message))
      << message;
  EXPECT_EQ("n.", news(state.see(kPage, {"new", "old"}, kWednesday)));
}

}  // namespace
}  // namespace vantoki
