/*
 * Loads the plug-in through the wide Win32 calls, so that a UTF-8 path with any characters opens,
 * and reports a failed load by its system error number; GlobalSize gives a block's recorded size.
 */
#include "host/system/library_loading.h"

#include <cstdio>

#include "host/system/windows_text.h"

namespace vantoki {

const char kPluginFileName[] = "vantoki.dll";

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  HMODULE library = LoadLibraryW(wideText(path).c_str());
  if (library == nullptr && capacity > 0) {
    // The message holds only the numeric GetLastError code, read straight after the failed load.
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

bool recordedBlockSize(HGLOBAL block, std::size_t* size) {
  *size = GlobalSize(block);
  return true;
}

}  // namespace vantoki
