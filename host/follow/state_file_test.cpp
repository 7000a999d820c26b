#include "host/follow/state_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/follow/state_test_support.h"
#include "host/system/atomic_file.h"
#include "host/utc_time.h"
#include "host/web/retry_after.h"
#include "testing/death_test_folder.h"
#include "testing/other_run.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

constexpr char kPage[] = "https://news.example.jp/index.html";

// The validators that the state keeps for the page; none without a record.
Validators storedValidators(const StateFile& state, const std::string& page) {
  const PageMemory* memory = state.find(page);
  return memory == nullptr ? Validators() : memory->validators;
}

// The names in folder that hold ".new-", as replaceFile's new files do.
std::vector<std::string> newFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".new-") != std::string::npos) names.push_back(name);
  }
  return names;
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
    EXPECT_EQ("nn", news(see(&state, kPage, first, kMonday)));
    state.page(kPage)->validators =
        Validators{kPage, "\"v1\"", "Mon, 14 Dec 2026 05:00:00 GMT"};
    state.page(kPage)->recordFetch({kMonday, ExitStatus::kOk, 200});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
    const Validators v = storedValidators(state, kPage);
    EXPECT_EQ("\"v1\"", v.etag);
    EXPECT_EQ("Mon, 14 Dec 2026 05:00:00 GMT", v.lastModified);
    // Unchanged (a 304): only the fetch is recorded.
    state.page(kPage)->recordFetch({kTuesday, ExitStatus::kOk, 304});
    ASSERT_EQ(StateError::kNone, state.save(&message));
  }
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  EXPECT_EQ(kTuesday, state.find(kPage)->lastFetch.time);
  EXPECT_EQ(304, state.find(kPage)->lastFetch.httpStatus);
  const std::vector<Sighting> third =
      see(&state, kPage, {"new", first[0], first[1]}, kWednesday);
  EXPECT_EQ("n..", news(third));
  EXPECT_EQ(kWednesday, utcTextOf(third[0].firstSeen));
  EXPECT_EQ(kMonday, utcTextOf(third[1].firstSeen));
  EXPECT_EQ(kMonday, utcTextOf(third[2].firstSeen));
  // Another page of the same file has its own memory.
  EXPECT_EQ("n", news(see(&state, "other.html", {first[0]}, kWednesday)));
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
    see(&state, oddPage, {oddHeadline, "plain"}, kMonday);
    state.page(oddPage)->validators = Validators{oddPage, "W/\"x\\y\"", ""};
    state.page(oddPage)->recordFetch({kMonday, ExitStatus::kParseFailed, 0});
    // An ETag that is not UTF-8 is not kept.
    state.page(kPage)->validators =
        Validators{kPage, "\xFF", "Mon, 14 Dec 2026 05:00:00 GMT"};
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    written = readFile(path);
  }
  const nlohmann::json head =
      nlohmann::json::parse(written.substr(0, written.find('\n')));
  EXPECT_EQ("vantoki-host state", head["format"]);
  EXPECT_EQ(3, head["version"]);
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  const PageMemory* odd = state.find(oddPage);
  ASSERT_NE(nullptr, odd);
  ASSERT_EQ(2u, odd->headlines.size());
  EXPECT_EQ(headlineDigest(oddHeadline), odd->headlines[0].digest);
  EXPECT_EQ(kMonday, utcTextOf(odd->headlines[0].firstSeen));
  EXPECT_EQ("W/\"x\\y\"", odd->validators.etag);
  EXPECT_TRUE(odd->fetched);
  EXPECT_EQ(ExitStatus::kParseFailed, odd->lastFetch.status);
  EXPECT_EQ("", storedValidators(state, kPage).etag);
  EXPECT_EQ("Mon, 14 Dec 2026 05:00:00 GMT",
            storedValidators(state, kPage).lastModified);
  EXPECT_EQ(written, state.serialized()) << "read back, it writes the same";
}

