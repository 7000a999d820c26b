/*
 * Classifies the plug-in's answer bytes into headlines or one of two messages, and cuts them into
 * lines on demand. lines, lineCount and headlineViews each split the same way at lineEnd, so their
 * counts agree. statusOf and lineText take the form that readAnswer set.
 */
#include "host/protocol/answer.h"

#include <cstring>

#include "plugin/answer_texts.h"

namespace vantoki {

Answer readAnswer(const char* bytes, std::size_t count) {
  return readAnswer(std::string(bytes, count));
}

Answer readAnswer(std::string bytes) {
  Answer answer;
  answer.bytes = std::move(bytes);
  if (answer.bytes == notFoundMessage) {
    answer.form = AnswerForm::kNotFound;
  } else if (answer.bytes.compare(0, std::strlen(parseFailedLead),
                                  parseFailedLead) == 0) {
    // Whatever the contact address of the plug-in's build.
    answer.form = AnswerForm::kParseFailed;
  }
  return answer;
}

std::vector<std::string> Answer::lines() const {
  std::vector<std::string> cut;
  cut.reserve(lineCount());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find(lineEnd, at);
    if (end == std::string::npos) end = bytes.size();
    cut.push_back(bytes.substr(at, end - at));
    // Stepping past lineEnd means a trailing CR LF gives no empty last line: "a\r\nb" gives two
    // lines and "a\r\n" gives one.
    at = end + std::strlen(lineEnd);
  }
  return cut;
}

std::size_t Answer::lineCount() const {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find(lineEnd, at);
    if (end == std::string::npos) end = bytes.size();
    ++count;
    at = end + std::strlen(lineEnd);
  }
  return count;
}

ExitStatus statusOf(AnswerForm kind) {
  switch (kind) {
    case AnswerForm::kHeadlines: return ExitStatus::kOk;
    case AnswerForm::kNotFound: return ExitStatus::kNotFound;
    case AnswerForm::kParseFailed: return ExitStatus::kParseFailed;
  }
  // Reached only for a value outside the three named forms.
  return ExitStatus::kPluginFailed;
}

std::string lineText(AnswerForm kind, const std::string& line) {
  const std::size_t bullet = std::strlen(headlineBullet);
  // A message's line is kept whole even if it happens to start with the bullet.
  if (kind == AnswerForm::kHeadlines &&
      line.compare(0, bullet, headlineBullet) == 0) {
    return line.substr(bullet);
  }
  return line;
}

std::vector<std::string> headlinesOf(const Answer& answer) {
  std::vector<std::string> headlines;
  for (const std::string_view headline : headlineViews(answer)) {
    headlines.emplace_back(headline);
  }
  return headlines;
}

std::vector<std::string_view> headlineViews(const Answer& answer) {
  std::vector<std::string_view> headlines;
  if (answer.form != AnswerForm::kHeadlines) return headlines;
  headlines.reserve(answer.lineCount());
  const std::string_view bytes(answer.bytes);
  const std::string_view bullet(headlineBullet);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find(lineEnd, at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    // A headline line without the bullet is kept as it stands, so the views line up one for one
    // with lines().
    if (line.substr(0, bullet.size()) == bullet)
      line.remove_prefix(bullet.size());
    headlines.push_back(line);
    at = end + std::strlen(lineEnd);
  }
  return headlines;
}

}  // namespace vantoki
