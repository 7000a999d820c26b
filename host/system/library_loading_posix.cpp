/*
 * Loads the plug-in with dlopen and dlsym; a load failure becomes dlerror's text in the caller's
 * buffer, and no block size is recorded here.
 */
#include "host/system/library_loading.h"

#include <dlfcn.h>

#include <cstdio>

namespace vantoki {

const char kPluginFileName[] = "vantoki.so";

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  // RTLD_NOW binds every symbol now, so an unresolved one fails the load itself.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && capacity > 0) {
    const char* error = dlerror();
    std::snprintf(message, capacity, "%s", error ? error : "cannot be loaded");
  }
  return library;
}

void* librarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void closeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool recordedBlockSize(HGLOBAL, std::size_t*) { return false; }

}  // namespace vantoki
