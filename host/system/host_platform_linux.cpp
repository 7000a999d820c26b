// What the host needs of the system beyond POSIX, on Linux: the running
// program's path, which Linux shows as the link /proc/self/exe, and the
// bytes the process has read, in /proc/self/io. Another POSIX system needs
// its own ways here.
#include "host/system/host_platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vantoki {

bool executableDirectory(std::string* out) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return false;
  *out = directoryOf(std::string(path, static_cast<std::size_t>(n)));
  return true;
}

bool bytesReadByProcess(long long* bytes) {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return false;
  char line[128];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, io) != nullptr) {
    found = std::sscanf(line, "rchar: %lld", bytes) == 1;
  }
  std::fclose(io);
  return found;
}

}  // namespace vantoki
