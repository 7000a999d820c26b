#include "host/system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantoki {

bool FileLock::openFile(const std::string& path, intptr_t* handle,
                        std::string* why) {
  // O_NOFOLLOW: a link planted at the lock's name is refused rather than
  // followed to create a file elsewhere.
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  *handle = fd;
  return true;
}

FileLock::Attempt FileLock::tryLock(intptr_t handle, std::string* why) {
  if (flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) {
    return Attempt::kLocked;
  }
  const int failure = errno;
  // A signal that cut the call short is no failure: the caller tries again.
  if (failure == EWOULDBLOCK || failure == EINTR) return Attempt::kBusy;
  *why = std::strerror(failure);
  return Attempt::kFailed;
}

// Closing the only descriptor of the open file releases its flock.
void FileLock::closeFile(intptr_t handle) { close(static_cast<int>(handle)); }

}  // namespace vantoki
