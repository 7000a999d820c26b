#include "testing/failing_malloc.h"

#include <cstddef>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// The tests run on one thread; these need no lock.
bool armed = false;
long remaining = 0;  // allocations left before the failing one
bool failLater = false;
bool injected = false;
std::size_t largest = 0;

bool shouldFail(std::size_t size) {
  if (size > largest) largest = size;
  if (!armed) return false;
  if (remaining > 0) {
    --remaining;
    return false;
  }
  injected = true;
  if (!failLater) armed = false;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return shouldFail(size) ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return shouldFail(count * size) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  return shouldFail(size) ? nullptr : __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

}  // extern "C"

// operator new goes through the malloc above, so that failures reach
// `new (std::nothrow)` also where a memory checker replaces the library's
// operator new.
void* operator new(std::size_t size) {
  void* pointer = malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size == 0 ? 1 : size);
}
void operator delete(void* pointer) noexcept { free(pointer); }
void operator delete[](void* pointer) noexcept { free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { free(pointer); }

namespace vantoki {
namespace testing {

void failAllocation(long n, bool andLater) {
  armed = true;
  remaining = n;
  failLater = andLater;
  injected = false;
}

bool stopFailing() {
  armed = false;
  return injected;
}

void resetLargestAllocation() { largest = 0; }

std::size_t largestAllocation() { return largest; }

}  // namespace testing
}  // namespace vantoki
