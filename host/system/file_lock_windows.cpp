#include "host/system/file_lock.h"

#include "host/system/windows_error.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {

bool FileLock::openFile(const std::string& path, intptr_t* handle,
                        std::string* why) {
  // Shared for everything: the lock, not the way the file is opened, keeps
  // other runs out, and nothing stops the file from being removed.
  HANDLE file =
      CreateFileW(wideText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *why = windowsErrorText(GetLastError());
    return false;
  }
  *handle = reinterpret_cast<intptr_t>(file);
  return true;
}

// An exclusive lock on the file's first byte.
FileLock::Attempt FileLock::tryLock(intptr_t handle, std::string* why) {
  OVERLAPPED at = {};
  if (LockFileEx(reinterpret_cast<HANDLE>(handle),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &at)) {
    return Attempt::kLocked;
  }
  const DWORD failure = GetLastError();
  if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) {
    return Attempt::kBusy;
  }
  *why = windowsErrorText(failure);
  return Attempt::kFailed;
}

// Closing the handle releases its locks.
void FileLock::closeFile(intptr_t handle) {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace vantoki
