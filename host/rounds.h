// Rounds: the host's run over its pages, once or again and again. In each
// round every page, in order, is made a file (a URL downloaded, standard
// input copied, into a private temporary file that is removed after the
// call), handed to execute, and reported: all of its answer the first time,
// and afterwards only what changed.
#ifndef VANTOKI_HOST_ROUNDS_H_
#define VANTOKI_HOST_ROUNDS_H_

#include <string>
#include <vector>

#include "host/answer.h"
#include "host/download.h"
#include "host/output.h"
#include "host/plugin_library.h"
#include "platform/http_client.h"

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

class Rounds {
 public:
  // The plug-in is loaded and checked; the rounds only call execute.
  Rounds(const PluginLibrary* plugin, Output* output,
         const RunSettings& settings);

  // Runs the rounds. Answers how the run ended; *status receives the
  // highest page status of the last round that ran to its end.
  RunEnd run(int* status);

 private:
  // What is known of one page between rounds.
  struct PageState {
    bool answered = false;  // an answer is in effect
    Answer answer;
    PageStatus status = PageStatus::kHeadlines;
    Validators validators;  // of the last download
  };

  // One page in one round; false when the run must end (see end_).
  bool runPage(const std::string& page, int round, PageState* state,
               int* status);

  const PluginLibrary* plugin_;
  Output* output_;
  RunSettings settings_;
  HttpClient http_;
  RunEnd end_ = RunEnd::kDone;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_ROUNDS_H_
