// The choices of a page's round, apart from the fetching, the plug-in and
// the printing that they follow: which lines of an answer show, and what
// the page's round comes to.
#ifndef VANTOKI_HOST_RUN_ROUND_CHOICES_H_
#define VANTOKI_HOST_RUN_ROUND_CHOICES_H_

#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/state_file.h"
#include "host/protocol/answer.h"
#include "host/web/page_fetch.h"

namespace vantoki {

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
  ExitStatus status = ExitStatus::kOk;
  RunEnd end = RunEnd::kDone;
};

// The lines of answer to show after previous: all of them when the kind of
// answer changed, else the headlines that previous did not hold, each once.
std::vector<std::string> changedLines(const Answer& previous,
                                      const Answer& answer);

// The lines of answer to show with a state file, after previous (the
// answer in effect before, or null for none), given the state's sightings
// of the answer's headlines (one for each of its lines when it holds
// headlines): all of them when the answer turns from headlines into a
// message or back (and a message the first time), the headlines the state
// had not seen otherwise, each once.
std::vector<std::string> unseenLines(const Answer* previous,
                                     const Answer& answer,
                                     const std::vector<Sighting>& sightings);

// The lines of answer that a page's round shows, after previous (the
// answer in effect before, or null for none): with a state (remembered),
// given the state's sightings of answer's headlines, unseenLines; without
// one, all of them the first time, changedLines after. Every choice of
// what a round shows is made here.
std::vector<std::string> shownLines(const Answer* previous,
                                    const Answer& answer, bool remembered,
                                    const std::vector<Sighting>& sightings);

// The status of a page's round, from what came of its file: a failed
// download or save says so; an unchanged page keeps last, the status in
// effect; a ready file takes the status of answer's kind, or kPluginFailed
// when the plug-in broke the protocol (answer null). An interrupted page's
// round has no status of its own: kHeadlines.
ExitStatus pageStatus(PageFile::Outcome file, const Answer* answer,
                      ExitStatus last);

// Whether the run goes on after a page's round (its report printed, or
// not, when outputFailed): an interrupt or a plug-in that broke the
// protocol (answer null with a ready file) end it, then a failed print.
RunEnd pageEnd(PageFile::Outcome file, const Answer* answer, bool outputFailed);

}  // namespace vantoki

#endif  // VANTOKI_HOST_RUN_ROUND_CHOICES_H_
