#include "host/web/validators.h"

namespace vantoki {
namespace {

constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu",
                                 "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whether text at `at` holds one of the three-letter names.
template <std::size_t N>
bool isName(const std::string& text, std::size_t at,
            const char* const (&names)[N]) {
  for (const char* name : names) {
    if (text.compare(at, 3, name) == 0) return true;
  }
  return false;
}

// The number of `digits` decimal digits at `at`, or -1 when they are not
// all digits.
int number(const std::string& text, std::size_t at, int digits) {
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool isWellFormedEtag(const std::string& text) {
  if (text.size() > kMostEtagBytes) return false;
  const std::size_t open = text.compare(0, 2, "W/") == 0 ? 2 : 0;
  if (text.size() < open + 2 || text[open] != '"' || text.back() != '"') {
    return false;
  }
  for (std::size_t i = open + 1; i + 1 < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x21 || c > 0x7E || c == '"') return false;
  }
  return true;
}

bool isHttpDate(const std::string& text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text[7] != ' ' ||
      text[11] != ' ' || text[16] != ' ' || text[19] != ':' ||
      text[22] != ':' || text.compare(25, 4, " GMT") != 0) {
    return false;
  }
  const int day = number(text, 5, 2);
  const int year = number(text, 12, 4);
  const int hour = number(text, 17, 2);
  const int minute = number(text, 20, 2);
  const int second = number(text, 23, 2);
  return isName(text, 0, kDays) && isName(text, 8, kMonths) && day >= 1 &&
         day <= 31 && year >= 0 && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 60;
}

Validators validatorsOf(const std::string& url, const std::string& etag,
                        const std::string& lastModified) {
  Validators validators;
  validators.url = url;
  if (isWellFormedEtag(etag)) validators.etag = etag;
  if (isHttpDate(lastModified)) validators.lastModified = lastModified;
  return validators;
}

}  // namespace vantoki
