// The state's journal: a run that changed little writes little, and every
// way the journal and the file can stand after a crash, a cut or an edit
// reads back to a state that loses at most the last run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/follow/state_file.h"
#include "host/follow/state_test_support.h"
#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/utc_time.h"
#include "testing/death_test_folder.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

constexpr int kPages = 40;

std::string pageName(int i) {
  return "https://news.example.jp/" + std::to_string(i) + ".html";
}

std::int64_t secondsOf(const char* utc) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(utcSecondsOf(utc, &seconds)) << utc;
  return seconds;
}

// A page's answer of 20 headlines, its own, told apart by tag.
std::shared_ptr<KeptAnswer> answerOf(int page, const std::string& tag) {
  std::string bytes;
  auto kept = std::make_shared<KeptAnswer>();
  for (int line = 0; line < 20; ++line) {
    bytes += "\x81\xA1" + tag + " " + std::to_string(page) + "-" +
             std::to_string(line) + "\r\n";
    kept->links.push_back(pageName(page) + "/a/" + std::to_string(line));
  }
  kept->answer = readAnswer(bytes);
  kept->fetched = kMonday;
  return kept;
}

// A round that the plug-in answered for page: its new answer, seen, with
// its validators and fetch.
void answerRound(StateFile* state, int page, const std::string& tag,
                 const char* now) {
  const std::shared_ptr<PageMemory> memory = state->page(pageName(page));
  memory->answer = answerOf(page, tag);
  memory->see(headlineViews(memory->answer->answer), secondsOf(now));
  memory->validators = Validators{pageName(page), "\"" + tag + "\"", ""};
  memory->recordFetch({now, ExitStatus::kOk, 200});
}

// A round in which page answered 304: its fetch alone changes.
void unchangedRound(StateFile* state, int page, const char* now) {
  state->page(pageName(page))->recordFetch({now, ExitStatus::kOk, 304});
}

// The state as serialized, without its first line (its ids).
std::string pagesOf(const StateFile& state) {
  const std::string serialized = state.serialized();
  return serialized.substr(serialized.find('\n') + 1);
}

// A state of kPages pages, each answered on Monday, saved at path.
void makeState(const std::string& path) {
  StateFile state;
  std::string message;
  ASSERT_EQ(StateError::kNone, openIn(&state, path, &message)) << message;
  for (int i = 0; i < kPages; ++i) answerRound(&state, i, "mon", kMonday);
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  ASSERT_TRUE(state.lastSaveWasWhole()) << "a first save writes the file";
}

// Opens the state at path, which must open; answers its notes.
std::vector<std::string> reopen(const std::string& path, StateFile* state) {
  std::string message;
  EXPECT_EQ(StateError::kNone, openIn(state, path, &message)) << message;
  return state->takeNotes();
}

bool anyNoteHas(const std::vector<std::string>& notes, const char* text) {
  for (const std::string& note : notes) {
    if (note.find(text) != std::string::npos) return true;
  }
  return false;
}

// A run in which every page answers 304 writes its fetches in the journal
// alone, a small part of the file, which stays as it was; read back, the
// state is the run's, and saved again it writes the same journal.
TEST(StateJournal, AnUnchangedRunWritesItsFetchesAlone) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  makeState(path);
  const std::string file = readFile(path);
  std::string expected;
  {
    StateFile state;
    reopen(path, &state);
    for (int i = 0; i < kPages; ++i) unchangedRound(&state, i, kTuesday);
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_FALSE(state.lastSaveWasWhole());
    EXPECT_GT(state.lastSaveBytes(), 0u);
    EXPECT_LT(state.lastSaveBytes(), file.size() / 5);
    expected = pagesOf(state);
  }
  EXPECT_TRUE(file == readFile(path)) << "the file is not written";
  const std::string journal = readFile(journalPathOf(path));
  EXPECT_EQ(std::string::npos, journal.find("sjis64")) << "no answer in it";
  StateFile state;
  EXPECT_EQ(std::vector<std::string>(), reopen(path, &state));
  EXPECT_TRUE(expected == pagesOf(state));
  EXPECT_EQ(kTuesday, state.find(pageName(3))->lastFetch.time);
  EXPECT_EQ(304, state.find(pageName(3))->lastFetch.httpStatus);
  ASSERT_NE(nullptr, state.find(pageName(3))->answer);
  EXPECT_EQ("\"mon\"", state.find(pageName(3))->validators.etag);
  std::string message;
  ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  EXPECT_FALSE(state.lastSaveWasWhole());
  EXPECT_TRUE(journal == readFile(journalPathOf(path)));
  EXPECT_TRUE(file == readFile(path));
}

