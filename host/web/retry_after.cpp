/*
 * Turns a 429 or 503 response's Retry-After, either seconds or an HTTP date, into the time before
 * which the page is not asked for again, held to kMostRestSeconds.
 */
#include "host/web/retry_after.h"

#include "host/web/validators.h"

namespace vantoki {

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
    // Leading zeros go first, so "0120" gives 120; more than nine digits already exceed the bound,
    // so stoll never sees them.
    until = now + (number.size() > 9 ? kMostRestSeconds : std::stoll(number));
  } else {
    until = httpDateSeconds(retryAfter, now);
  }
  if (!until || *until <= now) return std::nullopt;
  return restWithinBound(*until, now);
}

}  // namespace vantoki
