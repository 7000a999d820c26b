/*
 * Tests that opening a state file refuses, as a whole, a file it cannot read, and drops only a
 * failing field of a file it can. The first test writes bytes that are empty, not JSON, cut off,
 * without a format or a version, of a newer version, without a list of pages, or nested too
 * deeply. It checks that each is refused with one line that begins with the path, names the fault
 * and says the file is left as it is, and that the file's bytes stay the same. The second test
 * puts a faulty first entry before a valid page "b" and checks that exactly one note is given. It
 * then checks that b is kept whole, and that saving and reopening gives no note.
 */
#include "host/follow/state_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/follow/state_file.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using testing::readFile;
using testing::TempDirectory;

// Answers what open answers; the zero and the null pointer are passed as they stand in every case
// here.
StateError openIn(StateFile* state, const std::string& path,
                  std::string* message) {
  // Any run time: what is refused as a whole does not depend on it.
  return state->open(path, 0, nullptr, 1797487200, message);
}

// Files that are not state files the host can read: each is refused with
// one line that names it, and is never written over.
TEST(StateFile, AFileItCannotReadIsRefusedAndLeftAsItIs) {
  // A version 1 document with one page and one headline. Its first half is the cut-off case, and
  // it is opened last to show that the checks do not refuse everything.
  const std::string valid =
      "{\"format\": \"vantoki-host state\", \"version\": 1, \"pages\": "
      "[{\"page\": \"a\", \"headlines\": [{\"sjis\": \"41\", "
      "\"first_seen\": \"2026-12-14T06:00:00Z\"}]}]}";
  // A file's bytes, the error open must answer for them, and a phrase its message must hold.
  struct Case {
    std::string bytes;
    StateError error;
    const char* says;
  };
  // Version 4 is refused as newer both as one document (even with an unknown field) and as lines
  // with an end line; a version 2 head line with only an end line still has no pages.
  const Case cases[] = {
      {"", StateError::kNotStateFile, "not JSON"},
      {"# my notes\n", StateError::kNotStateFile, "not JSON"},
      {valid.substr(0, valid.size() / 2), StateError::kNotStateFile, "cut off"},
      {"{\"pages\": []}", StateError::kNotStateFile, "no \"format\""},
      {"[1, 2]", StateError::kNotStateFile, "no \"format\""},
      {"\"vantoki-host state\"", StateError::kNotStateFile, "no \"format\""},
      {"{\"format\": \"vantoki-host state\"}", StateError::kNotStateFile,
       "no \"version\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 4, \"x\": 1}",
       StateError::kNewerVersion, "version 4, newer"},
      {"{\"format\": \"vantoki-host state\", \"version\": 4}\n{\"end\": 0}\n",
       StateError::kNewerVersion, "version 4, newer"},
      {"{\"format\": \"vantoki-host state\", \"version\": 2}\n{\"end\": 0}\n",
       StateError::kNotStateFile, "damaged: it has no list of \"pages\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 1}",
       StateError::kNotStateFile, "damaged: it has no list of \"pages\""},
      {"{\"format\": \"vantoki-host state\", \"version\": 2, \"pages\": {}}",
       StateError::kNotStateFile, "damaged: \"pages\" is not a list"},
      {"{\"format\": \"vantoki-host state\", \"version\": 2, \"pages\": "
       "[{\"page\": \"a\", \"x\": [[[[[[1]]]]]]}]}",
       StateError::kNotStateFile, "damaged: nested too deeply"},
  };
  // A fresh directory for each case, so no earlier case's file is read.
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    dir.write("state.json", c.bytes);
    StateFile state;
    std::string message;
    EXPECT_EQ(c.error, openIn(&state, path, &message)) << c.bytes;
    // Position zero: the message starts with the file's path.
    EXPECT_EQ(0u, message.find(path)) << message;
    EXPECT_NE(std::string::npos, message.find(c.says)) << message;
    EXPECT_NE(std::string::npos, message.find("left as it is")) << message;
    // No newline: the refusal is a single line.
    EXPECT_EQ(std::string::npos, message.find('\n')) << message;
    EXPECT_FALSE(state.isOpen());
    // A refused state cannot be saved, which is why the next line can expect the bytes on disk
    // unchanged.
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

// A field that fails its check, in a file edited by hand or damaged: it is
// dropped with one note that names the page, and the rest of the page and
// of the file is kept; what is saved then reads back without a note.
TEST(StateFile, AFieldThatFailsItsCheckIsDroppedAndTheRestKept) {
  struct Case {
    // The faulty part is placed first, so that page b after it shows that reading went on past the
    // fault.
    const char* entry;  // the first of "pages", before a valid page "b"
    const char* says;
  };
  // Each case makes one note: validators whose etag holds a line break, or whose URL fails its
  // check, are dropped with their etag. Two bad answer fields on one page share one note, as
  // "(title, address)". A second entry of the same page and a non-object entry are each dropped as
  // a whole.
  const Case cases[] = {
      {"{\"page\": \"a\", \"etag\": \"\\\"x\\\"\\r\\nX-Injected: yes\"}",
       "page a: dropped what could not be read back (validators)"},
      {"{\"page\": \"a\", \"validators_url\": \"http://\\u307f.example/\", "
       "\"etag\": \"\\\"x\\\"\"}",
       "page a: dropped what could not be read back (validators)"},
      {"{\"page\": \"a\", \"answer\": {\"sjis\": \"4\"}}", "(answer)"},
      {"{\"page\": \"a\", \"answer\": {\"sjis\": \"41\", \"links\": "
       "[\"javascript:alert(1)\", \"http://a.example/1\"]}}",
       "(links)"},
      {"{\"page\": \"a\", \"answer\": {\"sjis\": \"41\", \"address\": "
       "\"http://\\u307f.example/\", \"title\": 7}}",
       "(title, address)"},
      {"{\"page\": \"a\", \"answer\": {\"sjis\": \"41\", \"address\": \"http://"
       "a.example/\\u0000\"}}",
       "(address)"},
      {"{\"page\": \"a\", \"answer\": {\"sjis\": \"41\", \"fetched\": "
       "\"yesterday\"}}",
       "(fetched)"},
      {"{\"page\": \"a\", \"last_fetch\": {\"time\": \"yesterday\", "
       "\"status\": 0, \"http\": 200}}",
       "(last fetch)"},
      {"{\"page\": \"a\", \"headlines\": [{\"sjis\": \"4\", \"first_seen\": "
       "\"2026-12-14T06:00:00Z\"}, {\"sjis\": \"41\", \"first_seen\": "
       "\"2026-12-14T06:00:00Z\"}]}",
       "(sightings)"},
      {"{\"page\": \"a\", \"seen\": [[\"xyz\", 1], [\"0123456789abcdef\", "
       "-5]]}",
       "(sightings)"},
      {"{\"page\": \"a\", \"resting_until\": \"soon\"}", "(resting time)"},
      // Past any time: a rest for ever, at a time no text can show.
      {"{\"page\": \"a\", \"resting_until\": 9223372036854775807}",
       "(resting time)"},
      {"{\"page\": \"a\", \"resting_until\": 253402300800}", "(resting time)"},
      {"{\"page\": \"a\"}, {\"page\": \"a\", \"answer\": {\"sjis\": \"41\"}}",
       "page a: a second entry of it was dropped"},
      {"{\"page\": \"\", \"seen\": []}", "without a page's name was dropped"},
      {"7", "that is no page was dropped"},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.path() + "/state.json";
    // Version 2 with the case's entry and then page b, which has an etag and one sighting whose
    // digest text ends in "ff".
    dir.write("state.json",
              std::string("{\"format\": \"vantoki-host state\", \"version\": "
                          "2, \"pages\": [") +
                  c.entry +
                  ", {\"page\": \"b\", \"etag\": \"\\\"v\\\"\", \"seen\": "
                  "[[\"00000000000000ff\", 1797305080]]}]}");
    std::string message;
    {
      // The inner scope ends state's life before again opens the same path.
      StateFile state;
      ASSERT_EQ(StateError::kNone, openIn(&state, path, &message))
          << c.entry << message;
      const std::vector<std::string> notes = state.takeNotes();
      // One note for the whole file, even when a page loses two fields.
      ASSERT_EQ(1u, notes.size()) << c.entry;
      EXPECT_EQ(0u, notes[0].find(path + ": ")) << notes[0];
      // Only the fault's phrase is checked, not the whole wording of the note.
      EXPECT_NE(std::string::npos, notes[0].find(c.says)) << notes[0];
      const PageMemory* b = state.find("b");
      ASSERT_NE(nullptr, b) << c.entry;
      EXPECT_EQ("\"v\"", b->validators.etag);
      ASSERT_EQ(1u, b->headlines.size());
      // The hex digest text "00000000000000ff" reads as the number 0xFF.
      EXPECT_EQ(0xFFu, b->headlines[0].digest);
      // The save writes only what was kept, without the dropped fields.
      ASSERT_EQ(StateError::kNone, state.save(&message)) << message;
    }
    StateFile again;
    ASSERT_EQ(StateError::kNone, openIn(&again, path, &message)) << message;
    // No notes on reading back: nothing dropped was written again.
    EXPECT_EQ(std::vector<std::string>(), again.takeNotes()) << c.entry;
  }
}

}  // namespace
}  // namespace vantoki