// The last answer, with what the host read of its page for a feed, and a
// fetch of any page status.
TEST(StateFile, KeepsTheLastAnswerWithItsTitleAddressAndLinks) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  const std::string bytes("\x81\xA1one \r\n\x81\xA1\x00two\r\n\x81\xA1", 17);
  const KeptAnswer kept = {
      readAnswer(bytes.data(), bytes.size()),
      "ニュース <&>",
      "https://news.example.jp/moved",
      // Kept each after the one before it, by what they share.
      {"https://news.example.jp/a/1", "", "https://news.example.jp/a/12",
       "https://other.example/"}};
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    state.page(kPage)->answer = std::make_shared<KeptAnswer>(kept);
    state.page(kPage)->recordFetch({kMonday, ExitStatus::kSaveFailed, 200});
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  const PageMemory* memory = state.find(kPage);
  ASSERT_NE(nullptr, memory);
  ASSERT_NE(nullptr, memory->answer);
  EXPECT_EQ(bytes, memory->answer->answer.bytes);
  EXPECT_EQ(kept.title, memory->answer->title);
  EXPECT_EQ(kept.address, memory->answer->address);
  EXPECT_EQ(kept.links.all(), memory->answer->links.all());
  EXPECT_EQ(ExitStatus::kSaveFailed, memory->lastFetch.status);
  EXPECT_FALSE(state.find("other")) << "no page, no answer";
}

// A large state (above 1 MiB) is written in pieces made side by side:
// they join into one file that reads back whole, also where the first
// piece holds only a page that is left out (one without a name).
TEST(StateFile, ALargeStateWrittenInPiecesReadsBackWhole) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  std::string message;
  auto answerOf = [](std::size_t bytes, char fill) {
    const std::string line = "\x81\xA1" + std::string(60, fill) + "\r\n";
    std::string all;
    while (all.size() < bytes) all += line;
    return std::make_shared<KeptAnswer>(
        KeptAnswer{readAnswer(all.data(), all.size()), "", "", {}});
  };
  std::string saved;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    // More than half of the whole: a piece of its own on 2 cores or more.
    state.page("")->answer = answerOf(3u << 19, 'x');
    for (const char* page : {"a", "b", "c", "d", "e"}) {
      state.page(page)->answer = answerOf(1u << 17, page[0]);
      see(&state, page, {page}, kMonday);
    }
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    saved = readFile(path);
  }
  EXPECT_EQ(std::string::npos, saved.find("[\n,")) << "no comma first";
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  EXPECT_TRUE(state.takeNotes().empty()) << "nothing dropped";
  EXPECT_EQ(nullptr, state.find(""));
  for (const char* page : {"a", "b", "c", "d", "e"}) {
    const PageMemory* memory = state.find(page);
    ASSERT_NE(nullptr, memory) << page;
    ASSERT_NE(nullptr, memory->answer) << page;
    EXPECT_EQ(answerOf(1u << 17, page[0])->answer.bytes,
              memory->answer->answer.bytes);
  }
  EXPECT_EQ(saved, state.serialized());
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
    state.page(kPage)->validators = Validators{moved, "\"v2\"", ""};
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    const Validators v = storedValidators(state, kPage);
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
  EXPECT_EQ("", storedValidators(state, kPage).etag);
}

// A page's rest (its server's Retry-After) is kept across runs; one that
// is no time is read as none, and the rest of the page is kept.
TEST(StateFile, KeepsWhenAPageMayBeAskedForAgain) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  const std::string other = "https://news.example.jp/other.html";
  std::string message;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    state.page(kPage)->restingUntil = 1797328800;
    state.page(other)->restingUntil = 1797328800;
    state.page(other)->restingUntil = std::nullopt;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  const std::string text = readFile(path);
  EXPECT_NE(std::string::npos, text.find("\"resting_until\":1797328800"))
      << text;
  {
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    ASSERT_NE(nullptr, state.find(kPage));
    EXPECT_EQ(std::optional<std::int64_t>(1797328800),
              state.find(kPage)->restingUntil);
    ASSERT_NE(nullptr, state.find(other));
    EXPECT_FALSE(state.find(other)->restingUntil);
  }
  for (const char* bad : {"-1", "1.5", "\"1797328800\"", "null"}) {
    std::string edited = text;
    edited.replace(edited.find("1797328800"), 10, bad);
    ASSERT_TRUE(writeFile(path, edited));
    StateFile state;
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << bad;
    ASSERT_NE(nullptr, state.find(kPage)) << bad;
    EXPECT_FALSE(state.find(kPage)->restingUntil) << bad;
  }
}

