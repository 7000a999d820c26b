#include "host/system/file_lock.h"

#include <chrono>

#include "host/system/windows_error.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

// Tries once for an exclusive lock on the file's first byte. Answers
// ERROR_SUCCESS, ERROR_LOCK_VIOLATION while another handle holds it, or
// the failure.
DWORD tryLock(HANDLE file) {
  OVERLAPPED at = {};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 1, 0, &at)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

}  // namespace

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (!held()) return;
  // Closing the handle releases its locks.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

LockResult FileLock::acquire(const std::string& path, double waitSeconds,
                             bool (*stop)(), std::string* error) {
  release();
  // Shared for everything: the lock, not the way the file is opened, keeps
  // other runs out, and nothing stops the file from being removed.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open the lock file " + path + ": " +
             windowsErrorText(GetLastError());
    return LockResult::kFailed;
  }
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(waitSeconds > 0 ? waitSeconds : 0));
  for (;;) {
    if (stop != nullptr && stop()) {
      CloseHandle(file);
      *error = "interrupted while waiting for the lock on " + path;
      return LockResult::kInterrupted;
    }
    const DWORD failure = tryLock(file);
    if (failure == ERROR_SUCCESS) break;
    if (failure != ERROR_LOCK_VIOLATION && failure != ERROR_IO_PENDING) {
      CloseHandle(file);
      *error = "cannot lock " + path + ": " + windowsErrorText(failure);
      return LockResult::kFailed;
    }
    if (Clock::now() >= deadline) {
      CloseHandle(file);
      *error = path + " is locked by another run";
      return LockResult::kBusy;
    }
    Sleep(50);
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return LockResult::kLocked;
}

}  // namespace vantoki
