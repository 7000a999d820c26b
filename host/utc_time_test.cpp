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

TEST(UtcTime, TheYearOfASecond) {
  const std::int64_t yearZero = daysFromCivil(0, 1, 1) * 86400;
  struct Case {
    std::int64_t seconds;
    std::int64_t year;
  };
  const Case cases[] = {
      {0, 1970},          {-1, 1969},           {1797328800, 2026},
      {1830297599, 2027},  // 2027-12-31T23:59:59Z
      {1830297600, 2028}, {253402300799, 9999}, {253402300800, 10000},
      {yearZero, 0},      {yearZero - 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.year, utcYearOf(c.seconds)) << c.seconds;
  }
  // Every time a clock can give has a year: none overflows on the way.
  EXPECT_GT(utcYearOf(INT64_MAX), 292000000000);
  EXPECT_LT(utcYearOf(INT64_MIN), -292000000000);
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
