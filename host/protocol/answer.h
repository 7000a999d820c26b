// host/protocol/: the host's side of the plug-in protocol (the library,
// blocks, the calls, answers).
//
// What the plug-in answered for one page: which of its three kinds, and its
// lines.
#ifndef VANTOKI_HOST_PROTOCOL_ANSWER_H_
#define VANTOKI_HOST_PROTOCOL_ANSWER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/exit_status.h"

namespace vantoki {

enum class AnswerForm {
  kHeadlines,    // one line per headline
  kNotFound,     // the not-found message: the page file did not open
  kParseFailed,  // the parse-failure message: the page gave no headline
};

// The bytes are held once: the lines are cut from them when asked for.
struct Answer {
  AnswerForm form = AnswerForm::kHeadlines;
  std::string bytes;  // exactly as answered (Shift_JIS)

  // The lines, each without its CR LF: the bytes split at CR LF (a last
  // line without one is a line too).
  std::vector<std::string> lines() const;
  // As many as lines() answers, without making them.
  std::size_t lineCount() const;
};

// Reads count answer bytes: tells the messages from headlines.
Answer readAnswer(const char* bytes, std::size_t count);
Answer readAnswer(std::string bytes);

// The page status that an answer of this kind gives.
ExitStatus statusOf(AnswerForm kind);

// The text of one of the answer's lines: a headline without its bullet, a
// message's line as it is.
std::string lineText(AnswerForm kind, const std::string& line);

// The headline bytes of an answer's lines (without the bullet), or none
// for a message.
std::vector<std::string> headlinesOf(const Answer& answer);

// The same headlines as views into answer.bytes, made without copying
// them: valid while the answer lives unchanged.
std::vector<std::string_view> headlineViews(const Answer& answer);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PROTOCOL_ANSWER_H_
