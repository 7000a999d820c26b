#include "host/run/rounds.h"

#include <set>

#include "host/files.h"
#include "host/follow/atom_feed.h"
#include "host/messages.h"
#include "host/page/diagnosis.h"
#include "host/protocol/plugin_calls.h"
#include "host/system/atomic_file.h"
#include "host/system/interrupts.h"
#include "host/system/utc_clock.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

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

// The lines of answer to show with a state file, whose sightings of the
// answer's headlines are given: all of them when the answer turns from
// headlines into a message or back (and a message the first time), the
// headlines the state had not seen otherwise, each once.
std::vector<std::string> unseenLines(const FollowedPage& before,
                                     const Answer& answer,
                                     const std::vector<Sighting>& sightings) {
  if (answer.kind != AnswerKind::kHeadlines) {
    return before.answered ? changedLines(before.answer, answer) : answer.lines;
  }
  if (before.answered && before.answer.kind != answer.kind) {
    return answer.lines;
  }
  std::vector<std::string> shown;
  std::set<std::string> known;
  for (std::size_t i = 0; i < answer.lines.size(); ++i) {
    if (sightings[i].isNew && known.insert(answer.lines[i]).second) {
      shown.push_back(answer.lines[i]);
    }
  }
  return shown;
}

// The notes on stderr for an answer without headlines: that the file did
// not open, or that the page gave none and why.
void noteWhy(const std::string& page, const std::string& path,
             AnswerKind kind) {
  if (kind == AnswerKind::kNotFound) {
    const std::string why = whyNotOpened(path);
    sayAbout(page, "the plug-in could not open the page file" +
                       (why.empty() ? std::string() : ": " + why));
  } else if (kind == AnswerKind::kParseFailed) {
    sayAbout(page, "the plug-in found no headline in the page");
    for (const std::string& line : diagnosePage(path)) sayAbout(page, line);
  }
}

}  // namespace

Rounds::Rounds(const PluginLibrary* plugin, Output* output,
               const RunSettings& settings)
    : plugin_(plugin), output_(output), settings_(settings) {
  for (const std::string& name : settings_.pages) {
    pages_.push_back(followedPage(name));
    if (settings_.state != nullptr) {
      restorePage(*settings_.state, &pages_.back());
    }
  }
}

Rounds::~Rounds() = default;

RunEnd Rounds::run(ExitStatus* status) {
  *status = ExitStatus::kHeadlines;
  for (long round = 1; settings_.rounds == 0 || round <= settings_.rounds;
       ++round) {
    if (round > 1 && settings_.every > 0 &&
        !sleepUnlessInterrupted(settings_.every)) {
      return RunEnd::kInterrupted;
    }
    ExitStatus roundStatus = ExitStatus::kHeadlines;
    const RunEnd end = runRound(static_cast<int>(round), &roundStatus);
    if (end != RunEnd::kDone) {
      // The downloads that nobody will take stop, and their files go.
      if (downloads_ != nullptr) downloads_->cancel();
      if (end != RunEnd::kInterrupted) *status = roundStatus;
      return end;
    }
    *status = worse(roundStatus, endRound());
    if (output_->failed()) return RunEnd::kOutputFailed;
    if (interrupted()) return RunEnd::kInterrupted;
  }
  return RunEnd::kDone;
}

RunEnd Rounds::runRound(int round, ExitStatus* status) {
  startDownloads();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (interrupted()) return RunEnd::kInterrupted;
    const PageOutcome outcome = runPage(round, i);
    *status = worse(*status, outcome.status);
    if (outcome.end != RunEnd::kDone) return outcome.end;
  }
  return RunEnd::kDone;
}

void Rounds::startDownloads() {
  std::vector<DownloadJob> jobs;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!pages_[i].url.empty()) {
      jobs.push_back({i, pages_[i].url, pages_[i].validators});
    }
  }
  if (jobs.empty()) return;
  if (downloads_ == nullptr) {
    downloads_ = std::make_unique<DownloadPool>(settings_.download, jobs.size(),
                                                interrupted);
  }
  downloads_->start(jobs);
}

// After a round that ran to its end: the feed, then the state. A run
// whose output could not be written keeps the state as it was, so that
// what it could not show is shown by the next.
ExitStatus Rounds::endRound() {
  ExitStatus status = ExitStatus::kHeadlines;
  if (output_->format() == Format::kAtom) status = writeFeed();
  if (settings_.state == nullptr || output_->failed()) return status;
  std::string why;
  if (settings_.state->save(&why) != StateError::kNone) {
    say(why);
    status = ExitStatus::kNotWritten;
  }
  for (const std::string& line : settings_.state->takeNotes()) say(line);
  return status;
}

ExitStatus Rounds::writeFeed() {
  std::vector<AtomPage> pages;
  for (const FollowedPage& page : pages_) {
    pages.push_back(atomPageOf(page));
  }
  AtomFeedSettings feed;
  feed.now = utcNow();
  std::string document;
  std::string why;
  if (!atomFeed(pages, feed, &document, &why)) {
    say(why);
    return ExitStatus::kNotWritten;
  }
  if (settings_.feedFile.empty()) {
    output_->feed(document);
  } else if (!replaceFile(settings_.feedFile, document,
                          FileAccess::kEveryoneReads, &why)) {
    say(why);
    return ExitStatus::kNotWritten;
  }
  return ExitStatus::kHeadlines;
}

