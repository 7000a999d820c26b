#include "host/rounds.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/diagnosis.h"
#include "host/display_text.h"
#include "host/host_block.h"
#include "host/system/host_platform.h"
#include "host/system/interrupts.h"
#include "host/temporary_page.h"
#include "host/url_text.h"

namespace vantoki {

// A page made a file for the plug-in, or why it could not be.
struct Rounds::PageFile {
  enum class Kind {
    kReady,        // path names the page's bytes
    kFailed,       // failure says why the download failed
    kNotSaved,     // failure says why the page could not be kept in a file
    kNotModified,  // the server says the last page is unchanged
    kInterrupted,  // an interrupt came
  };
  Kind kind = Kind::kReady;
  std::string path;
  std::string failure;
  long httpStatus = 0;      // the last HTTP status of a download, 0 if none
  Validators validators;    // a downloaded page's
  TemporaryPage temporary;  // holds a downloaded or copied page
};

namespace {

// Copies standard input into out; false with *error when reading or
// writing fails or an interrupt comes.
bool copyStandardInput(std::FILE* out, std::string* error) {
  char chunk[65536];
  for (;;) {
    if (interrupted()) {
      *error = "interrupted";
      return false;
    }
    errno = 0;
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
    const int readError = errno;
    errno = 0;
    if (n > 0 && std::fwrite(chunk, 1, n, out) != n) {
      *error = std::string("cannot write the temporary file: ") +
               std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    if (n < sizeof chunk) {
      if (!std::ferror(stdin)) return true;
      *error = std::string("cannot read standard input: ") +
               std::strerror(readError != 0 ? readError : EIO);
      return false;
    }
  }
}

// The plug-in's answer for the page file at path, taken as a host takes
// it (takeAnswer). False with *failure when it breaks the convention.
bool askPlugin(const PluginLibrary& plugin, const std::string& path,
               Answer* answer, std::string* failure) {
  int32_t count = static_cast<int32_t>(path.size());
  HGLOBAL block = newHostBlock(path.data(), path.size());
  if (block == nullptr) {
    *failure = "out of memory";
    return false;
  }
  std::string bytes;
  HGLOBAL reply = plugin.execute(block, &count);
  if (!takeAnswer(reply, count, &bytes, failure)) return false;
  *answer = readAnswer(bytes.data(), bytes.size());
  return true;
}

ExitStatus statusOf(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kHeadlines: return ExitStatus::kHeadlines;
    case AnswerKind::kNotFound: return ExitStatus::kNotFound;
    case AnswerKind::kParseFailed: return ExitStatus::kParseFailed;
  }
  return ExitStatus::kPluginFailed;
}

// The lines of answer to show after previous: all of them when the kind of
// answer changed, else the headlines that previous did not hold, each once.
std::vector<std::string> changedLines(const Answer& previous,
                                      const Answer& answer) {
  if (previous.kind != answer.kind) return answer.lines;
  std::vector<std::string> shown;
  if (answer.kind != AnswerKind::kHeadlines) return shown;
  std::set<std::string> known(previous.lines.begin(), previous.lines.end());
  for (const std::string& line : answer.lines) {
    if (known.insert(line).second) shown.push_back(line);
  }
  return shown;
}

// One line on stderr about page, escaped for a terminal: the page's name
// and the text may hold what a page, a server or a file name chose.
void note(const std::string& page, const std::string& text) {
  std::fprintf(stderr, "vantoki-host: %s: %s\n", displayedPage(page).c_str(),
               terminalText(text).c_str());
}

// The notes on stderr for an answer without headlines: that the file did
// not open, or that the page gave none and why.
void noteWhy(const std::string& page, const std::string& path,
             AnswerKind kind) {
  if (kind == AnswerKind::kNotFound) {
    const std::string why = whyNotOpened(path);
    note(page, "the plug-in could not open the page file" +
                   (why.empty() ? std::string() : ": " + why));
  } else if (kind == AnswerKind::kParseFailed) {
    note(page, "the plug-in found no headline in the page");
    for (const std::string& line : diagnosePage(path)) note(page, line);
  }
}

}  // namespace

Rounds::Rounds(const PluginLibrary* plugin, Output* output,
               const RunSettings& settings)
    : plugin_(plugin),
      output_(output),
      settings_(settings),
      pacer_(sleepUnlessInterrupted) {}

RunEnd Rounds::run(ExitStatus* status) {
  std::vector<PageState> states(settings_.pages.size());
  *status = ExitStatus::kHeadlines;
  for (long round = 1; settings_.rounds == 0 || round <= settings_.rounds;
       ++round) {
    if (round > 1 && settings_.every > 0 &&
        !sleepUnlessInterrupted(settings_.every)) {
      return RunEnd::kInterrupted;
    }
    ExitStatus roundStatus = ExitStatus::kHeadlines;
    for (std::size_t i = 0; i < settings_.pages.size(); ++i) {
      if (interrupted()) return RunEnd::kInterrupted;
      const PageOutcome outcome =
          runPage(settings_.pages[i], static_cast<int>(round), &states[i]);
      roundStatus = worse(roundStatus, outcome.status);
      if (outcome.end != RunEnd::kDone) {
        if (outcome.end != RunEnd::kInterrupted) *status = roundStatus;
        return outcome.end;
      }
    }
    *status = roundStatus;
    if (interrupted()) return RunEnd::kInterrupted;
  }
  return RunEnd::kDone;
}

PageOutcome Rounds::runPage(const std::string& page, int round,
                            PageState* state) {
  PageReport report;
  report.page = page;
  report.round = round;
  report.web = isWebAddress(page);
  const PageFile file = obtainPage(page, state->validators);
  report.httpStatus = file.httpStatus;
  switch (file.kind) {
    case PageFile::Kind::kInterrupted:
      return {ExitStatus::kHeadlines, RunEnd::kInterrupted};
    case PageFile::Kind::kFailed:
    case PageFile::Kind::kNotSaved:
      // The next request asks in full: whatever the failure, the server's
      // word that the page is unchanged must not hide a page that never
      // reached the plug-in.
      state->validators = Validators();
      return reportFailure(file.kind == PageFile::Kind::kNotSaved
                               ? ExitStatus::kSaveFailed
                               : ExitStatus::kDownloadFailed,
                           file.failure, *state, &report);
    case PageFile::Kind::kNotModified:
      // Unchanged: nothing goes to the plug-in, nothing new to show.
      if (state->answered) report.answer = &state->answer;
      return finish(state->status, &report);
    case PageFile::Kind::kReady: break;
  }
  Answer answer;
  std::string failure;
  if (!askPlugin(*plugin_, file.path, &answer, &failure)) {
    note(page, failure);
    report.error = failure;
    const PageOutcome reported = finish(ExitStatus::kPluginFailed, &report);
    return {reported.status, RunEnd::kPluginFailed};
  }
  // The validators hold only once the plug-in has answered for this very
  // body: a page that never reached it is asked for again in full.
  state->validators = file.validators;
  return reportAnswer(file.path, std::move(answer), state, &report);
}

Rounds::PageFile Rounds::obtainPage(const std::string& page,
                                    const Validators& validators) {
  PageFile file;
  if (!isWebAddress(page) && page != "-") {
    file.path = page;
    return file;
  }
  // The temporary file, standard input and the file's last bytes are the
  // host's own: when one of them fails, the page could not be saved.
  file.kind = PageFile::Kind::kNotSaved;
  if (!file.temporary.create(&file.failure)) return file;
  if (page == "-") {
    if (!copyStandardInput(file.temporary.file(), &file.failure)) {
      if (interrupted()) file.kind = PageFile::Kind::kInterrupted;
      return file;
    }
  } else if (!downloadInto(page, validators, &file)) {
    return file;
  }
  file.kind = PageFile::Kind::kNotSaved;
  if (!file.temporary.close(&file.failure)) return file;
  file.kind = PageFile::Kind::kReady;
  file.path = file.temporary.path();
  return file;
}

// Downloads page into file's temporary file. False, with file's kind and
// failure set, when no new page came.
bool Rounds::downloadInto(const std::string& page, const Validators& validators,
                          PageFile* file) {
  file->kind = PageFile::Kind::kFailed;
  if (!http_.ready(&file->failure)) return false;
  const DownloadResult download =
      downloadPage(&http_, &pacer_, argumentToUtf8(page), settings_.download,
                   validators, file->temporary.file(), interrupted);
  file->httpStatus = download.status;
  file->failure = download.failure;
  // An interrupt may also show as a failed transfer.
  if (download.outcome == Fetch::kInterrupted || interrupted()) {
    file->kind = PageFile::Kind::kInterrupted;
    return false;
  }
  if (download.outcome == Fetch::kFailed) {
    // A failed write leaves the file's error flag set: the page came, but
    // could not be kept.
    if (std::ferror(file->temporary.file()) != 0) {
      file->kind = PageFile::Kind::kNotSaved;
    }
    return false;
  }
  if (download.outcome == Fetch::kNotModified) {
    file->kind = PageFile::Kind::kNotModified;
    return false;
  }
  file->validators = download.validators;
  return true;
}

// A failure to get the page's bytes (status: kDownloadFailed or
// kSaveFailed): said on stderr each time; the last answer stays in effect
// for the rounds after.
PageOutcome Rounds::reportFailure(ExitStatus status, const std::string& failure,
                                  const PageState& state, PageReport* report) {
  note(report->page, std::string(status == ExitStatus::kSaveFailed
                                     ? "cannot save the page for the plug-in"
                                     : "download failed") +
                         ": " + failure);
  report->error = failure;
  if (state.answered) report->answer = &state.answer;
  return finish(status, report);
}

PageOutcome Rounds::reportAnswer(const std::string& path, Answer answer,
                                 PageState* state, PageReport* report) {
  report->shown =
      state->answered ? changedLines(state->answer, answer) : answer.lines;
  const bool changedKind =
      !state->answered || state->answer.kind != answer.kind;
  state->answered = true;
  state->answer = std::move(answer);
  state->status = statusOf(state->answer.kind);
  report->answer = &state->answer;
  if (changedKind && !settings_.quiet) {
    noteWhy(report->page, path, state->answer.kind);
  }
  return finish(state->status, report);
}

PageOutcome Rounds::finish(ExitStatus status, PageReport* report) {
  report->status = status;
  output_->report(*report);
  return {status, output_->failed() ? RunEnd::kOutputFailed : RunEnd::kDone};
}

}  // namespace vantoki
