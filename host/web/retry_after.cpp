#include "host/web/retry_after.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/utc_time.h"
#include "host/web/validators.h"

namespace vantoki {
namespace {

int digits(const std::string& text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i)
    value = value * 10 + text[i] - '0';
  return value;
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

}  // namespace vantoki
