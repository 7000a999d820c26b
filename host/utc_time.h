// Times as the host writes them in its records ("2026-12-15T03:44:40Z",
// UTC) and as seconds since 1970, and the Gregorian calendar they need:
// one home for the state file, the rounds' rests and the HTTP dates.
#ifndef VANTOKI_HOST_UTC_TIME_H_
#define VANTOKI_HOST_UTC_TIME_H_

#include <cstdint>
#include <string>

namespace vantoki {

// The days from 1970-01-01 to the date (year, month 1 to 12, day) of the
// proleptic Gregorian calendar, counted in eras of 400 years.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

// The number of days of month (1 to 12) in year.
int daysInMonth(std::int64_t year, int month);

// The seconds since 1970 of a time as utcNow writes it
// ("2026-12-15T03:44:40Z", each field in its range, the day one its month
// has); false for other text.
bool utcSecondsOf(const std::string& text, std::int64_t* seconds);

// Whether seconds since 1970 stand for a time that utcTextOf writes: from
// 1970 to the end of year 9999.
inline bool isUtcSeconds(std::int64_t seconds) {
  return seconds >= 0 && seconds <= 253402300799;
}

// The year (of the proleptic Gregorian calendar) of a time in seconds
// since 1970, before 1970 too.
std::int64_t utcYearOf(std::int64_t seconds);

// The time as utcNow writes it, of seconds since 1970 (0 to year 9999);
// empty outside that range.
std::string utcTextOf(std::int64_t seconds);

}  // namespace vantoki

#endif  // VANTOKI_HOST_UTC_TIME_H_
