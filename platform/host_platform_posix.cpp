#include "platform/host_platform.h"

#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantoki {

const char kPluginFileName[] = "vantoki.so";

void* openLibrary(const char* path, char* message, std::size_t capacity) {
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

bool executableDirectory(char* out, std::size_t capacity) {
  if (capacity < 2) return false;
  ssize_t n = readlink("/proc/self/exe", out, capacity - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= capacity - 1) return false;
  out[n] = '\0';
  char* slash = std::strrchr(out, '/');
  if (slash == nullptr) return false;
  if (slash == out)
    slash[1] = '\0';  // the program sits in "/"
  else
    *slash = '\0';
  return true;
}

char* shiftJisToUtf8(const char* bytes, std::size_t count,
                     std::size_t* outCount) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  // A Shift_JIS character of one or two bytes never takes more than three
  // bytes of UTF-8.
  std::size_t capacity = count * 3 + 1;
  char* out = static_cast<char*>(std::malloc(capacity));
  if (out == nullptr) {
    iconv_close(cd);
    return nullptr;
  }
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = count;
  char* next = out;
  std::size_t outLeft = capacity - 1;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &next, &outLeft) !=
        static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno != EILSEQ && errno != EINVAL) {
      iconv_close(cd);
      std::free(out);
      return nullptr;
    }
    // A byte that starts no valid character (a lone lead byte, say) shows as
    // U+FFFD and the conversion carries on with the next byte.
    if (outLeft < 3) break;
    std::memcpy(next, "\xEF\xBF\xBD", 3);
    next += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  *next = '\0';
  *outCount = static_cast<std::size_t>(next - out);
  return out;
}

void useBinaryStandardOutput() {}  // POSIX streams never translate

bool recordedBlockSize(HGLOBAL, std::size_t*) { return false; }

}  // namespace vantoki
