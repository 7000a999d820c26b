// What the host needs of the system beyond POSIX, on Linux: the running
// program's path, which Linux shows as the link /proc/self/exe. Another
// POSIX system needs its own way here.
#include "platform/host_platform.h"

#include <unistd.h>

#include <cstring>

namespace vantoki {

bool executableDirectory(char* out, std::size_t capacity) {
  if (capacity < 2) return false;
  ssize_t n = readlink("/proc/self/exe", out, capacity - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= capacity - 1) return false;
  out[n] = '\0';
  char* slash = std::strrchr(out, '/');
  if (slash == nullptr) return false;
  if (slash == out) {
    slash[1] = '\0';  // the program sits in "/"
  } else {
    *slash = '\0';
  }
  return true;
}

}  // namespace vantoki
