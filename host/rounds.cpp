#include "host/rounds.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/diagnosis.h"
#include "host/host_block.h"
#include "platform/host_platform.h"
#include "platform/interrupts.h"
#include "platform/private_file.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

// A private temporary file for one page, removed when the guard ends: after
// the call, and on every way out of it.
class TemporaryPage {
 public:
  // Creates the file; false with *error when it cannot.
  bool create(std::string* error) {
    file_ = createPrivateFile(&path_, error);
    return file_ != nullptr;
  }
  ~TemporaryPage() {
    if (file_ != nullptr) std::fclose(file_);
    if (!path_.empty()) removeFile(path_);
  }

  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }

  // Closes the file, so the plug-in may open it; false with *error when the
  // last bytes could not be written.
  bool close(std::string* error) {
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && closed) return true;
    *error = std::string("cannot write the temporary file: ") +
             std::strerror(errno != 0 ? errno : EIO);
    return false;
  }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// Copies standard input into out; false with *error when reading or
// writing fails or an interrupt comes.
bool copyStandardInput(std::FILE* out, std::string* error) {
  char chunk[65536];
  for (;;) {
    if (interrupted()) {
      *error = "interrupted";
      return false;
    }
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
    if (n > 0 && std::fwrite(chunk, 1, n, out) != n) {
      *error = std::string("cannot write the temporary file: ") +
               std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    if (n < sizeof chunk) {
      if (std::ferror(stdin)) {
        *error = std::string("cannot read standard input: ") +
                 std::strerror(errno != 0 ? errno : EIO);
        return false;
      }
      return true;
    }
  }
}

// The plug-in's answer for the page file at path, as a host takes it: the
// block must keep the convention (answerBlockFault). False with *failure
// when it does not.
bool askPlugin(const PluginLibrary& plugin, const std::string& path,
               Answer* answer, std::string* failure) {
  int32_t count = static_cast<int32_t>(path.size());
  HGLOBAL block = newHostBlock(path.data(), path.size());
  if (block == nullptr) {
    *failure = "out of memory";
    return false;
  }
  HGLOBAL reply = plugin.execute(block, &count);
  if (reply == nullptr) {
    *failure = "the plug-in answered no block";
    return false;
  }
  *failure = answerBlockFault(reply, count);
  if (failure->empty()) {
    *answer = readAnswer(static_cast<const char*>(reply),
                         static_cast<std::size_t>(count));
  }
  GlobalFree(reply);
  return failure->empty();
}

PageStatus statusOf(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kHeadlines: return PageStatus::kHeadlines;
    case AnswerKind::kNotFound: return PageStatus::kNotFound;
    case AnswerKind::kParseFailed: return PageStatus::kParseFailed;
  }
  return PageStatus::kPluginFailed;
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

bool stopRequested() { return interrupted(); }

}  // namespace

Rounds::Rounds(const PluginLibrary* plugin, Output* output,
               const RunSettings& settings)
    : plugin_(plugin), output_(output), settings_(settings) {}

RunEnd Rounds::run(int* status) {
  std::vector<PageState> states(settings_.pages.size());
  *status = 0;
  for (long round = 1; settings_.rounds == 0 || round <= settings_.rounds;
       ++round) {
    if (round > 1 && settings_.every > 0 &&
        !sleepUnlessInterrupted(settings_.every)) {
      return RunEnd::kInterrupted;
    }
    int roundStatus = 0;
    for (std::size_t i = 0; i < settings_.pages.size(); ++i) {
      if (interrupted()) return RunEnd::kInterrupted;
      if (!runPage(settings_.pages[i], static_cast<int>(round), &states[i],
                   &roundStatus)) {
        if (end_ == RunEnd::kPluginFailed) *status = roundStatus;
        return end_;
      }
    }
    *status = roundStatus;
    if (interrupted()) return RunEnd::kInterrupted;
  }
  return RunEnd::kDone;
}

bool Rounds::runPage(const std::string& page, int round, PageState* state,
                     int* status) {
  PageReport report;
  report.page = page;
  report.round = round;
  report.web = isWebAddress(page);
  auto finish = [&](PageStatus pageStatus) {
    report.status = pageStatus;
    if (static_cast<int>(pageStatus) > *status) {
      *status = static_cast<int>(pageStatus);
    }
    output_->report(report);
    if (output_->failed()) {
      end_ = RunEnd::kOutputFailed;
      return false;
    }
    return true;
  };
  // A failure to get the page's bytes: said on stderr each time; the last
  // answer stays in effect for the rounds after.
  auto noPage = [&](const std::string& failure) {
    std::fprintf(stderr, "vantoki-host: %s: download failed: %s\n",
                 page.c_str(), failure.c_str());
    report.error = failure;
    if (state->answered) report.answer = &state->answer;
    return finish(PageStatus::kDownloadFailed);
  };

  TemporaryPage temporary;
  std::string path = page;
  if (report.web || page == "-") {
    std::string error;
    if (!temporary.create(&error)) return noPage(error);
    if (report.web) {
      std::string ready;
      if (!http_.ready(&ready)) return noPage(ready);
      const DownloadResult download =
          downloadPage(&http_, page, settings_.download, state->validators,
                       temporary.file(), stopRequested);
      report.httpStatus = download.status;
      // An interrupt may also show as a failed transfer.
      if (download.interrupted || interrupted()) {
        end_ = RunEnd::kInterrupted;
        return false;
      }
      if (download.outcome == Fetch::kFailed) return noPage(download.failure);
      if (download.outcome == Fetch::kNotModified) {
        // Unchanged: nothing goes to the plug-in, nothing new to show.
        if (state->answered) report.answer = &state->answer;
        return finish(state->status);
      }
      state->validators = download.validators;
    } else if (!copyStandardInput(temporary.file(), &error)) {
      if (interrupted()) {
        end_ = RunEnd::kInterrupted;
        return false;
      }
      return noPage(error);
    }
    if (!temporary.close(&error)) return noPage(error);
    path = temporary.path();
  }

  Answer answer;
  std::string failure;
  if (!askPlugin(*plugin_, path, &answer, &failure)) {
    std::fprintf(stderr, "vantoki-host: %s: %s\n", page.c_str(),
                 failure.c_str());
    report.error = failure;
    end_ = RunEnd::kPluginFailed;
    finish(PageStatus::kPluginFailed);
    return false;
  }
  report.shown =
      state->answered ? changedLines(state->answer, answer) : answer.lines;
  const bool changedKind =
      !state->answered || state->answer.kind != answer.kind;
  state->answered = true;
  state->answer = answer;
  state->status = statusOf(answer.kind);
  report.answer = &state->answer;
  if (changedKind && !settings_.quiet) {
    if (answer.kind == AnswerKind::kNotFound) {
      std::fprintf(stderr,
                   "vantoki-host: %s: the plug-in could not open the page "
                   "file\n",
                   page.c_str());
    } else if (answer.kind == AnswerKind::kParseFailed) {
      std::fprintf(stderr,
                   "vantoki-host: %s: the plug-in found no headline in the "
                   "page\n",
                   page.c_str());
      for (const std::string& line : diagnosePage(path)) {
        std::fprintf(stderr, "vantoki-host: %s: %s\n", page.c_str(),
                     line.c_str());
      }
    }
  }
  return finish(state->status);
}

}  // namespace vantoki
