#include "host/system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

void pause50Milliseconds() {
  timespec pause = {0, 50 * 1000 * 1000};
  // An interrupt (EINTR) only ends the pause early: the caller tries again
  // and asks stop.
  nanosleep(&pause, nullptr);
}

}  // namespace

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (!held()) return;
  // Closing the only descriptor of the open file releases its flock.
  close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

LockResult FileLock::acquire(const std::string& path, double waitSeconds,
                             bool (*stop)(), std::string* error) {
  release();
  // O_NOFOLLOW: a link planted at the lock's name is refused rather than
  // followed to create a file elsewhere.
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return LockResult::kFailed;
  }
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(waitSeconds > 0 ? waitSeconds : 0));
  for (;;) {
    if (stop != nullptr && stop()) {
      close(fd);
      *error = "interrupted while waiting for the lock on " + path;
      return LockResult::kInterrupted;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int failure = errno;
    if (failure != EWOULDBLOCK && failure != EINTR) {
      close(fd);
      *error = "cannot lock " + path + ": " + std::strerror(failure);
      return LockResult::kFailed;
    }
    if (Clock::now() >= deadline) {
      close(fd);
      *error = path + " is locked by another run";
      return LockResult::kBusy;
    }
    pause50Milliseconds();
  }
  handle_ = fd;
  return LockResult::kLocked;
}

}  // namespace vantoki
