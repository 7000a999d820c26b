#include "host/run/round_choices.h"

#include <set>

namespace vantoki {

std::vector<std::string> changedLines(const Answer& previous,
                                      const Answer& answer) {
  if (previous.kind != answer.kind) return answer.lines();
  std::vector<std::string> shown;
  if (answer.kind != AnswerKind::kHeadlines) return shown;
  const std::vector<std::string> before = previous.lines();
  std::set<std::string> known(before.begin(), before.end());
  for (const std::string& line : answer.lines()) {
    if (known.insert(line).second) shown.push_back(line);
  }
  return shown;
}

std::vector<std::string> unseenLines(const Answer* previous,
                                     const Answer& answer,
                                     const std::vector<Sighting>& sightings) {
  if (answer.kind != AnswerKind::kHeadlines) {
    return previous != nullptr ? changedLines(*previous, answer)
                               : answer.lines();
  }
  if (previous != nullptr && previous->kind != answer.kind) {
    return answer.lines();
  }
  std::vector<std::string> shown;
  std::set<std::string> known;
  const std::vector<std::string> lines = answer.lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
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

ExitStatus pageStatus(PageFile::Kind file, const Answer* answer,
                      ExitStatus last) {
  switch (file) {
    case PageFile::Kind::kInterrupted: return ExitStatus::kHeadlines;
    case PageFile::Kind::kFailed: return ExitStatus::kDownloadFailed;
    case PageFile::Kind::kNotSaved: return ExitStatus::kSaveFailed;
    case PageFile::Kind::kNotModified: return last;
    case PageFile::Kind::kReady: break;
  }
  return answer != nullptr ? statusOf(answer->kind) : ExitStatus::kPluginFailed;
}

RunEnd pageEnd(PageFile::Kind file, const Answer* answer, bool outputFailed) {
  if (file == PageFile::Kind::kInterrupted) return RunEnd::kInterrupted;
  if (file == PageFile::Kind::kReady && answer == nullptr) {
    return RunEnd::kPluginFailed;
  }
  return outputFailed ? RunEnd::kOutputFailed : RunEnd::kDone;
}

}  // namespace vantoki
