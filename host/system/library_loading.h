// Loading the plug-in at run time: its file name on this system, loading a
// library and finding its exported functions, and the size that the system
// records for a block the plug-in hands back.
//
// Implemented in library_loading_posix.cpp and library_loading_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_LIBRARY_LOADING_H_
#define VANTOKI_HOST_SYSTEM_LIBRARY_LOADING_H_

#include <cstddef>

#include "platform/win32.h"

namespace vantoki {

// The plug-in's file name on this platform, looked for beside the host.
extern const char kPluginFileName[];

// Loads the library at path (UTF-8). Answers an opaque handle, or null with
// a description of the failure in message (always NUL-terminated).
void* openLibrary(const char* path, char* message, std::size_t capacity);

// The address of the exported function name, or null when it is missing.
void* librarySymbol(void* library, const char* name);

// Unloads a library from openLibrary; null is ignored.
void closeLibrary(void* library);

// Stores in *size the byte count that the system records for a block from
// GlobalAlloc, and answers true; answers false where the system records
// none (POSIX, where a block is plain malloc memory).
bool recordedBlockSize(HGLOBAL block, std::size_t* size);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_LIBRARY_LOADING_H_
