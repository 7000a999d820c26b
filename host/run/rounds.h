// Rounds: the host's run over its pages, once or again and again. In each
// round the web pages download side by side (host/web/download_pool.h), and
// every page, in order, goes through three stages: it is made a file (a
// URL downloaded, standard input copied, into a private temporary file
// that is removed after the call), the plug-in is asked for it, and what it
// came to is reported: all of its answer the first time, and afterwards
// only what changed; with a state file, the headlines that the state had
// not seen. After each round the feed is written (--atom) and the state
// saved (--state).
#ifndef VANTOKI_HOST_RUN_ROUNDS_H_
#define VANTOKI_HOST_RUN_ROUNDS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/followed_page.h"
#include "host/follow/state_file.h"
#include "host/protocol/answer.h"
#include "host/protocol/plugin_library.h"
#include "host/run/output.h"
#include "host/run/round_choices.h"
#include "host/web/download.h"
#include "host/web/download_pool.h"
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
};

class Rounds {
 public:
  // The plug-in is loaded and checked; the rounds only call execute.
  Rounds(const PluginLibrary* plugin, Output* output,
         const RunSettings& settings);
  // Calls off any download still running, and removes its file.
  ~Rounds();

  // Runs the rounds. Answers how the run ended; *status receives the
  // highest page status of the last round that ran to its end (73 when
  // its feed or state could not be written), or of the round in which the
  // plug-in failed.
  RunEnd run(ExitStatus* status);

 private:
  RunEnd runRound(int round, ExitStatus* status);
  ExitStatus endRound();
  void startDownloads();
  // Whether there are web pages, and every one of them rests at now.
  bool onlyResting(std::int64_t now) const;

  PageOutcome runPage(int round, std::size_t index);

  // The stages of runPage.
  PageFile obtainPage(std::size_t index);
  PageOutcome reportFailure(const PageFile& file, std::size_t index,
                            PageReport* report);
  PageOutcome reportResting(std::size_t index, PageReport* report);
  PageOutcome reportAnswer(const PageFile& file, Answer answer,
                           FollowedPage* page, PageReport* report);
  void readPage(const PageFile& file, bool changedKind, const std::string& name,
                KeptAnswer* kept);
  PageOutcome finish(const PageFile& file, const Answer* answer,
                     FollowedPage* page, PageReport* report);

  ExitStatus writeFeed();

  const PluginLibrary* plugin_;
  Output* output_;
  RunSettings settings_;
  std::vector<FollowedPage> pages_;
  // This round's: the page rests (its server's Retry-After) and is not
  // asked for.
  std::vector<bool> resting_;
  // For each page, the end of its rest that stderr has told of in this run.
  std::vector<std::optional<std::int64_t>> restSaid_;
  std::unique_ptr<DownloadPool> downloads_;  // made for the first round
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_RUN_ROUNDS_H_
