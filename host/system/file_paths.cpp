#include "host/system/file_paths.h"

#include <vector>

#include "host/system/paths.h"

namespace vantoki {

bool endsInDotOrSpace(const std::string& path) {
  const std::string name = fileNameOf(path);
  if (name.empty() || name == "." || name == "..") return false;
  return name.back() == '.' || name.back() == ' ';
}

bool makeFoldersFor(const std::string& path, std::string* error) {
  // The folders that are missing, innermost first; the climb stops at
  // anything that stands (a file in the way is met by the next step).
  std::vector<std::string> missing;
  std::string folder = directoryOf(path);
  while (fileTypeAt(folder) == FileType::kMissing) {
    missing.push_back(folder);
    const std::string outer = directoryOf(folder);
    if (outer == folder) break;  // a root, or "."
    folder = outer;
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    std::string why;
    // Another run may make the same folder meanwhile: that is no failure.
    if (!makeFolder(*made, &why) && fileTypeAt(*made) != FileType::kFolder) {
      *error = "cannot make the folder " + *made + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace vantoki
