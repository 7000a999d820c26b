// What the state's tests share: the days their states are written on, the
// time of the runs that read them back, and a round's look at a page.
#ifndef VANTOKI_HOST_FOLLOW_STATE_TEST_SUPPORT_H_
#define VANTOKI_HOST_FOLLOW_STATE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/follow/state_file.h"
#include "host/utc_time.h"

namespace vantoki {

constexpr char kMonday[] = "2026-12-14T06:00:00Z";
constexpr char kTuesday[] = "2026-12-15T06:00:00Z";
constexpr char kWednesday[] = "2026-12-16T06:00:00Z";
// The time of the runs that open the states here, after every time they
// write: 2026-12-17T06:00:00Z.
constexpr std::int64_t kRunTime = 1797487200;

// Which of the sightings are new, as "nn.": n new, . seen.
inline std::string news(const std::vector<Sighting>& sightings) {
  std::string marks;
  for (const Sighting& s : sightings) marks += s.isNew ? 'n' : '.';
  return marks;
}

// A round's look at the page's headlines at now, on its record in state.
inline std::vector<Sighting> see(StateFile* state, const std::string& page,
                                 const std::vector<std::string>& headlines,
                                 const std::string& now) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(utcSecondsOf(now, &seconds)) << now;
  return state->page(page)->see(
      std::vector<std::string_view>(headlines.begin(), headlines.end()),
      seconds);
}

// Opens state at path as a run at kRunTime does, without waiting for the
// lock.
inline StateError openIn(StateFile* state, const std::string& path,
                         std::string* message) {
  return state->open(path, 0, nullptr, kRunTime, message);
}

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_TEST_SUPPORT_H_
