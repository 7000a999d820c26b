/*
 * Turns one string into a single piece for the piece-writing replaceFile, and clears new files
 * that cut-short saves left beside the file a path leads to.
 */
#include "host/system/atomic_file.h"

#include "host/system/file_paths.h"
#include "host/system/private_file.h"
#include "host/system/random_name.h"

namespace vantoki {

bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error) {
  return replaceFile(path, FilePieces{bytes}, access, error);
}

int removeLeftNewFiles(const std::string& path) {
  std::string target;
  std::string ignored;
  // When the path's links cannot be followed there is no folder to search, so nothing is removed
  // and 0 is answered.
  if (!pathBehindLinks(path, &target, &ignored)) return 0;
  const std::string start = target + ".new-";
  int removed = 0;
  forEachNameStartingWith(start, [&](const std::string& rest, bool plain) {
    // Counts only files actually removed.
    if (plain && isRandomName(rest) && removeFile(start + rest)) ++removed;
  });
  return removed;
}

}  // namespace vantoki
