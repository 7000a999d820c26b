// Rounds: the host's run over its pages, once or again and again. In each
// round every page, in order, goes through three stages: it is made a file
// (a URL downloaded, standard input copied, into a private temporary file
// that is removed after the call), the plug-in is asked for it, and what it
// came to is reported: all of its answer the first time, and afterwards
// only what changed.
#ifndef VANTOKI_HOST_ROUNDS_H_
#define VANTOKI_HOST_ROUNDS_H_

#include <string>
#include <vector>

#include "host/answer.h"
#include "host/download.h"
#include "host/exit_status.h"
#include "host/output.h"
#include "host/plugin_library.h"
#include "host/system/http_client.h"

namespace vantoki {

struct RunSettings {
  std::vector<std::string> pages;
  long rounds = 1;   // the number of rounds; 0 runs them until interrupted
  double every = 0;  // seconds to pause between one round and the next
  DownloadSettings download;
  // No notes on stderr about pages without headlines (that the page file
  // did not open, or gave no headline and why).
  bool quiet = false;
};

// How a run ended, when it did not simply run its rounds.
enum class RunEnd {
  kDone,          // every round ran
  kInterrupted,   // an interrupt came
  kOutputFailed,  // writing to standard output failed
  kPluginFailed,  // the plug-in broke the protocol; nothing more is asked
};

// What one page came to in one round: its status, and whether the run goes
// on (kDone) or ends here.
struct PageOutcome {
  ExitStatus status = ExitStatus::kHeadlines;
  RunEnd end = RunEnd::kDone;
};

class Rounds {
 public:
  // The plug-in is loaded and checked; the rounds only call execute.
  Rounds(const PluginLibrary* plugin, Output* output,
         const RunSettings& settings);

  // Runs the rounds. Answers how the run ended; *status receives the
  // highest page status of the last round that ran to its end, or of the
  // round in which the plug-in failed.
  RunEnd run(ExitStatus* status);

 private:
  // What is known of one page between rounds.
  struct PageState {
    bool answered = false;  // an answer is in effect
    Answer answer;
    ExitStatus status = ExitStatus::kHeadlines;
    // Of the last page the plug-in answered for; none after a failure.
    Validators validators;
  };
  struct PageFile;

  PageOutcome runPage(const std::string& page, int round, PageState* state);

  // The stages of runPage.
  PageFile obtainPage(const std::string& page, const Validators& validators);
  bool downloadInto(const std::string& page, const Validators& validators,
                    PageFile* file);
  PageOutcome reportFailure(ExitStatus status, const std::string& failure,
                            const PageState& state, PageReport* report);
  PageOutcome reportAnswer(const std::string& path, Answer answer,
                           PageState* state, PageReport* report);
  PageOutcome finish(ExitStatus status, PageReport* report);

  const PluginLibrary* plugin_;
  Output* output_;
  RunSettings settings_;
  HttpClient http_;
  RequestPacer pacer_;  // over every download of the run
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_ROUNDS_H_
