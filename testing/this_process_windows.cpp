/*
 * Answers the process id and the read transfer count from Win32 calls on the current process.
 */
#include "testing/this_process.h"

#include "platform/win32.h"

namespace vantoki {

int processId() { return static_cast<int>(GetCurrentProcessId()); }

bool bytesReadByProcess(long long* bytes) {
  IO_COUNTERS counters;
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) return false;
  *bytes = static_cast<long long>(counters.ReadTransferCount);
  return true;
}

}  // namespace vantoki
