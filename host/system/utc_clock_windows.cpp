#include "host/system/utc_clock.h"

#include <cstdio>

#include "platform/win32.h"

namespace vantoki {

std::string utcNow() {
  SYSTEMTIME parts;
  GetSystemTime(&parts);  // UTC
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ",
                unsigned(parts.wYear), unsigned(parts.wMonth),
                unsigned(parts.wDay), unsigned(parts.wHour),
                unsigned(parts.wMinute), unsigned(parts.wSecond));
  return text;
}

std::int64_t utcSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // 100 ns intervals since 1601-01-01, which is 11644473600 s before 1970.
  const std::int64_t intervals =
      (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return intervals / 10000000 - 11644473600LL;
}

}  // namespace vantoki
