#include "host/web/validators.h"

#include <algorithm>
#include <cstring>

#include "host/utc_time.h"

namespace vantoki {
namespace {

constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu",
                                 "Fri", "Sat", "Sun"};
constexpr const char* kLongDays[] = {"Monday",   "Tuesday", "Wednesday",
                                     "Thursday", "Friday",  "Saturday",
                                     "Sunday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The index of the three-letter name that text holds at `at` (at most its
// size), or -1.
template <std::size_t N>
int nameIndex(const std::string& text, std::size_t at,
              const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text.compare(at, 3, names[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The number of `digits` decimal digits at `at` (within text), or -1 when
// they are not all digits.
int number(const std::string& text, std::size_t at, int digits) {
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// What an HTTP date's text says; -1 where it said nothing readable.
struct DateFields {
  std::int64_t year = -1;
  int month = -1;  // 1 to 12
  int day = -1;
  int hour = -1;
  int minute = -1;
  int second = -1;
};

// Reads "HH:MM:SS" at `at` (8 bytes within text) into *date.
bool timeOfDay(const std::string& text, std::size_t at, DateFields* date) {
  if (text[at + 2] != ':' || text[at + 5] != ':') return false;
  date->hour = number(text, at, 2);
  date->minute = number(text, at + 3, 2);
  date->second = number(text, at + 6, 2);
  return true;
}

// Whether the fields are a day that its month has in its year, at a time
// of day (a leap second allowed).
bool isRealDate(const DateFields& date) {
  return date.year >= 0 && date.month >= 1 && date.day >= 1 &&
         date.day <= daysInMonth(date.year, date.month) && date.hour >= 0 &&
         date.hour <= 23 && date.minute >= 0 && date.minute <= 59 &&
         date.second >= 0 && date.second <= 60;
}

// IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
bool fixdate(const std::string& text, DateFields* date) {
  if (text.size() != 29 || nameIndex(text, 0, kDays) < 0 ||
      text.compare(3, 2, ", ") != 0 || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text.compare(25, 4, " GMT") != 0 ||
      !timeOfDay(text, 17, date)) {
    return false;
  }
  date->day = number(text, 5, 2);
  date->month = nameIndex(text, 8, kMonths) + 1;
  date->year = number(text, 12, 4);
  return isRealDate(*date);
}

// The year that two digits stand for at nowYear: the one of the hundred
// years that end 50 years after nowYear.
std::int64_t yearOfTwoDigits(int digits, std::int64_t nowYear) {
  std::int64_t year = nowYear - nowYear % 100 + digits;
  if (year > nowYear + 50) year -= 100;
  if (year <= nowYear - 50) year += 100;
  return year;
}

// The obsolete RFC 850 form: "Sunday, 06-Nov-94 08:49:37 GMT", its year
// taken at nowYear.
bool rfc850Date(const std::string& text, std::int64_t nowYear,
                DateFields* date) {
  std::size_t at = 0;  // where "06-Nov-94" starts
  for (const char* name : kLongDays) {
    const std::size_t size = std::strlen(name);
    if (text.compare(0, size, name) == 0) at = size + 2;
  }
  if (at == 0 || text.size() != at + 22 || text.compare(at - 2, 2, ", ") != 0 ||
      text[at + 2] != '-' || text[at + 6] != '-' || text[at + 9] != ' ' ||
      text.compare(at + 18, 4, " GMT") != 0 ||
      !timeOfDay(text, at + 10, date)) {
    return false;
  }
  const int year = number(text, at + 7, 2);
  date->day = number(text, at, 2);
  date->month = nameIndex(text, at + 3, kMonths) + 1;
  date->year = year < 0 ? -1 : yearOfTwoDigits(year, nowYear);
  return isRealDate(*date);
}

// C's asctime form: "Sun Nov  6 08:49:37 1994" (a day below 10 after a
// blank or a 0).
bool asctimeDate(const std::string& text, DateFields* date) {
  if (text.size() != 24 || nameIndex(text, 0, kDays) < 0 || text[3] != ' ' ||
      text[7] != ' ' || text[10] != ' ' || text[19] != ' ' ||
      !timeOfDay(text, 11, date)) {
    return false;
  }
  date->month = nameIndex(text, 4, kMonths) + 1;
  date->day = text[8] == ' ' ? number(text, 9, 1) : number(text, 8, 2);
  date->year = number(text, 20, 4);
  return isRealDate(*date);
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
  DateFields date;
  return fixdate(text, &date);
}

std::optional<std::int64_t> httpDateSeconds(const std::string& text,
                                            std::int64_t now) {
  DateFields date;
  const std::int64_t nowYear =
      std::min<std::int64_t>(std::max<std::int64_t>(utcYearOf(now), 0), 9999);
  if (!fixdate(text, &date) && !asctimeDate(text, &date) &&
      !rfc850Date(text, nowYear, &date)) {
    return std::nullopt;
  }
  return daysFromCivil(date.year, date.month, date.day) * 86400 +
         date.hour * 3600 + date.minute * 60 + std::min(date.second, 59);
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
