// Test helper: the texts that pages and answers are built from, as strings.
#ifndef VANTOKI_TESTING_PAGE_TEXT_H_
#define VANTOKI_TESTING_PAGE_TEXT_H_

#include <string>

#include "headline/markers.h"
#include "plugin/answer_texts.h"

namespace vantoki {
namespace testing {

inline const std::string kNews = newsStartMarker;
inline const std::string kStart = headerStartMarker;
inline const std::string kEnd = headerEndMarker;
inline const std::string kNotFound = notFoundMessage;
inline const std::string kParseFailed = parseFailedMessage;
inline const std::string kBullet = headlineBullet;

// One line of an answer: "■", the headline, CR LF.
inline std::string line(const std::string& headline) {
  return headlineBullet + headline + lineEnd;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_PAGE_TEXT_H_
