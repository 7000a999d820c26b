// host/run/: the rounds over the pages, and what they print.
//
// Output: what the host prints for each page in each round, as UTF-8 text
// with every control escaped (host/display_text.h), as the plug-in's exact
// bytes for a pipe or a file (--raw), or as one JSON object per line
// (--json); the text and JSON show headlines as a reader reads them
// (headlineText, host/page/html_text.h); or, for --atom, the round's feed as a
// whole; and whether printing failed. Pages show with their URLs' passwords
// left out. It all goes to one stream that the caller gives (the host's:
// standard output).
#ifndef VANTOKI_HOST_RUN_OUTPUT_H_
#define VANTOKI_HOST_RUN_OUTPUT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/protocol/answer.h"

namespace vantoki {

enum class Format {
  kText,
  kRaw,
  kJson,
  kAtom  // nothing per page: the round's feed (feed) instead
};

// What a round found for one page.
struct PageReport {
  std::string page;  // the argument, as given
  int round = 1;
  ExitStatus status = ExitStatus::kOk;  // one of the page statuses
  // The plug-in's answer in effect: this round's, or the last one when the
  // page did not change or could not be downloaded. Null when none.
  const Answer* answer = nullptr;
  // The answer's lines to show in this round: all of them the first time
  // and when the kind of answer changes, else the headlines that the last
  // answer did not hold.
  std::vector<std::string> shown;
  bool web = false;     // the page is a URL
  long httpStatus = 0;  // its last HTTP status, 0 when none came
  // Why a download or the plug-in failed, as it came (a server's words
  // cut to a bound): each format escapes it by its own rules.
  std::string why;
  std::string fetched;  // when this round fetched (or read) it: UTC
  // The page's server asked not to be asked for before this time (UTC),
  // or empty; resting: and so this round did not ask for it.
  bool resting = false;
  std::string restingUntil;
  // With a state file: for each line of the answer in effect, when the
  // state first saw it (empty: a message's line, or not seen).
  bool remembered = false;
  // With remembered: for each answer line, when the state first saw its
  // headline (UTC, seconds since 1970), or -1.
  std::vector<std::int64_t> firstSeen;
};

class Output {
 public:
  // headings: print "==> page <==" before each page that shows lines.
  // stream (binary, if the system tells text from binary) must stay open
  // while the Output prints to it.
  Output(Format format, bool headings, std::FILE* stream);

  Format format() const { return format_; }

  // In text form, from now on: before the first lines that each round
  // shows, a line with the time that round fetched its page, "[2026-12-15
  // 03:44:40 UTC]", so that a reader of a poller's output sees when each
  // came.
  void stampRounds() { stamped_ = format_ == Format::kText; }

  // Prints the report: in text and raw form only its shown lines (nothing
  // when there are none); in JSON form one object, always; in Atom form
  // nothing.
  void report(const PageReport& report);

  // In text form: prints lines of a page's own bytes (Shift_JIS) as
  // text, under the page's heading.
  void preview(const std::string& page, const std::vector<std::string>& lines);

  // Prints a feed document, as it is.
  void feed(const std::string& document);

  // Whether a write to the stream has failed, and its error (an errno
  // value; 0 while none failed).
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void reportJson(const PageReport& report);
  void reportLines(AnswerForm kind, const std::vector<std::string>& shown);
  void write(const std::string& bytes);
  void flush();
  void heading(const std::string& page);
  void stamp(const PageReport& report);

  Format format_;
  bool headings_;
  std::FILE* stream_;
  bool first_ = true;
  bool stamped_ = false;
  int lastStamped_ = 0;  // the last round stamped
  int error_ = 0;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_RUN_OUTPUT_H_
