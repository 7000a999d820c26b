#include "host/system/utc_clock.h"

#include <time.h>

#include <cstdio>

namespace vantoki {

std::string utcNow() {
  const time_t now = time(nullptr);
  struct tm parts;
  if (gmtime_r(&now, &parts) == nullptr) return "1970-01-01T00:00:00Z";
  char text[80];  // room for any int in each field: never cut
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::int64_t utcSeconds() { return static_cast<std::int64_t>(time(nullptr)); }

}  // namespace vantoki