// A page with a new answer goes whole in the journal; once the journal
// would pass its share of the file, the file is written whole and the
// journal goes. Each step reads back to the state saved.
TEST(StateJournal, ChangesGoInTheJournalUntilTheFileIsWrittenWhole) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  makeState(path);
  std::string message;
  std::string expected;
  {
    StateFile state;
    reopen(path, &state);
    answerRound(&state, 7, "tue", kTuesday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_FALSE(state.lastSaveWasWhole());
    EXPECT_NE(std::string::npos,
              readFile(journalPathOf(path)).find("\"sjis64\""));
    expected = pagesOf(state);
  }
  {
    StateFile state;
    reopen(path, &state);
    EXPECT_TRUE(expected == pagesOf(state));
    EXPECT_EQ("\"tue\"", state.find(pageName(7))->validators.etag);
    bool whole = false;
    for (int i = 0; i < kPages && !whole; ++i) {
      answerRound(&state, i, "wed", kWednesday);
      ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
      whole = state.lastSaveWasWhole();
      EXPECT_LT(i, kPages / 2) << "the journal stays within its share";
    }
    ASSERT_TRUE(whole);
    EXPECT_TRUE(state.serialized() == readFile(path));
    EXPECT_EQ(FileType::kMissing, fileTypeAt(journalPathOf(path)));
    expected = pagesOf(state);
  }
  StateFile state;
  EXPECT_EQ(std::vector<std::string>(), reopen(path, &state));
  EXPECT_TRUE(expected == pagesOf(state));
}

// A journal cut short (a cut that a copy or a damaged disk made; a save
// replaces it whole): its whole lines are taken, the cut one dropped, and
// it says so; the next save writes the file whole, without the journal.
TEST(StateJournal, AJournalCutShortKeepsItsWholeLines) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  makeState(path);
  {
    StateFile state;
    reopen(path, &state);
    for (int i = 0; i < kPages; ++i) unchangedRound(&state, i, kTuesday);
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  const std::string file = readFile(path);
  const std::string journal = readFile(journalPathOf(path));
  const std::size_t secondLine = journal.find('\n') + 1;
  const std::size_t thirdLine = journal.find('\n', secondLine) + 1;
  struct Cut {
    std::size_t at;
    const char* says;
  };
  // Within the third line, and at its start: the first page's line stays.
  for (const Cut cut : {Cut{thirdLine + 20, "damaged lines were dropped"},
                        Cut{thirdLine, "cut short"}}) {
    writeFile(path, file);
    writeFile(journalPathOf(path), journal.substr(0, cut.at));
    StateFile state;
    const std::vector<std::string> notes = reopen(path, &state);
    EXPECT_TRUE(anyNoteHas(notes, cut.says)) << cut.at;
    EXPECT_TRUE(anyNoteHas(notes, "cut short")) << cut.at;
    EXPECT_EQ(kTuesday, state.find(pageName(0))->lastFetch.time);
    EXPECT_EQ(kMonday, state.find(pageName(1))->lastFetch.time);
    EXPECT_EQ(kMonday, state.find(pageName(kPages - 1))->lastFetch.time);
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    EXPECT_TRUE(state.lastSaveWasWhole()) << "written whole, clean";
    EXPECT_EQ(FileType::kMissing, fileTypeAt(journalPathOf(path)));
  }
}

// A line of the file that is damaged is dropped, with the lines around
// it kept; so is one of a journal.
TEST(StateJournal, ADamagedLineIsDroppedAndTheRestKept) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  makeState(path);
  std::string file = readFile(path);
  const std::size_t line = file.find("\n{\"page\":\"" + pageName(12));
  ASSERT_NE(std::string::npos, line);
  file[line + 1] = '#';
  writeFile(path, file);
  StateFile state;
  const std::vector<std::string> notes = reopen(path, &state);
  EXPECT_TRUE(anyNoteHas(notes, "1 damaged lines were dropped"));
  EXPECT_TRUE(anyNoteHas(notes, "counts 40 pages, not the 39"));
  EXPECT_EQ(nullptr, state.find(pageName(12)));
  EXPECT_NE(nullptr, state.find(pageName(11)));
  EXPECT_NE(nullptr, state.find(pageName(13)));
}

