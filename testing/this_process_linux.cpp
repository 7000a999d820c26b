/*
 * Answers the process id from getpid, and the bytes read so far from the rchar line of
 * /proc/self/io.
 */
#include "testing/this_process.h"

#include <unistd.h>

#include <cstdio>

namespace vantoki {

int processId() { return static_cast<int>(getpid()); }

bool bytesReadByProcess(long long* bytes) {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return false;
  char line[128];
  bool found = false;
  // Stops at the first line that parses as rchar; false means no such line was found.
  while (!found && std::fgets(line, sizeof line, io) != nullptr) {
    found = std::sscanf(line, "rchar: %lld", bytes) == 1;
  }
  std::fclose(io);
  return found;
}

}  // namespace vantoki
