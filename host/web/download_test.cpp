#include "host/web/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

bool pause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

// Threads that ask for one URL at once take turns a second apart; another
// URL does not wait for them.
TEST(RequestPacer, ThreadsTakeTurnsForOneUrl) {
  RequestPacer pacer(pause);
  const Clock::time_point start = Clock::now();
  std::mutex mutex;
  std::vector<double> turns;  // of the threads whose turn came
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // The test framework's checks stay on the test's own thread: a cross
    // build's framework is built without threads.
    threads.emplace_back([&] {
      if (!pacer.waitTurn("http://news.example.jp/")) return;
      const double at =
          std::chrono::duration<double>(Clock::now() - start).count();
      std::lock_guard<std::mutex> lock(mutex);
      turns.push_back(at);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(3u, turns.size());
  std::sort(turns.begin(), turns.end());
  EXPECT_GE(turns[1] - turns[0], kLeastRequestGapSeconds - 0.01);
  EXPECT_GE(turns[2] - turns[1], kLeastRequestGapSeconds - 0.01);
  const Clock::time_point other = Clock::now();
  EXPECT_TRUE(pacer.waitTurn("http://other.example.jp/"));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - other).count(), 0.5);
}

}  // namespace
}  // namespace vantoki
