#include "host/system/file_paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/system/host_platform.h"

namespace vantoki {
namespace {

// The links followed before a chain counts as a loop: the kernel's own
// bound for the links in one path.
constexpr int kMostLinks = 40;

// The target of the link at path into *target; false when path is no link.
bool readLink(const std::string& path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), &buffer[0], buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = buffer;
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The absolute path with "." and ".." and doubled separators taken out,
// as text alone.
std::string lexicallyNormal(const std::string& absolute) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

// One absolute name for a file that does not exist: the real path of its
// folder (links resolved) where the folder exists, then its own name.
std::string canonicalName(const std::string& path) {
  std::string behind;
  std::string ignored;
  if (!pathBehindLinks(path, &behind, &ignored)) behind = path;
  const std::string absolute = lexicallyNormal(absolutePath(behind));
  char* real = realpath(directoryOf(absolute).c_str(), nullptr);
  if (real == nullptr) return absolute;
  const std::string folder = real;
  free(real);
  return (folder == "/" ? "" : folder) + absolute.substr(absolute.rfind('/'));
}

}  // namespace

FileKind fileKindAt(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return FileKind::kMissing;
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return FileKind::kFolder;
  return FileKind::kOther;
}

bool pathBehindLinks(const std::string& path, std::string* behind,
                     std::string* error) {
  std::string name = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    std::string target;
    if (!readLink(name, &target)) {
      *behind = name;
      return true;
    }
    if (target.empty() || target[0] != '/') {
      const std::string folder = directoryOf(name);
      target = (folder == "/" ? "" : folder) + "/" + target;
    }
    name = target;
  }
  *error = std::strerror(ELOOP);
  return false;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  const bool hasFirst = stat(a.c_str(), &first) == 0;
  const bool hasSecond = stat(b.c_str(), &second) == 0;
  if (hasFirst || hasSecond) {
    return hasFirst && hasSecond && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
  }
  return canonicalName(a) == canonicalName(b);
}

bool makeFolder(const std::string& folder, std::string* error) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

}  // namespace vantoki
