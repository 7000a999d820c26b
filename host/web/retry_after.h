// Retry-After: a server's word that a page is not to be asked for again
// before a time, in a 429 (too many requests) or 503 (unavailable)
// response, as seconds to wait or as an HTTP date (in any of its forms,
// host/web/validators.h). The host honours it up to kMostRestSeconds,
// across rounds and, with a state, across runs: a rest is held to that
// bound when it is asked for and again when a state is read back, so that
// one asked for while the clock ran ahead never outlasts it. Times are UTC
// seconds since 1970-01-01T00:00:00Z.
#ifndef VANTOKI_HOST_WEB_RETRY_AFTER_H_
#define VANTOKI_HOST_WEB_RETRY_AFTER_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace vantoki {

// The longest rest a server can ask for: a server that asks for more (or
// whose clock is wrong) is asked again after this.
constexpr std::int64_t kMostRestSeconds = 6 * 60 * 60;

// The end of a rest until `until`, as the host keeps it at now: at most
// kMostRestSeconds after now.
inline std::int64_t restWithinBound(std::int64_t until, std::int64_t now) {
  return std::min(until, now + kMostRestSeconds);
}

// The time before which a response of that status with that Retry-After
// value (as sent, without blanks around it) asks not to be asked again,
// at most kMostRestSeconds after now. None for another status, for a value
// that is neither a number of seconds nor an HTTP date, and for a time
// that is not after now.
std::optional<std::int64_t> restingUntil(long status,
                                         const std::string& retryAfter,
                                         std::int64_t now);

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_RETRY_AFTER_H_
