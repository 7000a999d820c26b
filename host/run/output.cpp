#include "host/run/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "host/display_text.h"
#include "host/messages.h"
#include "host/page/html_text.h"
#include "host/system/standard_streams.h"
#include "host/url_text.h"
#include "host/utc_time.h"
#include "host/utf8.h"

namespace vantoki {
namespace {

// A page status as --json names it.
const char* statusName(ExitStatus status) {
  switch (status) {
    case ExitStatus::kOk: return "headlines";
    case ExitStatus::kNotFound: return "not-found";
    case ExitStatus::kParseFailed: return "parse-failed";
    case ExitStatus::kDownloadFailed: return "download-failed";
    case ExitStatus::kSaveFailed: return "save-failed";
    case ExitStatus::kPluginFailed:
    case ExitStatus::kUsage:
    case ExitStatus::kStateUnusable:
    case ExitStatus::kNotWritten:
    case ExitStatus::kOutputFailed:
    case ExitStatus::kStateBusy: break;
  }
  return "plugin-failed";
}

// Shift_JIS text as UTF-8; a conversion that fails is said on stderr.
std::string answerInUtf8(const std::string& text) {
  std::string out;
  std::string why;
  if (!toUtf8(text, &out, &why)) {
    say("cannot convert the answer to UTF-8: " + why);
  }
  return out;
}

// A line of the answer as a reader reads it, in UTF-8: a headline as
// headlineText makes it (with the bullet when bullet is set), a message's
// line as it is; a conversion that fails is said on stderr.
std::string readerLine(AnswerForm kind, const std::string& line, bool bullet) {
  if (kind != AnswerForm::kHeadlines) return answerInUtf8(line);
  const std::string headline = lineText(kind, line);
  std::string text;
  std::string why;
  if (!headlineText(headline, &text, &why)) {
    say("cannot convert the answer to UTF-8: " + why);
  }
  if (!bullet || headline.size() == line.size()) return text;
  return answerInUtf8(line.substr(0, line.size() - headline.size())) + text;
}

// The answer's lines of kind, each as a reader reads it, as a JSON array.
nlohmann::json answerLinesAsJson(AnswerForm kind,
                                 const std::vector<std::string>& lines) {
  nlohmann::json array = nlohmann::json::array();
  for (const std::string& line : lines) {
    array.push_back(readerLine(kind, line, false));
  }
  return array;
}

}  // namespace

Output::Output(Format format, bool headings, std::FILE* stream)
    : format_(format), headings_(headings), stream_(stream) {}

void Output::write(const std::string& bytes) {
  if (failed()) return;
  errno = 0;
  if (writeText(stream_, bytes.data(), bytes.size()) != bytes.size()) {
    error_ = standardOutputError();
  }
}

void Output::stamp(const PageReport& report) {
  if (!stamped_ || report.round == lastStamped_) return;
  // A blank line after the last round's lines.
  const bool later = lastStamped_ != 0;
  lastStamped_ = report.round;
  // "2026-12-15T03:44:40Z", which the host makes itself, as "2026-12-15
  // 03:44:40 UTC".
  std::string time = report.fetched;
  if (time.size() == 20 && time[10] == 'T' && time[19] == 'Z') {
    time = time.substr(0, 10) + " " + time.substr(11, 8) + " UTC";
  }
  write((later ? "\n[" : "[") + time + "]\n");
  first_ = true;  // the page's heading follows at once
}

void Output::heading(const std::string& page) {
  if (!headings_) return;
  write((first_ ? "" : "\n") + ("==> " + displayedPage(page) + " <==\n"));
  first_ = false;
}

void Output::report(const PageReport& report) {
  if (format_ == Format::kAtom) return;
  if (format_ == Format::kJson) {
    reportJson(report);
  } else if (!report.shown.empty()) {
    stamp(report);
    heading(report.page);
    reportLines(
        report.answer != nullptr ? report.answer->form : AnswerForm::kHeadlines,
        report.shown);
  }
  flush();
}

void Output::preview(const std::string& page,
                     const std::vector<std::string>& lines) {
  heading(page);
  // The stretches as the page writes them (no reference decoded), in
  // UTF-8, nothing of the page's that a terminal would take for a control.
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += terminalText(answerInUtf8(line)) + "\n";
  }
  write(bytes);
  flush();
}

void Output::feed(const std::string& document) {
  write(document);
  flush();
}

// Each round's lines show at once, and a failed write is seen at once.
void Output::flush() {
  if (failed()) return;
  errno = 0;
  if (std::fflush(stream_) != 0) error_ = standardOutputError();
}

void Output::reportJson(const PageReport& report) {
  nlohmann::json object;
  object["page"] = redactedUrl(report.page);
  object["round"] = report.round;
  object["status"] = report.resting ? "resting" : statusName(report.status);
  const AnswerForm kind =
      report.answer != nullptr ? report.answer->form : AnswerForm::kHeadlines;
  object["headlines"] = report.answer != nullptr
                            ? answerLinesAsJson(kind, report.answer->lines())
                            : nlohmann::json::array();
  object["new"] = answerLinesAsJson(kind, report.shown);
  if (report.web) {
    object["http_status"] = report.httpStatus != 0
                                ? nlohmann::json(report.httpStatus)
                                : nlohmann::json(nullptr);
  }
  if (!report.why.empty()) object["error"] = report.why;
  if (!report.restingUntil.empty()) {
    object["resting_until"] = report.restingUntil;
  }
  object["fetched"] = report.fetched;
  if (report.remembered) {
    nlohmann::json times = nlohmann::json::array();
    for (const std::int64_t time : report.firstSeen) {
      times.push_back(time < 0 ? nlohmann::json(nullptr)
                               : nlohmann::json(utcTextOf(time)));
    }
    object["first_seen"] = times;
  }
  // JSON escapes every control, and jsonLine what readers take for line
  // ends; bytes that are no UTF-8 (in a page's name, a server's words) are
  // replaced, not refused.
  write(jsonLine(object.dump(-1, ' ', false,
                             nlohmann::json::error_handler_t::replace)) +
        "\n");
}

void Output::reportLines(AnswerForm kind,
                         const std::vector<std::string>& shown) {
  std::string bytes;
  if (format_ == Format::kRaw) {
    for (const std::string& line : shown) bytes += line + "\r\n";
    write(bytes);
    return;
  }
  // UTF-8 with the line ends of the terminal, the headlines as a reader
  // reads them, and nothing of the page's that a terminal would take for
  // a control (a decoded reference's included).
  for (const std::string& line : shown) {
    bytes += terminalText(readerLine(kind, line, true)) + "\n";
  }
  write(bytes);
}

}  // namespace vantoki
