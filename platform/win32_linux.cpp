// The Linux side of the Win32 surface: see win32.h for the interop rules.
// GlobalSize asks the C library for a block's usable size with
// malloc_usable_size, which glibc and musl have and POSIX does not: another
// POSIX system needs its own equivalent here.
#include "platform/win32.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

HGLOBAL GlobalFree(HGLOBAL block) {
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  return block == nullptr ? 0 : malloc_usable_size(block);
}

int lstrlenA(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<int>(std::strlen(text));
}
