// The Win32 surface that the plug-in is written against.
//
// On Windows this is <windows.h> itself. Elsewhere it is a small layer with
// the same names whose interop rules POSIX hosts rely on:
//   - an HGLOBAL is a plain C-heap pointer;
//   - GlobalAlloc(0x0040, n) answers zero-filled calloc memory of n bytes,
//     a valid pointer also for n = 0;
//   - GlobalFree is free;
//   - GlobalSize is what the C library knows of the block: at least the
//     size it was asked for (exactly that under the sanitizers and
//     valgrind).
// So a POSIX host written in C, or one that goes through a scripting
// language's C interface, hands blocks in from malloc and releases every
// answer with free.
//
// No other file of the project includes <windows.h> or tests _WIN32.
#ifndef VANTOKI_PLATFORM_WIN32_H_
#define VANTOKI_PLATFORM_WIN32_H_

#include "platform/portability.h"

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Caller-cleans calling convention for the exported entry points.
#define VANTOKI_CDECL __cdecl
// The export table comes from vantoki.def.
#define VANTOKI_EXPORT VANTOKI_KEEP

#else  // POSIX

#include <cstddef>

using HGLOBAL = void*;
using UINT = unsigned int;
using SIZE_T = std::size_t;

// Zero-filled memory of exactly n bytes (1 byte is taken for n = 0, so the
// answer is a distinct, freeable pointer). Any flags value gives zero-filled
// memory; the plug-in passes 0x0040 only. Answers null when the heap is
// exhausted.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// Releases a block from GlobalAlloc (or from malloc); null is ignored.
// Answers null, as Windows does on success.
HGLOBAL GlobalFree(HGLOBAL block);

// The usable size of a block from GlobalAlloc or malloc: at least the size
// it was allocated with. 0 for a null pointer.
SIZE_T GlobalSize(HGLOBAL block);

// The number of bytes before the first NUL; 0 for a null pointer.
int lstrlenA(const char* text);

#define VANTOKI_CDECL
#define VANTOKI_EXPORT VANTOKI_VISIBLE

#endif  // _WIN32

namespace vantoki {

// The flags value of every block handed to the host: fixed, zero-filled.
constexpr UINT kHostBlockFlags = 0x0040;

// Separates the plug-in directory from a file name inside it.
#if defined(_WIN32)
constexpr char kPathSeparator[] = "\\";
#else
constexpr char kPathSeparator[] = "/";
#endif

}  // namespace vantoki

#endif  // VANTOKI_PLATFORM_WIN32_H_