// A state saved while the clock ran ahead, or edited by hand: read back,
// a rest ends at most kMostRestSeconds after the run's time, and a
// headline was first seen at the run's time at the latest, wherever the
// file keeps its sighting. Neither is a field dropped: no note, and what
// is saved then holds the times as read.
TEST(StateFile, TimesReadBackAreHeldToTheRunsTime) {
  const std::string later = std::to_string(kRunTime + 60);
  const std::string yearAhead = std::to_string(kRunTime + 365 * 86400);
  constexpr std::int64_t k2100 = 4102444800;  // 2100-01-01T00:00:00Z
  struct Case {
    std::string entry;       // of page "a"
    std::int64_t rest;       // -1: none
    std::int64_t firstSeen;  // of its one sighting; -1: none
  };
  const Case cases[] = {
      {"\"resting_until\": " + later, kRunTime + 60, -1},
      {"\"resting_until\": " + std::to_string(kRunTime + kMostRestSeconds),
       kRunTime + kMostRestSeconds, -1},
      {"\"resting_until\": " + yearAhead, kRunTime + kMostRestSeconds, -1},
      {"\"resting_until\": 253402300799", kRunTime + kMostRestSeconds, -1},
      {"\"resting_until\": 1797314400", 1797314400, -1},  // over already
      {"\"seen\": [[\"00000000000000ff\", " + later + "]]", -1, kRunTime},
      {"\"seen\": [[\"00000000000000ff\", " + std::to_string(k2100) + "]]", -1,
       kRunTime},
      {"\"seen\": [[\"00000000000000ff\", 1797314400]]", -1, 1797314400},
      // "A" as the answer's one headline.
      {"\"answer\": {\"sjis64\": \"gaFBDQo=\", \"first_seen\": [" +
           std::to_string(k2100) + "]}",
       -1, kRunTime},
      {"\"headlines\": [{\"sjis\": \"41\", \"first_seen\": "
       "\"2100-01-01T00:00:00Z\"}]",
       -1, kRunTime},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    dir.write("state.json",
              "{\"format\": \"vantoki-host state\", \"version\": 2, "
              "\"pages\": [{\"page\": \"a\", " +
                  c.entry + "}]}");
    for (int read = 0; read < 2; ++read) {
      StateFile state;
      std::string message;
      ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
      EXPECT_EQ(std::vector<std::string>(), state.takeNotes()) << c.entry;
      const PageMemory* a = state.find("a");
      ASSERT_NE(nullptr, a) << c.entry;
      EXPECT_EQ(c.rest, a->restingUntil.value_or(-1)) << c.entry;
      ASSERT_EQ(c.firstSeen < 0 ? 0u : 1u, a->headlines.size()) << c.entry;
      if (c.firstSeen >= 0) {
        EXPECT_EQ(c.firstSeen, a->headlines[0].firstSeen) << c.entry;
      }
      ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    }
  }
}