PageOutcome Rounds::runPage(int round, std::size_t index) {
  FollowedPage* page = &pages_[index];
  PageReport report;
  report.page = page->name;
  report.round = round;
  report.web = !page->url.empty();
  PageFile file = obtainPage(index);
  if (file.fetched.empty()) file.fetched = utcNow();
  report.httpStatus = file.httpStatus;
  report.fetched = page->fetched = file.fetched;
  switch (file.kind) {
    case PageFile::Kind::kInterrupted:
      return {ExitStatus::kHeadlines, RunEnd::kInterrupted};
    case PageFile::Kind::kFailed:
    case PageFile::Kind::kNotSaved:
      // The next request asks in full: whatever the failure, the server's
      // word that the page is unchanged must not hide a page that never
      // reached the plug-in.
      page->validators = Validators();
      return reportFailure(file.kind == PageFile::Kind::kNotSaved
                               ? ExitStatus::kSaveFailed
                               : ExitStatus::kDownloadFailed,
                           file, page, &report);
    case PageFile::Kind::kNotModified:
      // Unchanged: nothing goes to the plug-in, nothing new to show.
      report.answer = &page->answer;
      return finish(page->status, file, page, &report);
    case PageFile::Kind::kReady: break;
  }
  Answer answer;
  std::string why;
  if (!askPlugin(*plugin_, file.path, &answer, &why)) {
    sayAbout(page->name, why);
    report.why = why;
    const PageOutcome reported =
        finish(ExitStatus::kPluginFailed, file, page, &report);
    return {reported.status, RunEnd::kPluginFailed};
  }
  // The validators hold only once the plug-in has answered for this very
  // body: a page that never reached it is asked for again in full.
  page->validators = file.validators;
  return reportAnswer(file, std::move(answer), page, &report);
}

PageFile Rounds::obtainPage(std::size_t index) {
  const FollowedPage& page = pages_[index];
  if (page.name == "-") return copyStandardInput();
  if (!page.url.empty()) return downloads_->take(index);
  return pageFileAt(page.name);
}

// A failure to get the page's bytes (status: kDownloadFailed or
// kSaveFailed): said on stderr each time; the last answer stays in effect
// for the rounds after.
PageOutcome Rounds::reportFailure(ExitStatus status, const PageFile& file,
                                  FollowedPage* page, PageReport* report) {
  sayAbout(page->name, std::string(status == ExitStatus::kSaveFailed
                                       ? "cannot save the page for the plug-in"
                                       : "download failed") +
                           ": " + file.why);
  report->why = file.why;
  if (page->answered) report->answer = &page->answer;
  return finish(status, file, page, report);
}

PageOutcome Rounds::reportAnswer(const PageFile& file, Answer answer,
                                 FollowedPage* page, PageReport* report) {
  if (settings_.state != nullptr) {
    const std::vector<Sighting> sightings =
        settings_.state->see(page->key, headlinesOf(answer), file.fetched);
    report->shown = unseenLines(*page, answer, sightings);
    // The first sightings go with the answer to the report and the feed.
    page->firstSeen.assign(answer.lines.size(), -1);
    for (std::size_t i = 0; i < sightings.size(); ++i) {
      utcSecondsOf(sightings[i].firstSeen, &page->firstSeen[i]);
    }
  } else {
    report->shown =
        page->answered ? changedLines(page->answer, answer) : answer.lines;
  }
  const bool changedKind = !page->answered || page->answer.kind != answer.kind;
  page->answered = true;
  page->answer = std::move(answer);
  page->status = statusOf(page->answer.kind);
  page->answeredAt = file.fetched;
  page->address = redactedUrl(file.address);
  // The page's title and links, from the file that the plug-in read.
  if (settings_.state != nullptr || output_->format() == Format::kAtom) {
    readFeedFacts(file.path, page);
  }
  report->answer = &page->answer;
  if (changedKind && !settings_.quiet) {
    noteWhy(report->page, file.path, page->answer.kind);
  }
  return finish(page->status, file, page, report);
}

// Reports the page's round, after keeping what it came to in the state.
PageOutcome Rounds::finish(ExitStatus status, const PageFile& file,
                           FollowedPage* page, PageReport* report) {
  report->status = status;
  if (StateFile* state = settings_.state) {
    // An unchanged page changed nothing but its fetch.
    if (file.kind != PageFile::Kind::kNotModified) keepPage(*page, state);
    state->recordFetch(page->key, {file.fetched, status, file.httpStatus});
    report->remembered = true;
    if (report->answer != nullptr) report->firstSeen = page->firstSeen;
  }
  output_->report(*report);
  return {status, output_->failed() ? RunEnd::kOutputFailed : RunEnd::kDone};
}

}  // namespace vantoki
