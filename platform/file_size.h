// The size of an open file, asked of the system in one call.
#ifndef VANTOKI_PLATFORM_FILE_SIZE_H_
#define VANTOKI_PLATFORM_FILE_SIZE_H_

#include <cstdint>
#include <cstdio>

namespace vantoki {

// The byte count of the regular file open as file (not null), as the
// system knows it now, without moving the file; -1 when it cannot be told
// (a pipe, a device, a failed call). The file may still grow or shrink
// afterwards: the count is a guide for buffer sizes, never a bound on what
// is read.
int64_t openFileSize(std::FILE* file);

}  // namespace vantoki

#endif  // VANTOKI_PLATFORM_FILE_SIZE_H_
