/*
 * Implements the host's platform needs with Win32: LoadLibraryA, GetProcAddress and FreeLibrary
 * behind opaque pointers for the plug-in, GetModuleFileNameA for the program's directory, and a
 * conversion of code page 932 to UTF-8 that passes through UTF-16.
 */
#include "platform/host_platform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace vantoki {

const char kPluginFileName[] = "vantoki.dll";

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  HMODULE library = LoadLibraryA(path);
  if (library == nullptr && capacity > 0) {
    // The message holds only GetLastError's number, cut to capacity.
    std::snprintf(message, capacity, "LoadLibrary failed with error %lu",
                  static_cast<unsigned long>(GetLastError()));
  }
  return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool executableDirectory(char* out, std::size_t capacity) {
  if (capacity < 2) return false;
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(capacity));
  // GetModuleFileNameA answers capacity when it had to cut the path short, so n equal to capacity
  // counts as failure; a program at C:\x.exe gives C:.
  if (n == 0 || n >= capacity) return false;
  char* slash = std::strrchr(out, '\\');
  if (slash == nullptr) return false;
  *slash = '\0';
  return true;
}

char* shiftJisToUtf8(const char* bytes, std::size_t count,
                     std::size_t* outCount) {
  // Empty input gets its own buffer because MultiByteToWideChar answers 0 for zero bytes, which
  // would read as failure below.
  if (count == 0) {
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty != nullptr) {
      empty[0] = '\0';
      *outCount = 0;
    }
    return empty;
  }
  // Keeps the count within int for the conversion calls.
  if (count > 0x3FFFFFFF) return nullptr;
  int wideCount =
      MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (wideCount <= 0) return nullptr;
  wchar_t* wide =
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * wideCount));
  if (wide == nullptr) return nullptr;
  MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), wide, wideCount);
  // Each conversion is called twice: first with no buffer to learn the size, then to fill it.
  int utf8Count = WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, nullptr, 0,
                                      nullptr, nullptr);
  char* out =
      utf8Count > 0 ? static_cast<char*>(std::malloc(utf8Count + 1)) : nullptr;
  if (out != nullptr) {
    WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, out, utf8Count, nullptr,
                        nullptr);
    out[utf8Count] = '\0';
    *outCount = static_cast<std::size_t>(utf8Count);
  }
  std::free(wide);
  return out;
}

bool recordedBlockSize(HGLOBAL block, std::size_t* size) {
  *size = GlobalSize(block);
  return true;
}

// _O_BINARY keeps "\n" from being written as "\r\n".
void useBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace vantoki
