#include "host/utc_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vantoki {
namespace {

TEST(UtcTime, WritesAndReadsBackASecond) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1797328800, "2026-12-15T10:00:00Z"},
      {1835481599, "2028-02-29T23:59:59Z"},  // a leap day
      {951868800, "2000-03-01T00:00:00Z"},   // after a leap day of 400 years
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, utcTextOf(c.seconds)) << c.seconds;
    std::int64_t back = -1;
    EXPECT_TRUE(utcSecondsOf(c.text, &back)) << c.text;
    EXPECT_EQ(c.seconds, back) << c.text;
  }
  EXPECT_EQ("", utcTextOf(-1));
  EXPECT_EQ("", utcTextOf(253402300800));
}

TEST(UtcTime, RefusesTimesNoCalendarHas) {
  for (const char* text :
       {"2026-02-29T00:00:00Z", "2026-02-31T00:00:00Z", "2026-04-31T00:00:00Z",
        "2026-13-01T00:00:00Z", "2026-12-15T24:00:00Z", "2026-12-15T10:60:00Z",
        "1969-12-31T23:59:59Z", "2026-12-15 10:00:00Z",
        "2026-12-15T10:00:00"}) {
    std::int64_t seconds = 0;
    EXPECT_FALSE(utcSecondsOf(text, &seconds)) << text;
  }
  std::int64_t seconds = 0;
  EXPECT_TRUE(utcSecondsOf("2000-02-29T00:00:00Z", &seconds));
  EXPECT_EQ(29, daysInMonth(2000, 2));
  EXPECT_EQ(28, daysInMonth(1900, 2));
}

}  // namespace
}  // namespace vantoki
