#include "host/web/retry_after.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/web/validators.h"

namespace vantoki {
namespace {

// The days from 1970-01-01 to the date (of the proleptic Gregorian
// calendar), counted in eras of 400 years.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int digits(const std::string& text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i)
    value = value * 10 + text[i] - '0';
  return value;
}

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An HTTP date (IMF-fixdate) as UTC seconds; none for a date that is not
// one, or that no calendar has (31 Feb).
std::optional<std::int64_t> httpDateSeconds(const std::string& text) {
  if (!isHttpDate(text)) return std::nullopt;
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* found = std::strstr(kMonths, text.substr(8, 3).c_str());
  if (found == nullptr || (found - kMonths) % 3 != 0) return std::nullopt;
  const int month = static_cast<int>(found - kMonths) / 3 + 1;
  const int year = digits(text, 12, 4);
  const int day = digits(text, 5, 2);
  if (day > daysInMonth(year, month)) return std::nullopt;
  return daysFromCivil(year, month, day) * 86400 + digits(text, 17, 2) * 3600 +
         digits(text, 20, 2) * 60 + std::min(digits(text, 23, 2), 59);
}

}  // namespace

std::optional<std::int64_t> restingUntil(long status,
                                         const std::string& retryAfter,
                                         std::int64_t now) {
  if (status != 429 && status != 503) return std::nullopt;
  std::optional<std::int64_t> until;
  if (!retryAfter.empty() &&
      retryAfter.find_first_not_of("0123456789") == std::string::npos) {
    // Any number of digits: more than the bound is the bound.
    const std::size_t first = retryAfter.find_first_not_of('0');
    const std::string number =
        first == std::string::npos ? "0" : retryAfter.substr(first);
    until =
        now + (number.size() > 9 ? kMostRestSeconds
                                 : std::min<std::int64_t>(std::stoll(number),
                                                          kMostRestSeconds));
  } else {
    until = httpDateSeconds(retryAfter);
  }
  if (!until || *until <= now) return std::nullopt;
  return std::min(*until, now + kMostRestSeconds);
}

std::string utcText(std::int64_t seconds) {
  // The civil date of a day count, the inverse of daysFromCivil.
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t inDay = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month =
      static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", year,
                month, day, static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60),
                static_cast<int>(inDay % 60));
  return text;
}

}  // namespace vantoki
