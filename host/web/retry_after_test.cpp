#include "host/web/retry_after.h"

#include <gtest/gtest.h>

namespace vantoki {
namespace {

// 2026-12-15T10:00:00Z.
constexpr std::int64_t kNow = 1797328800;

TEST(RetryAfter, TheTimeTheServerAsksFor) {
  struct Case {
    long status;
    const char* retryAfter;
    std::int64_t rest;  // seconds after kNow; -1: none
  };
  const Case cases[] = {
      {429, "120", 120},
      {503, "0120", 120},
      {503, "1", 1},
      {429, "Tue, 15 Dec 2026 10:30:00 GMT", 1800},
      {503, "Tue, 15 Dec 2026 11:00:01 GMT", 3601},
      // The two older forms of an HTTP date, which a recipient takes too.
      {429, "Tuesday, 15-Dec-26 10:30:00 GMT", 1800},
      {503, "Tue Dec 15 10:30:00 2026", 1800},
      {429, "Tue Dec 15 11:00:01 2026", 3601},
      // At most six hours, however far the server asks.
      {429, "21600", 21600},
      {429, "21601", kMostRestSeconds},
      {429, "99999999999999999999999", kMostRestSeconds},
      {503, "Fri, 01 Jan 2100 00:00:00 GMT", kMostRestSeconds},
      {429, "Fri Jan  1 00:00:00 2100", kMostRestSeconds},
      {429, "Thursday, 15-Dec-50 10:00:00 GMT", kMostRestSeconds},
      // Nothing to wait for.
      {429, "0", -1},
      {429, "Tue, 15 Dec 2026 10:00:00 GMT", -1},
      {503, "Mon, 14 Dec 2026 10:00:00 GMT", -1},
      {503, "Mon Dec 14 10:00:00 2026", -1},
      // Two digits more than 50 years ahead are the century before.
      {429, "Sunday, 15-Dec-77 10:00:00 GMT", -1},
      // Not a number of seconds, nor an HTTP date.
      {429, "", -1},
      {429, "-5", -1},
      {429, "+5", -1},
      {429, "1.5", -1},
      {429, "5 5", -1},
      {429, "soon", -1},
      {429, "Tue, 31 Feb 2026 10:30:00 GMT", -1},
      {429, "Tuesday, 15-Dec-26 10:30:00 UTC", -1},
      {429, "Tue Dec 15 10:30:00 2026 GMT", -1},
      // Only a 429 or a 503 asks to rest.
      {500, "120", -1},
      {200, "120", -1},
      {301, "120", -1},
  };
  for (const Case& c : cases) {
    const std::optional<std::int64_t> until =
        restingUntil(c.status, c.retryAfter, kNow);
    if (c.rest < 0) {
      EXPECT_FALSE(until) << c.status << " " << c.retryAfter;
    } else {
      ASSERT_TRUE(until) << c.status << " " << c.retryAfter;
      EXPECT_EQ(c.rest, *until - kNow) << c.status << " " << c.retryAfter;
    }
  }
}

}  // namespace
}  // namespace vantoki
