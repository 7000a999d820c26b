#include "host/run/round_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoki {
namespace {

using Lines = std::vector<std::string>;

// The plug-in's lines: headlines with their bullet "■" (Shift_JIS), a
// message as it stands.
const std::string kBullet = "\x81\xA1";

Answer headlines(const Lines& texts) {
  Answer answer;
  for (const std::string& text : texts) answer.bytes += kBullet + text + "\r\n";
  return answer;
}

Answer message(AnswerForm kind, const std::string& line) {
  Answer answer;
  answer.form = kind;
  answer.bytes = line + "\r\n";
  return answer;
}

Lines bulleted(const Lines& texts) {
  Lines lines;
  for (const std::string& text : texts) lines.push_back(kBullet + text);
  return lines;
}

// Without a state, a round shows what the last answer did not hold.
TEST(ChangedLines, ShowsWhatTheLastAnswerDidNotHold) {
  const Answer parse = message(AnswerForm::kParseFailed, "no headline");
  const Answer missing = message(AnswerForm::kNotFound, "not found");
  struct Case {
    const char* name;
    Answer previous;
    Answer answer;
    Lines shown;
  };
  const Case cases[] = {
      {"the same headlines", headlines({"a", "b"}), headlines({"b", "a"}), {}},
      {"one new, in the answer's order", headlines({"a", "b"}),
       headlines({"c", "a", "d"}), bulleted({"c", "d"})},
      {"a new headline twice shows once", headlines({"a"}),
       headlines({"x", "a", "x"}), bulleted({"x"})},
      {"headlines to a message", headlines({"a"}), parse, parse.lines()},
      {"a message to headlines", parse, headlines({"a", "a"}),
       bulleted({"a", "a"})},
      {"the same message", parse, parse, {}},
      {"one message to the other", parse, missing, missing.lines()},
      {"no headline left", headlines({"a"}), headlines({}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, changedLines(c.previous, c.answer)) << c.name;
  }
}

// With a state, a round shows the headlines the state had not seen: a
// headline it saw shows no more, even when the last answer lacked it.
TEST(UnseenLines, ShowsWhatTheStateHadNotSeen) {
  const Answer parse = message(AnswerForm::kParseFailed, "no headline");
  const Sighting seen{false, 1767225600};  // 2026-01-01
  const Sighting fresh{true, 1767312000};  // 2026-01-02
  const Answer none;                       // no answer in effect: previous null
  struct Case {
    const char* name;
    bool answered;
    Answer previous;
    Answer answer;
    std::vector<Sighting> sightings;
    Lines shown;
  };
  const Case cases[] = {
      {"first answer: only what is new",
       false,
       none,
       headlines({"a", "b", "c"}),
       {seen, fresh, fresh},
       bulleted({"b", "c"})},
      {"seen before the last answer",
       true,
       headlines({"x"}),
       headlines({"a", "x"}),
       {seen, seen},
       {}},
      {"new twice shows once",
       true,
       headlines({"x"}),
       headlines({"n", "n"}),
       {fresh, fresh},
       bulleted({"n"})},
      {"a message the first time", false, none, parse, {}, parse.lines()},
      {"the same message again", true, parse, parse, {}, {}},
      {"headlines to a message",
       true,
       headlines({"a"}),
       parse,
       {},
       parse.lines()},
      {"a message to headlines: all of them",
       true,
       parse,
       headlines({"a", "b"}),
       {seen, seen},
       bulleted({"a", "b"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, unseenLines(c.answered ? &c.previous : nullptr, c.answer,
                                   c.sightings))
        << c.name;
  }
}

// What a page's round comes to, for every way its file can come.
TEST(PageOutcome, FollowsTheFileThePlugInAndThePrinting) {
  using Kind = PageFile::Outcome;
  const Answer found = headlines({"a"});
  const Answer parse = message(AnswerForm::kParseFailed, "no headline");
  const Answer missing = message(AnswerForm::kNotFound, "not found");
  struct Case {
    Kind file;
    const Answer* answer;  // the plug-in's, for a ready file
    ExitStatus last;       // the status in effect before
    bool outputFailed;
    ExitStatus status;
    RunEnd end;
  };
  const Case cases[] = {
      {Kind::kReady, &found, ExitStatus::kParseFailed, false, ExitStatus::kOk,
       RunEnd::kDone},
      {Kind::kReady, &parse, ExitStatus::kOk, false, ExitStatus::kParseFailed,
       RunEnd::kDone},
      {Kind::kReady, &missing, ExitStatus::kOk, true, ExitStatus::kNotFound,
       RunEnd::kOutputFailed},
      // The plug-in broke the protocol: the run ends, whatever printing.
      {Kind::kReady, nullptr, ExitStatus::kOk, false, ExitStatus::kPluginFailed,
       RunEnd::kPluginFailed},
      {Kind::kReady, nullptr, ExitStatus::kOk, true, ExitStatus::kPluginFailed,
       RunEnd::kPluginFailed},
      // Unchanged: the status in effect stays.
      {Kind::kNotModified, nullptr, ExitStatus::kParseFailed, false,
       ExitStatus::kParseFailed, RunEnd::kDone},
      {Kind::kNotModified, nullptr, ExitStatus::kOk, true, ExitStatus::kOk,
       RunEnd::kOutputFailed},
      // Failures say so, whatever the last answer was.
      {Kind::kFailed, nullptr, ExitStatus::kOk, false,
       ExitStatus::kDownloadFailed, RunEnd::kDone},
      {Kind::kNotSaved, nullptr, ExitStatus::kNotFound, false,
       ExitStatus::kSaveFailed, RunEnd::kDone},
      {Kind::kFailed, nullptr, ExitStatus::kOk, true,
       ExitStatus::kDownloadFailed, RunEnd::kOutputFailed},
      // An interrupt ends the run and adds no status.
      {Kind::kInterrupted, nullptr, ExitStatus::kParseFailed, false,
       ExitStatus::kOk, RunEnd::kInterrupted},
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.status, pageStatus(c.file, c.answer, c.last));
    EXPECT_EQ(c.end, pageEnd(c.file, c.answer, c.outputFailed));
  }
}

}  // namespace
}  // namespace vantoki
