// The current time as the host's records write it: UTC, to the second, in
// RFC 3339's form "2026-12-15T03:44:40Z" (20 characters, always "Z"), which
// Atom's dates and the state file use. Such texts sort as the times do.
// Implemented in utc_clock_posix.cpp and utc_clock_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_UTC_CLOCK_H_
#define VANTOKI_HOST_SYSTEM_UTC_CLOCK_H_

#include <cstdint>
#include <string>

namespace vantoki {

// The system's time of day now, as above.
std::string utcNow();

// The system's time of day now, in seconds since 1970-01-01T00:00:00Z.
std::int64_t utcSeconds();

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_UTC_CLOCK_H_
