#include "host/system/utc_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace vantoki {
namespace {

// Seconds since 1970 of a civil date and time in UTC (the proleptic
// Gregorian calendar), computed here by hand rather than by the clock's
// own library.
long long secondsSince1970(int year, int month, int day, int hour, int minute,
                           int second) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long long days = era * 146097LL + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

TEST(UtcNow, IsRfc3339InUtcAndTellsTheTime) {
  const std::time_t before = std::time(nullptr);
  const std::string now = utcNow();
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(20u, now.size()) << now;
  const char* shape = "dddd-dd-ddTdd:dd:ddZ";
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (shape[i] == 'd') {
      EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
    } else {
      EXPECT_EQ(shape[i], now[i]) << now;
    }
  }
  auto field = [&now](std::size_t at, std::size_t length) {
    return std::atoi(now.substr(at, length).c_str());
  };
  const long long seconds =
      secondsSince1970(field(0, 4), field(5, 2), field(8, 2), field(11, 2),
                       field(14, 2), field(17, 2));
  EXPECT_GE(seconds, static_cast<long long>(before)) << now;
  EXPECT_LE(seconds, static_cast<long long>(after)) << now;
}

TEST(UtcNow, TheHandComputationIsRight) {
  EXPECT_EQ(0, secondsSince1970(1970, 1, 1, 0, 0, 0));
  EXPECT_EQ(951782400, secondsSince1970(2000, 2, 29, 0, 0, 0));
  EXPECT_EQ(1797306280, secondsSince1970(2026, 12, 15, 3, 44, 40));
}

}  // namespace
}  // namespace vantoki
