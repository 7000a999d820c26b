#include "host/system/file_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/system/paths.h"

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

// Where a file that does not exist would be: the device and file number
// of the nearest folder of its absolute path that exists (the links at the
// path's end followed; "." and ".." resolved), and the names below it.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::string below;  // "/name" for each name below the folder
};

Place placeOf(const std::string& path) {
  std::string behind;
  std::string ignored;
  if (!pathBehindLinks(path, &behind, &ignored)) behind = path;
  std::string at = lexicallyNormal(absolutePath(behind));
  Place place;
  struct stat facts = {};
  // The root always exists: the climb ends there at the latest.
  do {
    const std::size_t slash = at.rfind('/');
    place.below = at.substr(slash) + place.below;
    at = slash == 0 ? "/" : at.substr(0, slash);
  } while (stat(at.c_str(), &facts) != 0 && at != "/");
  place.device = facts.st_dev;
  place.inode = facts.st_ino;
  return place;
}

}  // namespace

FileType fileTypeAt(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return FileType::kMissing;
  if (S_ISREG(status.st_mode)) return FileType::kRegular;
  if (S_ISDIR(status.st_mode)) return FileType::kFolder;
  return FileType::kOther;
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
  const Place one = placeOf(a);
  const Place other = placeOf(b);
  return one.device == other.device && one.inode == other.inode &&
         one.below == other.below;
}

bool forEachNameStartingWith(const std::string& start, const NameVisit& visit) {
  const std::string head = fileNameOf(start);
  DIR* folder = opendir(directoryOf(start).c_str());
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." ||
        name.compare(0, head.size(), head) != 0) {
      continue;
    }
    const std::string rest = name.substr(head.size());
    struct stat facts;
    visit(rest,
          lstat((start + rest).c_str(), &facts) == 0 && S_ISREG(facts.st_mode));
  }
  closedir(folder);
  return true;
}

bool makeFolder(const std::string& folder, std::string* error) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

}  // namespace vantoki
