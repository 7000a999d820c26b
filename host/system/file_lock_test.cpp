/*
 * Checks FileLock between objects of one process, across threads and across processes: waits that
 * end busy, locked or interrupted, a path that cannot be opened, and a lock that is freed by
 * release, by destruction and by the end of its process.
 */
#include "host/system/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/death_test_folder.h"
#include "testing/other_run.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(FileLock, ASecondHolderWaitsItsTimeThenHearsBusy) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/state.json.lock";
  FileLock first;
  FileLock second;
  std::string error;
  ASSERT_EQ(LockResult::kLocked, first.acquire(path, 0, nullptr, &error));
  EXPECT_TRUE(first.held());
  const Clock::time_point start = Clock::now();
  // kBusy comes only once the clock reaches the deadline, so at least 0.4 s has passed; the 50 ms
  // sleeps add up to about eight attempts.
  EXPECT_EQ(LockResult::kBusy, second.acquire(path, 0.4, nullptr, &error));
  EXPECT_GE(secondsSince(start), 0.4);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(path + " is locked by another run", error);
  first.release();
  EXPECT_FALSE(first.held());
  {
    FileLock scoped;
    EXPECT_EQ(LockResult::kLocked, scoped.acquire(path, 0, nullptr, &error));
    // With a wait of 0, second makes one attempt and hears kBusy while scoped holds the file.
    EXPECT_EQ(LockResult::kBusy, second.acquire(path, 0, nullptr, &error));
  }
  // Destroying the holder released the lock.
  EXPECT_EQ(LockResult::kLocked, second.acquire(path, 0, nullptr, &error));
}

TEST(FileLock, AWaiterGetsTheLockAsSoonAsTheHolderLetsGo) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/lock";
  FileLock holder;
  std::string error;
  ASSERT_EQ(LockResult::kLocked, holder.acquire(path, 0, nullptr, &error));
  std::thread letGo([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.release();
  });
  FileLock waiter;
  const Clock::time_point start = Clock::now();
  // The release comes after about 300 ms. The bound of 0.25 s leaves slack for the clock, and the
  // bound of 5 s shows the waiter stopped polling once the lock came, far short of its 10 s.
  EXPECT_EQ(LockResult::kLocked, waiter.acquire(path, 10, nullptr, &error))
      << error;
  const double waited = secondsSince(start);
  letGo.join();
  EXPECT_GE(waited, 0.25);
  EXPECT_LT(waited, 5.0);
}

bool alwaysStop() { return true; }

TEST(FileLock, StopEndsTheWaitAndAFileThatCannotBeMadeFails) {
  testing::TempDirectory dir;
  const std::string path = dir.path() + "/lock";
  FileLock holder;
  FileLock waiter;
  std::string error;
  ASSERT_EQ(LockResult::kLocked, holder.acquire(path, 0, nullptr, &error));
  const Clock::time_point start = Clock::now();
  // stop is asked before the first attempt, so the 30 s wait ends at once.
  EXPECT_EQ(LockResult::kInterrupted,
            waiter.acquire(path, 30, alwaysStop, &error));
  EXPECT_LT(secondsSince(start), 5.0);
  const std::string nowhere = dir.path() + "/missing/lock";
  // acquire makes no folders, so opening a file in a missing folder fails, and the error begins
  // with the open phrase.
  EXPECT_EQ(LockResult::kFailed, waiter.acquire(nowhere, 0, nullptr, &error));
  EXPECT_EQ(0u, error.find("cannot open the lock file " + nowhere)) << error;
  EXPECT_FALSE(waiter.held());
}

// Another process: it waits for the lock that this one holds, then ends
// with 75 and the message when it stays busy, 0 when it got the lock.
[[noreturn]] void lockFromAnotherProcess(const std::string& path,
                                         double waitSeconds) {
  FileLock lock;
  std::string error;
  const LockResult result = lock.acquire(path, waitSeconds, nullptr, &error);
  testing::endOtherRun(result == LockResult::kBusy ? testing::OtherRun::kBusy
                       : result == LockResult::kLocked
                           ? testing::OtherRun::kGotIt
                           : testing::OtherRun::kFailed,
                       error);
}

TEST(FileLockDeathTest, TwoProcessesTakeTurns) {
  testing::DeathTestFolder dir;
  const std::string path = dir.path() + "/state.json.lock";
  FileLock holder;
  std::string error;
  LockResult held = LockResult::kFailed;
  if (!dir.rerun()) held = holder.acquire(path, 0, nullptr, &error);
  const Clock::time_point start = Clock::now();
  // The other process waits 0.5 s on the lock that this one holds, then ends with 75 and the busy
  // message.
  EXPECT_EXIT(lockFromAnotherProcess(path, 0.5), ::testing::ExitedWithCode(75),
              "is locked by another run");
  EXPECT_GE(secondsSince(start), 0.5) << "the other process waited";
  EXPECT_EQ(LockResult::kLocked, held);
  holder.release();
  // Once the lock is released, the other process gets it and ends with 0.
  EXPECT_EXIT(lockFromAnotherProcess(path, 0.5), ::testing::ExitedWithCode(0),
              "");
  // A process that dies holding the lock leaves it free.
  EXPECT_EXIT(
      {
        FileLock dying;
        std::string ignored;
        if (dying.acquire(path, 0, nullptr, &ignored) == LockResult::kLocked) {
          // std::_Exit skips the destructor, so only the end of the process frees the lock, and
          // the acquire below shows it did.
          std::_Exit(9);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(LockResult::kLocked, holder.acquire(path, 0, nullptr, &error));
}

}  // namespace
}  // namespace vantoki