// The answer's time (when the page that gave it was fetched) reads back as
// it was saved, held to the run's time; a state without it has none.
TEST(StateFile, TheAnswersTimeReadsBackHeldToTheRunsTime) {
  const std::string runTime = utcTextOf(kRunTime);
  const std::string before = utcTextOf(kRunTime - 3600);
  struct Case {
    std::string fetched;  // as written; empty: left out
    std::string read;
  };
  const Case cases[] = {
      {before, before},
      {utcTextOf(kRunTime + 60), runTime},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    dir.write("state.json",
              "{\"format\": \"vantoki-host state\", \"version\": 2, "
              "\"pages\": [{\"page\": \"a\", \"answer\": {\"sjis\": \"41\"" +
                  (c.fetched.empty() ? std::string()
                                     : ", \"fetched\": \"" + c.fetched + "\"") +
                  "}}]}");
    for (int read = 0; read < 2; ++read) {
      StateFile state;
      std::string message;
      ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
      EXPECT_EQ(std::vector<std::string>(), state.takeNotes()) << c.fetched;
      const PageMemory* a = state.find("a");
      ASSERT_NE(nullptr, a);
      ASSERT_NE(nullptr, a->answer);
      EXPECT_EQ(c.read, a->answer->fetched) << c.fetched;
      ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    }
  }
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
    see(&state, kPage, {staying, "h" + std::to_string(i)}, kMonday);
  }
  const std::vector<SeenHeadline>& kept = state.find(kPage)->headlines;
  ASSERT_EQ(kHeadlinesKept, kept.size());
  EXPECT_EQ(headlineDigest("h201"), kept.front().digest);
  EXPECT_EQ(headlineDigest(staying), kept[kept.size() - 2].digest);
  EXPECT_EQ(headlineDigest("h699"), kept.back().digest);
  EXPECT_EQ(".", news(see(&state, kPage, {staying}, kTuesday)));
  EXPECT_EQ("n", news(see(&state, kPage, {"h0"}, kTuesday)));
  // A headline that a page shows twice is new both times, and kept once.
  EXPECT_EQ("nn", news(see(&state, kPage, {"twice", "twice"}, kTuesday)));
  EXPECT_EQ(kHeadlinesKept, state.find(kPage)->headlines.size());
  ASSERT_EQ(StateError::kNone, state.save(&message));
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
  EXPECT_EQ(StateError::kBusy,
            second.open(path, 0.3, nullptr, kRunTime, &message));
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
  const StateError error = state.open(path, 0.5, nullptr, kRunTime, &message);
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
  if (!dir.rerun()) opened = holder.open(path, 0, nullptr, kRunTime, &message);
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
    ASSERT_EQ(StateError::kNone, openIn(&state, path, &message));
    see(&state, kPage, {"old"}, kMonday);
    ASSERT_EQ(StateError::kNone, state.save(&message));
  }
  const std::string before = readFile(path);
  EXPECT_EXIT(
      {
        StateFile state;
        openIn(&state, path, &message);
        see(&state, kPage, {"new"}, kTuesday);
        setBeforeRenameHookForTesting(endAbruptly);
        state.save(&message);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(86), "");
  EXPECT_EQ(before, readFile(path));
  EXPECT_EQ(1u, newFilesIn(dir.path()).size()) << "the save cut short";
  // The next run finds the old state, and the lock free; it holds the lock,
  // so the new file left beside the state is of no save under way: it goes.
  StateFile state;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  EXPECT_EQ("n.", news(see(&state, kPage, {"new", "old"}, kWednesday)));
  EXPECT_EQ(std::vector<std::string>(), newFilesIn(dir.path()));
}

// What saves cut short left beside the state goes with the run that takes
// the lock; a run that waits for the lock in vain takes nothing (the new
// file may be the holder's save under way), and no other name goes: not
// another file's, nor a name that only looks alike, nor a folder.
TEST(StateFile, TheNewFilesThatSavesLeftGoWithTheLockAndNothingElse) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  const std::string left = "state.json.new-0123456789abcdef";
  const std::vector<std::string> kept = {"state.json.new-ABCDEF0123456789",
                                         "state.json.new-0123456789abcde",
                                         "state.json.new-0123456789abcdef0",
                                         "other.json.new-0123456789abcdef",
                                         "state.json.0123456789abcdef",
                                         "state.json.new-0123456789abcdef.tmp"};
  for (const std::string& name : kept) dir.write(name, "not a save's");
  std::filesystem::create_directory(dir.path() +
                                    "/state.json.new-fedcba9876543210");
  std::string message;
  {
    StateFile holder;
    ASSERT_EQ(StateError::kNone, openIn(&holder, path, &message)) << message;
    dir.write(left, "the holder's save");
    StateFile waiting;
    EXPECT_EQ(StateError::kBusy,
              waiting.open(path, 0.1, nullptr, kRunTime, &message));
    EXPECT_EQ("the holder's save", readFile(dir.path() + "/" + left));
  }
  StateFile next;
  ASSERT_EQ(StateError::kNone, openIn(&next, path, &message)) << message;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + left));
  for (const std::string& name : kept) {
    EXPECT_EQ("not a save's", readFile(dir.path() + "/" + name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(
      dir.path() + "/state.json.new-fedcba9876543210"));
}

}  // namespace
}  // namespace vantoki
