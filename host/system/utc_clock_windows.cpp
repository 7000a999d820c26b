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

}  // namespace vantoki
