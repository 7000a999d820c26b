#include "testing/malloc_hooks.h"

#include <malloc.h>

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
// Heap in use (usable sizes of live blocks), its peak and the number of
// allocations since the last watchHeap.
std::size_t live = 0;
std::size_t peak = 0;
std::size_t watchedFrom = 0;
long allocations = 0;

void* counted(void* pointer) {
  if (pointer != nullptr) {
    live += malloc_usable_size(pointer);
    if (live > peak) peak = live;
    ++allocations;
  }
  return pointer;
}

void uncount(void* pointer) {
  if (pointer != nullptr) live -= malloc_usable_size(pointer);
}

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
  return shouldFail(size) ? nullptr : counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
  return shouldFail(count * size) ? nullptr
                                  : counted(__libc_calloc(count, size));
}

void* realloc(void* pointer, std::size_t size) {
  if (shouldFail(size)) return nullptr;
  const std::size_t before =
      pointer != nullptr ? malloc_usable_size(pointer) : 0;
  void* moved = __libc_realloc(pointer, size);
  if (moved == nullptr) {
    if (size == 0) live -= before;  // glibc released the block
    return nullptr;                 // otherwise the old block stays
  }
  live -= before;
  return counted(moved);
}

void free(void* pointer) {
  uncount(pointer);
  __libc_free(pointer);
}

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

void watchHeap() {
  watchedFrom = live;
  peak = live;
  allocations = 0;
}

std::size_t heapPeakSinceWatch() { return peak - watchedFrom; }

std::size_t heapInUseSinceWatch() {
  return live > watchedFrom ? live - watchedFrom : 0;
}

long allocationsSinceWatch() { return allocations; }

}  // namespace testing
}  // namespace vantoki
