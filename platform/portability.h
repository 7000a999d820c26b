// Compiler-specific syntax, in one place. Every other file writes these
// macros and functions instead, so that the code builds with GCC and Clang
// (tested) and with Microsoft's compiler (expected to work).
//
// SSE2 on x86:
//   VANTOKI_SSE2         1 where the build is for x86 (32- or 64-bit), whose
//                        compilers offer SSE2 through <emmintrin.h>; else 0.
//   VANTOKI_SSE2_ALWAYS  1 where every processor that runs the build has
//                        SSE2 (every x86-64 one); else 0.
//   VANTOKI_TARGET_SSE2  marks a function that may use SSE2 instructions in
//                        a build that does not assume them (32-bit x86):
//                        only code that has seen processorHasSse2() answer
//                        true calls it, so the rest runs on any processor.
//   processorHasSse2()   asks the processor (where VANTOKI_SSE2 is 1).
//   lowestSetBit(mask)   the index of the lowest 1 bit of a mask that is
//                        not 0.
#ifndef VANTOKI_PLATFORM_PORTABILITY_H_
#define VANTOKI_PLATFORM_PORTABILITY_H_

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)

// Keeps a function out of line.
#define VANTOKI_NOINLINE __declspec(noinline)
// Keeps a function that nothing in the program calls: MSVC keeps what the
// export list (vantoki.def) names.
#define VANTOKI_KEEP
// Makes a function visible outside a shared library built with hidden
// visibility; MSVC hides nothing but what it is told to.
#define VANTOKI_VISIBLE

#if defined(_M_X64) || defined(_M_IX86)
#include <intrin.h>
#define VANTOKI_SSE2 1
#define VANTOKI_TARGET_SSE2
#if defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VANTOKI_SSE2_ALWAYS 1
#endif
namespace vantoki {
inline bool processorHasSse2() {
  int info[4];
  __cpuid(info, 0);
  if (info[0] < 1) return false;
  __cpuid(info, 1);
  return (info[3] & (1 << 26)) != 0;
}
}  // namespace vantoki
#endif

namespace vantoki {
inline int lowestSetBit(uint32_t mask) {
  unsigned long index = 0;
  _BitScanForward(&index, mask);
  return static_cast<int>(index);
}
}  // namespace vantoki

#elif defined(__GNUC__) || defined(__clang__)

#define VANTOKI_NOINLINE __attribute__((noinline))
// Link-time optimisation would otherwise drop entry points that only the
// export list names.
#define VANTOKI_KEEP __attribute__((used))
#define VANTOKI_VISIBLE __attribute__((visibility("default")))

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VANTOKI_SSE2 1
#define VANTOKI_TARGET_SSE2 __attribute__((target("sse2")))
#if defined(__x86_64__) || defined(__SSE2__)
#define VANTOKI_SSE2_ALWAYS 1
#endif
namespace vantoki {
inline bool processorHasSse2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}
}  // namespace vantoki
#endif

namespace vantoki {
inline int lowestSetBit(uint32_t mask) { return __builtin_ctz(mask); }
}  // namespace vantoki

#else

#define VANTOKI_NOINLINE
#define VANTOKI_KEEP
#define VANTOKI_VISIBLE

namespace vantoki {
inline int lowestSetBit(uint32_t mask) {
  int index = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++index;
  }
  return index;
}
}  // namespace vantoki

#endif

#ifndef VANTOKI_SSE2
#define VANTOKI_SSE2 0
#endif
#ifndef VANTOKI_SSE2_ALWAYS
#define VANTOKI_SSE2_ALWAYS 0
#endif

#endif  // VANTOKI_PLATFORM_PORTABILITY_H_
