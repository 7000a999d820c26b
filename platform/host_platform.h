// What the command-line host needs from the operating system: loading the
// plug-in at run time, finding its own directory, and turning the plug-in's
// Shift_JIS answers into UTF-8 for the terminal.
#ifndef VANTOKI_PLATFORM_HOST_PLATFORM_H_
#define VANTOKI_PLATFORM_HOST_PLATFORM_H_

#include <cstddef>

namespace vantoki {

// The plug-in's file name on this platform, looked for beside the host.
extern const char kPluginFileName[];

// Loads the library at path. Answers an opaque handle, or null with a
// description of the failure in message (always NUL-terminated).
void* openLibrary(const char* path, char* message, std::size_t capacity);

// The address of the exported function name, or null when it is missing.
void* librarySymbol(void* library, const char* name);

// Unloads a library from openLibrary; null is ignored.
void closeLibrary(void* library);

// Stores the directory of the running program in out, without a trailing
// separator. Answers false when it cannot be told or does not fit.
bool executableDirectory(char* out, std::size_t capacity);

// Converts count bytes of Shift_JIS (code page 932) text to UTF-8. Answers
// a malloc'd buffer of *outCount bytes followed by a NUL, or null when
// memory runs out. A byte that starts no valid character comes out as
// U+FFFD. The caller frees it.
char* shiftJisToUtf8(const char* bytes, std::size_t count,
                     std::size_t* outCount);

// Makes standard output pass bytes through unchanged (no line-end
// translation), for printing answers exactly as the plug-in gave them.
void useBinaryStandardOutput();

}  // namespace vantoki

#endif  // VANTOKI_PLATFORM_HOST_PLATFORM_H_
