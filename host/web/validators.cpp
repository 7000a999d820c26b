#include "host/web/validators.h"

#include "host/utc_time.h"

namespace vantoki {
namespace {

constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu",
                                 "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The index of the three-letter name that text holds at `at`, or -1.
template <std::size_t N>
int nameIndex(const std::string& text, std::size_t at,
              const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text.compare(at, 3, names[i]) == 0) return static_cast<int>(i);
  }
  return -1;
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
  const int month = nameIndex(text, 8, kMonths);
  const int year = number(text, 12, 4);
  const int hour = number(text, 17, 2);
  const int minute = number(text, 20, 2);
  const int second = number(text, 23, 2);
  return nameIndex(text, 0, kDays) >= 0 && month >= 0 && year >= 0 &&
         day >= 1 && day <= daysInMonth(year, month + 1) && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
         second <= 60;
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
