/*
 * Runs the wait of FileLock::acquire, the same on every system: the lock file is opened once, then
 * the system's tryLock is asked every 50 ms until the lock comes, stop answers true, the system
 * fails, or the deadline passes. The handle goes into handle_ only on kLocked; every other exit
 * closes it, so a failed acquire leaves the object holding nothing.
 */
#include "host/system/file_lock.h"

#include <chrono>
#include <thread>

namespace vantoki {

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (!held()) return;
  closeFile(handle_);
  handle_ = kNoHandle;
}

LockResult FileLock::acquire(const std::string& path, double waitSeconds,
                             bool (*stop)(), std::string* error) {
  using Clock = std::chrono::steady_clock;
  release();
  intptr_t handle = kNoHandle;
  std::string why;
  if (!openFile(path, &handle, &why)) {
    *error = "cannot open the lock file " + path + ": " + why;
    return LockResult::kFailed;
  }
  // A negative wait counts as 0. The deadline is checked only after an attempt, so a wait of 0
  // still tries once.
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(waitSeconds > 0 ? waitSeconds : 0));
  for (;;) {
    if (stop != nullptr && stop()) {
      closeFile(handle);
      *error = "interrupted while waiting for the lock on " + path;
      return LockResult::kInterrupted;
    }
    switch (tryLock(handle, &why)) {
      case Attempt::kLocked: handle_ = handle; return LockResult::kLocked;
      case Attempt::kFailed:
        closeFile(handle);
        *error = "cannot lock " + path + ": " + why;
        return LockResult::kFailed;
      case Attempt::kBusy: break;
    }
    if (Clock::now() >= deadline) {
      closeFile(handle);
      *error = path + " is locked by another run";
      return LockResult::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vantoki
