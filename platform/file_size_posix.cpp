// openFileSize on POSIX: fstat, which also tells a regular file from a
// pipe or a device.
#include "platform/file_size.h"

#include <sys/stat.h>

namespace vantoki {

int64_t openFileSize(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}

}  // namespace vantoki
