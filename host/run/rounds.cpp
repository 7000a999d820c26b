#include "host/run/rounds.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "host/files.h"
#include "host/follow/atom_feed.h"
#include "host/messages.h"
#include "host/page/diagnosis.h"
#include "host/run/round_choices.h"
#include "host/system/atomic_file.h"
#include "host/system/interrupts.h"
#include "host/url_text.h"
#include "host/utc_time.h"
#include "host/web/retry_after.h"

namespace vantoki {
namespace {

// The notes on stderr for an answer without headlines: that the file did
// not open, or that the page gave none and why, from scan, the page's scan
// with ScanExtras::encoding (for a page that gave none).
void noteWhy(const PageFile& file, const std::string& page, AnswerForm kind,
             const PageScan& scan) {
  const std::string& path = file.path;
  if (kind == AnswerForm::kNotFound) {
    const std::string why = whyNotOpened(path);
    sayAbout(page, "the plug-in could not open the page file" +
                       (why.empty() ? std::string() : ": " + why));
    // A page file that is not there, named like a web address, is most
    // likely a URL given without its scheme. (Windows refuses a name with
    // a ":" as invalid rather than missing.)
    const bool missing =
        why == std::strerror(ENOENT) || why == std::strerror(EINVAL);
    if (missing && looksLikeAddressWithoutScheme(page)) {
      sayAbout(page,
               "a URL needs http:// or https:// before it: http://" + page);
    }
  } else if (kind == AnswerForm::kParseFailed) {
    sayAbout(page, "the plug-in found no headline in the page");
    // The page was handed on as it is: it lacks a landmark, and the
    // comments that the plug-in looks for.
    if (file.landmarks &&
        file.landmarks->outcome == LandmarkOutcome::kMissing) {
      sayAbout(page, file.landmarks->why);
      return;
    }
    for (const std::string& line : diagnosePage(path, scan, file.readAs)) {
      sayAbout(page, line);
    }
  }
}

}  // namespace

Rounds::Rounds(const RoundServices& services, Output* output,
               const RunSettings& settings)
    : services_(services), output_(output), settings_(settings) {
  for (const std::string& name : settings_.pages) {
    pages_.push_back(followedPage(name, settings_.state));
  }
}

RunEnd Rounds::run(ExitStatus* status) {
  *status = ExitStatus::kOk;
  for (long round = 1; settings_.rounds == 0 || round <= settings_.rounds;
       ++round) {
    // Rounds in which every web page rests ask no server, and so no
    // politeness gap spaces them: they are spaced so here, the first of
    // them too (the round before asked a server, and had its answer).
    const double pause =
        onlyResting(services_.clock->seconds())
            ? std::max(settings_.every, kLeastRequestGapSeconds)
            : settings_.every;
    if (round > 1 && pause > 0 && !services_.clock->pause(pause)) {
      return RunEnd::kInterrupted;
    }
    ExitStatus roundStatus = ExitStatus::kOk;
    const RunEnd end = runRound(static_cast<int>(round), &roundStatus);
    if (end != RunEnd::kDone) {
      // The downloads that nobody will take stop, and their files go.
      services_.pages->cancel();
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

bool Rounds::onlyResting(std::int64_t now) const {
  bool any = false;
  for (const FollowedPage& page : pages_) {
    if (page.url.empty()) continue;
    if (!page.restsAt(now)) return false;
    any = true;
  }
  return any;
}

std::string Rounds::now() const {
  return utcTextOf(services_.clock->seconds());
}

void Rounds::startDownloads() {
  std::vector<DownloadJob> jobs;
  const std::int64_t now = services_.clock->seconds();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    FollowedPage& page = pages_[i];
    page.resting = page.restsAt(now);
    if (page.url.empty() || page.resting) continue;
    jobs.push_back({i, page.url, requestValidators(page)});
  }
  services_.pages->start(jobs);
}

// After a round that ran to its end: the feed, then the state. A run
// whose output could not be written keeps the state as it was, so that
// what it could not show is shown by the next.
ExitStatus Rounds::endRound() {
  ExitStatus status = ExitStatus::kOk;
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
  feed.now = now();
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
  return ExitStatus::kOk;
}

// Records what came of the page's fetch (learnRound): kept is the
// plug-in's new answer, or null when the call failed or none was asked.
// Answers the sightings of a new answer's headlines.
std::vector<Sighting> Rounds::record(const PageFile& file,
                                     std::shared_ptr<KeptAnswer> kept,
                                     FollowedPage* page) {
  RoundNews news;
  news.outcome = file.outcome;
  news.fetched = file.fetched;
  news.status = pageStatus(
      file.outcome, kept != nullptr ? &kept->answer : nullptr, page->status());
  news.httpStatus = file.httpStatus;
  news.validators = file.validators;
  news.restingUntil = file.restingUntil;
  news.answer = std::move(kept);
  return learnRound(page, std::move(news));
}

PageOutcome Rounds::runPage(int round, std::size_t index) {
  FollowedPage* page = &pages_[index];
  PageReport report;
  report.page = page->name;
  report.round = round;
  report.web = !page->url.empty();
  if (page->resting) return reportResting(page, &report);
  PageFile file = services_.pages->take(index, *page);
  if (file.fetched.empty()) file.fetched = now();
  report.httpStatus = file.httpStatus;
  report.fetched = page->fetched = file.fetched;
  for (const std::string& note : file.notes) sayAbout(page->name, note);
  switch (file.outcome) {
    case PageFile::Outcome::kInterrupted:
      return {pageStatus(file.outcome, nullptr, page->status()),
              pageEnd(file.outcome, nullptr, false)};
    case PageFile::Outcome::kFailed:
    case PageFile::Outcome::kNotSaved:
      return reportFailure(file, page, &report);
    case PageFile::Outcome::kNotModified:
      // Unchanged: nothing goes to the plug-in, nothing new to show.
      record(file, nullptr, page);
      report.answer = &page->answer();
      return finish(file, nullptr, page, &report);
    case PageFile::Outcome::kReady: break;
  }
  if (index < settings_.landmarks.size() &&
      settings_.landmarks[index].given()) {
    const Landmarks& landmarks = settings_.landmarks[index];
    if (settings_.showLandmarks) return preview(file, landmarks, page);
    markLandmarks(&file, landmarks);
    if (file.outcome == PageFile::Outcome::kNotSaved) {
      return reportFailure(file, page, &report);
    }
  }
  return askFor(file, page, &report);
}

// Prints what the page's landmarks catch, with no answer asked for and
// nothing recorded: status 2 when a landmark is missing (said on stderr),
// 1 when the page cannot be read.
PageOutcome Rounds::preview(const PageFile& file, const Landmarks& landmarks,
                            FollowedPage* page) {
  const LandmarkPreview seen = previewLandmarks(
      file.pluginPath, landmarks, kPreviewedStretches, kPreviewedBytes);
  std::vector<std::string> lines;
  ExitStatus status = ExitStatus::kOk;
  switch (seen.result.outcome) {
    case LandmarkOutcome::kMarked:
      for (std::size_t i = 0; i < seen.stretches.size(); ++i) {
        lines.push_back("headline " + std::to_string(i + 1) +
                        (seen.cut[i]
                             ? " (its first " +
                                   std::to_string(kPreviewedBytes) + " bytes): "
                             : ": ") +
                        seen.stretches[i]);
      }
      if (seen.more) lines.push_back("(more headlines follow)");
      break;
    case LandmarkOutcome::kOwnComments:
      lines.push_back(
          "the page holds the plug-in's own comments: they are read, not the "
          "landmarks");
      break;
    case LandmarkOutcome::kMissing:
    case LandmarkOutcome::kBadText:
    case LandmarkOutcome::kNotWritten:
      sayAbout(page->name, seen.result.why);
      status = ExitStatus::kParseFailed;
      break;
    case LandmarkOutcome::kNotRead: {
      const std::string why = whyNotOpened(file.path);
      sayAbout(page->name,
               seen.result.why + (why.empty() ? std::string() : ": " + why));
      status = ExitStatus::kNotFound;
      break;
    }
  }
  output_->preview(page->name, lines);
  return {status, output_->failed() ? RunEnd::kOutputFailed : RunEnd::kDone};
}

PageOutcome Rounds::askFor(const PageFile& file, FollowedPage* page,
                           PageReport* report) {
  Answer answer;
  std::string why;
  const bool answered = services_.plugin->ask(file.pluginPath, &answer, &why);
  // An interrupt cuts short a wait to open the page (a FIFO that no one
  // writes to): the answer is of no use, and a second look at the file
  // would wait again.
  if (interrupted()) return {ExitStatus::kOk, RunEnd::kInterrupted};
  if (!answered) {
    sayAbout(page->name, why);
    report->why = why;
    record(file, nullptr, page);
    return finish(file, nullptr, page, report);
  }
  return reportAnswer(file, std::move(answer), page, report);
}

// A failure to get the page's bytes (a file kFailed or kNotSaved): said on
// stderr each time, with the time the server asked to be left alone until,
// if it did; the last answer stays in effect for the rounds after.
PageOutcome Rounds::reportFailure(const PageFile& file, FollowedPage* page,
                                  PageReport* report) {
  record(file, nullptr, page);
  const std::optional<std::int64_t>& until = page->memory->restingUntil;
  std::string rest;
  if (until) {
    report->restingUntil = utcTextOf(*until);
    rest = "; as the server asks, it is not asked for again before " +
           report->restingUntil;
    page->restSaid = until;
  }
  sayAbout(page->name, std::string(file.outcome == PageFile::Outcome::kNotSaved
                                       ? "cannot save the page for the plug-in"
                                       : "download failed") +
                           ": " + file.why + rest);
  report->why = file.why;
  if (page->answered()) report->answer = &page->answer();
  return finish(file, nullptr, page, report);
}

// A page whose server asked not to be asked again yet (Retry-After): not
// asked for, said once on stderr in a run, and its last answer stays in
// effect; a page never answered counts as not downloaded.
PageOutcome Rounds::reportResting(FollowedPage* page, PageReport* report) {
  const std::optional<std::int64_t>& until = page->memory->restingUntil;
  report->resting = true;
  report->restingUntil = utcTextOf(*until);
  if (page->restSaid != until) {
    sayAbout(page->name,
             "resting until " + report->restingUntil +
                 ", as its server asked: not asked for before then");
    page->restSaid = until;
  }
  PageFile file;
  file.fetched = report->fetched = now();
  if (page->answered()) report->answer = &page->answer();
  // As an unchanged page when it has an answer (its status stays), as a
  // failed download when it has none.
  file.outcome = page->answered() ? PageFile::Outcome::kNotModified
                                  : PageFile::Outcome::kFailed;
  return finish(file, nullptr, page, report);
}

PageOutcome Rounds::reportAnswer(const PageFile& file, Answer answer,
                                 FollowedPage* page, PageReport* report) {
  // The answer before, held while the new one replaces it in the record.
  const std::shared_ptr<const KeptAnswer> previous = page->memory->answer;
  const bool changedKind =
      previous == nullptr || previous->answer.form != answer.form;
  auto kept = std::make_shared<KeptAnswer>();
  kept->answer = std::move(answer);
  kept->address = redactedUrl(file.address);
  readPage(file, changedKind, page->name, kept.get());
  const std::vector<Sighting> sightings = record(file, std::move(kept), page);
  report->shown = shownLines(previous != nullptr ? &previous->answer : nullptr,
                             page->answer(), page->remembered, sightings);
  report->answer = &page->answer();
  return finish(file, &page->answer(), page, report);
}
// Reads the page file that the plug-in has just answered for, once, for
// all the run wants of it besides the answer: its title and links for the
// state and the feed, and, for an answer that newly holds no headline, the
// notes on why.
void Rounds::readPage(const PageFile& file, bool changedKind,
                      const std::string& name, KeptAnswer* kept) {
  const bool facts =
      settings_.state != nullptr || output_->format() == Format::kAtom;
  const AnswerForm kind = kept->answer.form;
  const bool why =
      changedKind && !settings_.quiet && kind != AnswerForm::kHeadlines;
  const bool diagnosis = why && kind == AnswerForm::kParseFailed;
  PageScan scan;
  if (facts || diagnosis) {
    ScanExtras extras = facts ? feedFactsExtras(kept->answer) : ScanExtras();
    extras.encoding = diagnosis;
    scan = scanPage(file.pluginPath, extras);
  }
  if (facts) readFeedFacts(scan, kept);
  if (why) noteWhy(file, name, kind, scan);
}

// Reports the page's round, its news recorded (a page at rest was not
// fetched, and has none). answer is the plug-in's for a ready file, null
// when the call failed.
PageOutcome Rounds::finish(const PageFile& file, const Answer* answer,
                           FollowedPage* page, PageReport* report) {
  const ExitStatus status = pageStatus(file.outcome, answer, page->status());
  report->status = status;
  if (page->remembered) {
    report->remembered = true;
    if (report->answer != nullptr) report->firstSeen = page->firstSeen;
  }
  output_->report(*report);
  return {status, pageEnd(file.outcome, answer, output_->failed())};
}

}  // namespace vantoki
