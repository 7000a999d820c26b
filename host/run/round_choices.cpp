/*
 * Picks which answer lines a page's round shows and maps what came of its file, answer and
 * printing to an ExitStatus and a RunEnd. shownLines uses unseenLines with a state's sightings,
 * changedLines without one.
 */
#include "host/run/round_choices.h"

#include <set>

namespace vantoki {

std::vector<std::string> changedLines(const Answer& previous,
                                      const Answer& answer) {
  // A change of kind, such as headlines to a parse failure, shows every line, repeats included.
  if (previous.form != answer.form) return answer.lines();
  std::vector<std::string> shown;
  // The same message kind again shows nothing.
  if (answer.form != AnswerForm::kHeadlines) return shown;
  const std::vector<std::string> before = previous.lines();
  std::set<std::string> known(before.begin(), before.end());
  for (const std::string& line : answer.lines()) {
    // Seeding known with previous's lines drops old headlines and repeats alike: previous {a,b},
    // answer {c,a,d} gives {c,d}.
    if (known.insert(line).second) shown.push_back(line);
  }
  return shown;
}

std::vector<std::string> unseenLines(const Answer* previous,
                                     const Answer& answer,
                                     const std::vector<Sighting>& sightings) {
  if (answer.form != AnswerForm::kHeadlines) {
    return previous != nullptr ? changedLines(*previous, answer)
                               : answer.lines();
  }
  if (previous != nullptr && previous->form != answer.form) {
    return answer.lines();
  }
  std::vector<std::string> shown;
  std::set<std::string> known;
  const std::vector<std::string> lines = answer.lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // sightings needs an entry for each line, matched by index; a headline shows only when marked
    // new, and once.
    if (sightings[i].isNew && known.insert(lines[i]).second) {
      shown.push_back(lines[i]);
    }
  }
  return shown;
}

std::vector<std::string> shownLines(const Answer* previous,
                                    const Answer& answer, bool remembered,
                                    const std::vector<Sighting>& sightings) {
  if (remembered) return unseenLines(previous, answer, sightings);
  return previous != nullptr ? changedLines(*previous, answer) : answer.lines();
}

ExitStatus pageStatus(PageFile::Outcome file, const Answer* answer,
                      ExitStatus last) {
  switch (file) {
    // kOk, so an interrupt adds nothing to the round's worse-of status.
    case PageFile::Outcome::kInterrupted: return ExitStatus::kOk;
    case PageFile::Outcome::kFailed: return ExitStatus::kDownloadFailed;
    case PageFile::Outcome::kNotSaved: return ExitStatus::kSaveFailed;
    case PageFile::Outcome::kNotModified: return last;
    case PageFile::Outcome::kReady: break;
  }
  return answer != nullptr ? statusOf(answer->form) : ExitStatus::kPluginFailed;
}

RunEnd pageEnd(PageFile::Outcome file, const Answer* answer,
               bool outputFailed) {
  if (file == PageFile::Outcome::kInterrupted) return RunEnd::kInterrupted;
  // Checked before outputFailed, so a broken protocol ends as kPluginFailed even when printing
  // failed too.
  if (file == PageFile::Outcome::kReady && answer == nullptr) {
    return RunEnd::kPluginFailed;
  }
  return outputFailed ? RunEnd::kOutputFailed : RunEnd::kDone;
}

}  // namespace vantoki
