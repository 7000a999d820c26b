#include "host/web/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// Threads that ask for one URL at once take turns, and each request goes
// out at least a second after the last one went out, also when one goes
// out late (a slow connection, a thread that the machine runs late): the
// first thread to have its turn sends half a second after it. Another URL
// does not wait for them.
TEST(RequestPacer, ThreadsTakeTurnsForOneUrl) {
  RequestPacer pacer(pause);
  const std::string url = "http://news.example.jp/";
  const Clock::time_point start = Clock::now();
  std::mutex mutex;
  std::atomic<bool> first{true};
  std::vector<double> sent;  // when each thread's request went out
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // The test framework's checks stay on the test's own thread: a cross
    // build's framework is built without threads.
    threads.emplace_back([&] {
      if (!pacer.waitTurn(url)) return;
      if (first.exchange(false)) pause(0.5);
      const double at =
          std::chrono::duration<double>(Clock::now() - start).count();
      pacer.sent(url);
      std::lock_guard<std::mutex> lock(mutex);
      sent.push_back(at);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(3u, sent.size());
  std::sort(sent.begin(), sent.end());
  // Each time is taken before the pacer records it, and the next turn
  // comes after that: the gaps hold however busy the machine is.
  EXPECT_GE(sent[1] - sent[0], kLeastRequestGapSeconds) << sent[0];
  EXPECT_GE(sent[2] - sent[1], kLeastRequestGapSeconds);
  const Clock::time_point other = Clock::now();
  EXPECT_TRUE(pacer.waitTurn("http://other.example.jp/"));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - other).count(), 0.5);
}

}  // namespace
}  // namespace vantoki
