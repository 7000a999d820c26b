// Rounds: the host's run over its pages, once or again and again. In each
// round the web pages start to download (for the host, side by side:
// SystemPages, host/run/round_services.h), and every page, in order, goes
// through three stages: it is made a file (a URL downloaded, standard
// input copied, into a private temporary file that is removed after the
// call), the plug-in is asked for it, and what it came to is recorded
// (learnRound, host/follow/followed_page.h) and reported: all of its
// answer the first time, and afterwards only what changed; with a state
// file, the headlines that the state had not seen (shownLines). After each
// round the feed is written (--atom) and the state saved (--state).
#ifndef VANTOKI_HOST_RUN_ROUNDS_H_
#define VANTOKI_HOST_RUN_ROUNDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/followed_page.h"
#include "host/follow/state_file.h"
#include "host/page/landmark_copy.h"
#include "host/protocol/answer.h"
#include "host/run/output.h"
#include "host/run/round_choices.h"
#include "host/run/round_services.h"
#include "host/web/download.h"
#include "host/web/page_fetch.h"

namespace vantoki {

struct RunSettings {
  std::vector<std::string> pages;
  long rounds = 1;   // the number of rounds; 0 runs them until interrupted
  double every = 0;  // seconds to pause between one round and the next
  DownloadSettings download;
  // No notes on stderr about pages without headlines (that the page file
  // did not open, or gave no headline and why).
  bool quiet = false;
  // The open state (--state), or null: what the run remembers across runs.
  StateFile* state = nullptr;
  // With the Atom format: the file that each round's feed replaces
  // (--output), or empty for standard output.
  std::string feedFile;
  // For each page of pages (or none beyond the list's end): its landmarks,
  // or none given (host/page/landmark_copy.h).
  std::vector<Landmarks> landmarks;
  // Instead of asking the plug-in, print what each page's landmarks catch
  // (the first kPreviewedStretches stretches, each cut to
  // kPreviewedBytes), in text form.
  bool showLandmarks = false;
};

constexpr std::size_t kPreviewedStretches = 5;
constexpr std::size_t kPreviewedBytes = 200;

// The services a run takes (host/run/round_services.h); none is null, and
// each outlives the Rounds.
struct RoundServices {
  PageSource* pages = nullptr;
  HeadlineAsker* plugin = nullptr;  // the plug-in, loaded and checked
  RoundClock* clock = nullptr;
};

class Rounds {
 public:
  Rounds(const RoundServices& services, Output* output,
         const RunSettings& settings);

  // Runs the rounds. Answers how the run ended; *status receives the
  // highest page status of the last round that ran to its end (73 when
  // its feed or state could not be written), or of the round in which the
  // plug-in failed. A run that ends early calls off the round's pages.
  RunEnd run(ExitStatus* status);

 private:
  RunEnd runRound(int round, ExitStatus* status);
  ExitStatus endRound();
  void startDownloads();
  // Whether there are web pages, and every one of them rests at now.
  bool onlyResting(std::int64_t now) const;
  std::string now() const;

  PageOutcome runPage(int round, std::size_t index);

  // The stages of runPage.
  std::vector<Sighting> record(const PageFile& file,
                               std::shared_ptr<KeptAnswer> kept,
                               FollowedPage* page);
  PageOutcome reportFailure(const PageFile& file, FollowedPage* page,
                            PageReport* report);
  PageOutcome reportResting(FollowedPage* page, PageReport* report);
  PageOutcome preview(const PageFile& file, const Landmarks& landmarks,
                      FollowedPage* page);
  PageOutcome askFor(const PageFile& file, FollowedPage* page,
                     PageReport* report);
  PageOutcome reportAnswer(const PageFile& file, Answer answer,
                           FollowedPage* page, PageReport* report);
  void readPage(const PageFile& file, bool changedKind, const std::string& name,
                KeptAnswer* kept);
  PageOutcome finish(const PageFile& file, const Answer* answer,
                     FollowedPage* page, PageReport* report);

  ExitStatus writeFeed();

  RoundServices services_;
  Output* output_;
  RunSettings settings_;
  std::vector<FollowedPage> pages_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_RUN_ROUNDS_H_