// The journal and the file disagree: a journal of another file (a file
// put back from a copy) is left out, with a note; the journal that the
// file took in (a run killed after it wrote the file whole, before the
// journal went) is left out quietly; a journal line that keeps the file's
// answer for a page that the file does not hold is dropped, validators and
// all, so that the page is asked for in full.
TEST(StateJournal, AJournalThatDisagreesWithTheFileIsLeftOut) {
  TempDirectory dir;
  const std::string path = dir.path() + "/state.json";
  makeState(path);
  const std::string first = readFile(path);
  std::string journal;
  {
    StateFile state;
    reopen(path, &state);
    for (int i = 0; i < kPages; ++i) unchangedRound(&state, i, kTuesday);
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    journal = readFile(journalPathOf(path));
    // Written whole: the file takes the journal in.
    for (int i = 0; i < kPages; ++i) answerRound(&state, i, "tue", kTuesday);
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    ASSERT_TRUE(state.lastSaveWasWhole());
  }
  {
    writeFile(journalPathOf(path), journal);  // as a kill would leave it
    StateFile state;
    EXPECT_EQ(std::vector<std::string>(), reopen(path, &state));
    EXPECT_EQ("\"tue\"", state.find(pageName(0))->validators.etag);
  }
  {
    // The first file back, with a journal of no file it wrote.
    writeFile(path, first);
    std::string other = journal;
    const std::size_t id = other.find("\"journal_of\":\"") + 14;
    other.replace(id, 16, "0123456789abcdef");
    writeFile(journalPathOf(path), other);
    StateFile state;
    EXPECT_TRUE(anyNoteHas(reopen(path, &state), "another state file"));
    EXPECT_EQ(kMonday, state.find(pageName(0))->lastFetch.time);
  }
  // The journal of the first file, with a page that the file lacks.
  const std::string extra =
      "{\"page\":\"https://news.example.jp/new.html\","
      "\"etag\":\"\\\"x\\\"\",\"same_answer\":true}\n";
  writeFile(journalPathOf(path), journal.substr(0, journal.find('\n') + 1) +
                                     extra +
                                     journal.substr(journal.find('\n') + 1));
  StateFile state;
  const std::vector<std::string> notes = reopen(path, &state);
  EXPECT_TRUE(anyNoteHas(notes, "its answer is not in the state file"));
  EXPECT_EQ(nullptr, state.find("https://news.example.jp/new.html"));
  EXPECT_EQ(kTuesday, state.find(pageName(0))->lastFetch.time);
}

[[noreturn]] void endAbruptly(const std::string&) { std::_Exit(86); }

// A run killed while it writes its journal, or the file whole, leaves the
// state of the run before it: the file and journal as they were.
TEST(StateJournalDeathTest, ARunKilledWhileWritingLosesOnlyItself) {
  testing::DeathTestFolder dir;
  const std::string path = dir.path() + "/state.json";
  if (!dir.rerun()) {
    makeState(path);
    StateFile state;
    reopen(path, &state);
    for (int i = 0; i < kPages; ++i) unchangedRound(&state, i, kTuesday);
    std::string message;
    ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
  }
  const std::string file = readFile(path);
  const std::string journal = readFile(journalPathOf(path));
  std::string expected;
  {
    StateFile state;
    reopen(path, &state);
    expected = pagesOf(state);
  }
  for (const bool whole : {false, true}) {
    EXPECT_EXIT(
        {
          StateFile state;
          std::string message;
          openIn(&state, path, &message);
          for (int i = 0; i < (whole ? kPages : 1); ++i) {
            answerRound(&state, i, "wed", kWednesday);
          }
          setBeforeRenameHookForTesting(endAbruptly);
          state.save(&message);
          std::_Exit(2);
        },
        ::testing::ExitedWithCode(86), "");
    EXPECT_TRUE(file == readFile(path)) << whole;
    EXPECT_TRUE(journal == readFile(journalPathOf(path))) << whole;
    StateFile state;
    EXPECT_EQ(std::vector<std::string>(), reopen(path, &state)) << whole;
    EXPECT_TRUE(expected == pagesOf(state)) << whole;
  }
}

}  // namespace
}  // namespace vantoki
