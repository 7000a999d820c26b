// What the host's paths need beyond POSIX, on Linux: the running program's
// path, which Linux shows as the link /proc/self/exe. Another POSIX system
// needs its own way here.
#include "host/system/paths.h"

#include <unistd.h>

namespace vantoki {

bool executableDirectory(std::string* out) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return false;
  *out = directoryOf(std::string(path, static_cast<std::size_t>(n)));
  return true;
}

}  // namespace vantoki
