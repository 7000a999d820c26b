// Test and benchmark helper: replaces malloc, calloc, realloc and free
// (glibc lets a program do so) for everything in the process, the plug-in's
// own `new (std::nothrow)` included (see operator new there), and a shared
// plug-in that the program loads. It makes chosen allocations fail, and it
// counts the heap in use and the allocations made. Linked only into the
// out-of-memory test program and the benchmark.
#ifndef VANTOKI_TESTING_MALLOC_HOOKS_H_
#define VANTOKI_TESTING_MALLOC_HOOKS_H_

#include <cstddef>

namespace vantoki {
namespace testing {

// Counting from this call, allocation number n (0-based) fails; with
// andLater, every allocation after it fails as well.
void failAllocation(long n, bool andLater);

// Allocations succeed again. Answers whether a failure was injected since
// the last failAllocation.
bool stopFailing();

// The largest single request since the last resetLargestAllocation.
void resetLargestAllocation();
std::size_t largestAllocation();

// From this call on, counts the heap in use and the allocations made.
void watchHeap();
// How far the heap in use rose above its size at watchHeap, at its peak.
std::size_t heapPeakSinceWatch();
// How far the heap in use now stands above its size at watchHeap.
std::size_t heapInUseSinceWatch();
// Allocations (realloc included) since watchHeap.
long allocationsSinceWatch();

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_MALLOC_HOOKS_H_
