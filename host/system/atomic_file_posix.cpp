#include "host/system/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/system/host_platform.h"

namespace vantoki {
namespace {

BeforeRenameHook beforeRename = nullptr;

// "cannot write PATH (STEP): the system's words", from errno as the failed
// call left it.
std::string failure(const std::string& path, const char* step, int error) {
  return "cannot write " + path + " (" + step + "): " + std::strerror(error);
}

// Creates a new file beside path, for writing, under a name that no file
// has: O_EXCL also refuses a link of that name. Answers the descriptor and
// its path in *name, or -1 with errno set.
int createBeside(const std::string& path, mode_t mode, std::string* name) {
  const std::string stem = path + ".new-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = stem + std::to_string(attempt);
    const int fd =
        open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// Writes every byte, carrying on after short writes and interrupts.
bool writeAll(int fd, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes bytes to the open new file, sets its permission bits when keep,
// flushes and closes it. Answers the failed step, or null; errno tells the
// failure. The descriptor is closed either way.
const char* fill(int fd, const std::string& bytes, const struct stat* keep) {
  const char* step = nullptr;
  if (keep != nullptr && fchmod(fd, keep->st_mode & 07777) != 0) {
    step = "setting its permissions";
  } else if (!writeAll(fd, bytes)) {
    step = "writing";
  } else if (fsync(fd) != 0) {
    step = "flushing to the disk";
  }
  const int error = errno;
  if (close(fd) != 0 && step == nullptr) return "closing";
  errno = error;
  return step;
}

// Flushes the folder that holds path, so that a rename in it is on the
// disk. Some file systems refuse to flush a folder: that is no failure.
void flushFolder(const std::string& path) {
  const int fd =
      open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void setBeforeRenameHookForTesting(BeforeRenameHook hook) {
  beforeRename = hook;
}

bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error) {
  struct stat old;
  const bool keep = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : 0644;
  std::string name;
  const int fd = createBeside(path, mode, &name);
  if (fd < 0) {
    *error = failure(path, "creating a new file beside it", errno);
    return false;
  }
  const char* step = fill(fd, bytes, keep ? &old : nullptr);
  if (step != nullptr) {
    *error = failure(path, step, errno);
    unlink(name.c_str());
    return false;
  }
  if (beforeRename != nullptr) beforeRename(name);
  if (rename(name.c_str(), path.c_str()) != 0) {
    *error = failure(path, "renaming the new file over it", errno);
    unlink(name.c_str());
    return false;
  }
  flushFolder(path);
  return true;
}

StoredFileOpen openStoredFile(const std::string& path, std::uint64_t mostBytes,
                              std::FILE** file, std::uint64_t* size,
                              std::string* error) {
  *file = nullptr;
  // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return StoredFileOpen::kMissing;
    *error = std::strerror(errno);
    return StoredFileOpen::kFailed;
  }
  struct stat facts;
  StoredFileOpen result = StoredFileOpen::kOpened;
  if (fstat(fd, &facts) != 0) {
    *error = std::strerror(errno);
    result = StoredFileOpen::kFailed;
  } else if (!S_ISREG(facts.st_mode)) {
    result = StoredFileOpen::kNotRegular;
  } else if (static_cast<std::uint64_t>(facts.st_size) > mostBytes) {
    result = StoredFileOpen::kTooLarge;
  } else if ((*file = fdopen(fd, "rb")) == nullptr) {
    *error = std::strerror(errno);
    result = StoredFileOpen::kFailed;
  }
  if (*file == nullptr) {
    close(fd);
    return result;
  }
  *size = static_cast<std::uint64_t>(facts.st_size);
  return StoredFileOpen::kOpened;
}

}  // namespace vantoki
