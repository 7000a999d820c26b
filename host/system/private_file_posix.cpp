#include "host/system/private_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/system/random_name.h"

namespace vantoki {
namespace {

// The temp folder: TMPDIR, else /tmp.
std::string tempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder == nullptr || folder[0] == '\0' ? "/tmp" : folder;
}

// Whether path still leads to the open file fd (links not followed).
bool stillNamed(int fd, const std::string& path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates a new file in folder, for the user alone, under a name of its
// own, and takes its lock: a sweep (removeOrphanedPrivateFiles) that took
// the file between the two leaves the lock taken or the name gone, and
// another name is tried. A file system without flock leaves the file
// unlocked, which a sweep there cannot lock either. Answers the descriptor
// with the path in *name, or -1 with errno set.
int createLocked(const std::string& folder, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) return -1;
    *name = folder + "/" + kPrivateFileStart + random;
    const int fd =
        open(name->c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 &&
                       (errno == EWOULDBLOCK || errno == EINTR);
    if (!taken && stillNamed(fd, *name)) return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Removes the file at path when it is this user's plain file (of one name)
// that no process holds: its lock can be taken, and path still leads to it
// then. The lock is held until the name is gone, as its owner holds it.
bool removeIfOrphaned(const std::string& path) {
  const int fd = open(
      path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat facts;
  const bool orphaned = fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) &&
                        facts.st_uid == geteuid() && facts.st_nlink == 1 &&
                        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        stillNamed(fd, path);
  const bool removed = orphaned && unlink(path.c_str()) == 0;
  close(fd);
  return removed;
}

}  // namespace

std::FILE* createPrivateFile(std::string* path, intptr_t* hold,
                             std::string* error) {
  const std::string folder = tempFolder();
  std::string name;
  const int fd = createLocked(folder, &name);
  if (fd < 0) {
    *error = "cannot create a temporary file in " + folder + ": " +
             std::strerror(errno);
    return nullptr;
  }
  // The hold: a descriptor of the same open file, which keeps its lock when
  // the stream's is closed.
  const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = held < 0 ? nullptr : fdopen(fd, "wb");
  if (file == nullptr) {
    *error =
        "cannot open the temporary file " + name + ": " + std::strerror(errno);
    unlink(name.c_str());
    close(fd);
    if (held >= 0) close(held);
    return nullptr;
  }
  *path = name;
  *hold = held;
  return file;
}

void removePrivateFile(const std::string& path, intptr_t hold) {
  // The name goes first: a name that stands is held until it is gone.
  unlink(path.c_str());
  if (hold != kNoHold) close(static_cast<int>(hold));
}

int removeOrphanedPrivateFiles() {
  const std::string start = tempFolder() + "/" + kPrivateFileStart;
  int removed = 0;
  forEachNameStartingWith(start, [&](const std::string& rest, bool plain) {
    if (plain && isRandomName(rest) && removeIfOrphaned(start + rest)) {
      ++removed;
    }
  });
  return removed;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace vantoki
