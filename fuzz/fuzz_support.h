// Shared by the fuzz targets: a failed check aborts, which libFuzzer
// reports with the input that caused it; files live in memory (/dev/shm,
// else the working folder) under names that keep parallel fuzzing
// processes apart.
#ifndef VANTOKI_FUZZ_FUZZ_SUPPORT_H_
#define VANTOKI_FUZZ_FUZZ_SUPPORT_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/this_process.h"

namespace vantoki {
namespace fuzz {

inline void check(bool condition, const char* target, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
  }
}

// Removes the registered scratch paths, the last registered first.
inline std::vector<std::string>& scratchPaths() {
  static std::vector<std::string> paths;
  return paths;
}
inline void removeScratch() {
  for (auto it = scratchPaths().rbegin(); it != scratchPaths().rend(); ++it) {
    std::remove(it->c_str());  // a file, or an emptied folder
  }
}

// The folder for scratch files: a memory file system where there is one
// (a file written to a disk costs many times more), else the working folder.
inline std::string scratchFolder() {
  struct stat status;
  if (stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) &&
      access("/dev/shm", W_OK) == 0) {
    return "/dev/shm/";
  }
  return std::string();
}

// A path in the scratch folder for this process, "vantoki-fuzz-PID-name",
// removed when the process exits; inside must name something within the
// folder that the name stands for (removed first), or be empty.
inline std::string scratchName(const char* name, const char* inside = "") {
  const std::string path = scratchFolder() + "vantoki-fuzz-" +
                           std::to_string(processId()) + "-" + name;
  if (scratchPaths().empty()) std::atexit(removeScratch);
  scratchPaths().push_back(path);
  if (*inside != '\0') scratchPaths().push_back(path + "/" + inside);
  return path;
}

using testing::writeFile;

}  // namespace fuzz
}  // namespace vantoki

#endif  // VANTOKI_FUZZ_FUZZ_SUPPORT_H_
