#include "host/system/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/system/file_paths.h"
#include "host/system/interrupts.h"
#include "host/system/paths.h"
#include "host/system/random_name.h"

namespace vantoki {
namespace {

BeforeRenameHook beforeRename = nullptr;

// "cannot write PATH (STEP): the system's words", from errno as the failed
// call left it.
std::string failure(const std::string& path, const char* step, int error) {
  return "cannot write " + path + " (" + step + "): " + std::strerror(error);
}

// Creates a new file beside path, for writing, under a name of its own,
// "PATH.new-" and a random part: O_EXCL refuses any name that is taken, a
// link included, and a name planted in advance is another try's. Answers
// the descriptor and its path in *name, or -1 with errno set.
int createBeside(const std::string& path, mode_t mode, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) return -1;
    *name = path + ".new-" + random;
    const int fd =
        open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// Writes every byte, carrying on after short writes and after a signal
// that asks for no end; an interrupt (interrupts.h) ends it with EINTR, so
// that a pipe or a FIFO whose reader stopped reading holds no run.
bool writeAll(int fd, const FilePieces& pieces) {
  for (const std::string_view piece : pieces) {
    const char* next = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
      if (interrupted()) {
        errno = EINTR;
        return false;
      }
      const ssize_t n = write(fd, next, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      next += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  return true;
}

// Writes the pieces to the open new file, sets its permission bits when keep,
// flushes and closes it. Answers the failed step, or null; errno tells the
// failure. The descriptor is closed either way.
const char* fill(int fd, const FilePieces& pieces, const struct stat* keep) {
  const char* step = nullptr;
  if (keep != nullptr && fchmod(fd, keep->st_mode & 07777) != 0) {
    step = "setting its permissions";
  } else if (!writeAll(fd, pieces)) {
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

// Writes the pieces straight into what stands at path (a device, a FIFO, a
// pipe): there is no file to replace, and a rename would take its place.
bool writeInto(const std::string& path, const FilePieces& pieces,
               std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = failure(path, "opening it", errno);
    return false;
  }
  const bool written = writeAll(fd, pieces);
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    *error = failure(path, written ? "closing" : "writing",
                     written ? errno : writeError);
    return false;
  }
  return true;
}

// Replaces the plain file target (or makes it), that path leads to.
bool replaceAt(const std::string& path, const std::string& target,
               const FilePieces& pieces, FileAccess access,
               std::string* error) {
  struct stat old;
  const bool keep = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : 0644;
  std::string name;
  const int fd = createBeside(target, mode, &name);
  if (fd < 0 && errno == ENOENT) {
    *error = "cannot write " + path + ": its folder " + directoryOf(target) +
             " does not exist";
    return false;
  }
  if (fd < 0) {
    *error = failure(path, "creating a new file beside it", errno);
    return false;
  }
  const char* step = fill(fd, pieces, keep ? &old : nullptr);
  if (step != nullptr) {
    *error = failure(path, step, errno);
    unlink(name.c_str());
    return false;
  }
  if (beforeRename != nullptr) beforeRename(name);
  if (rename(name.c_str(), target.c_str()) != 0) {
    *error = failure(path, "renaming the new file over it", errno);
    unlink(name.c_str());
    return false;
  }
  flushFolder(target);
  return true;
}

}  // namespace

void setBeforeRenameHookForTesting(BeforeRenameHook hook) {
  beforeRename = hook;
}

bool replaceFile(const std::string& path, const FilePieces& pieces,
                 FileAccess access, std::string* error) {
  const FileType kind = fileTypeAt(path);
  if (kind == FileType::kOther) return writeInto(path, pieces, error);
  std::string target;
  std::string why;
  if (!pathBehindLinks(path, &target, &why)) {
    *error = "cannot write " + path + " (following its links): " + why;
    return false;
  }
  // A link that names no file's path (/dev/stdout when standard output is
  // a file that has been removed) leads to no folder to rename in.
  if (kind == FileType::kRegular && !sameFile(path, target)) {
    return writeInto(path, pieces, error);
  }
  return replaceAt(path, target, pieces, access, error);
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
