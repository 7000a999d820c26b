// Compiler-specific syntax, in one place. Every other file writes these
// macros instead, so that the code builds with GCC and Clang (tested) and
// with Microsoft's compiler (expected to work).
#ifndef VANTOKI_PLATFORM_PORTABILITY_H_
#define VANTOKI_PLATFORM_PORTABILITY_H_

#if defined(_MSC_VER) && !defined(__clang__)

// Keeps a function out of line.
#define VANTOKI_NOINLINE __declspec(noinline)
// Keeps a function that nothing in the program calls: MSVC keeps what the
// export list (vantoki.def) names.
#define VANTOKI_KEEP
// Makes a function visible outside a shared library built with hidden
// visibility; MSVC hides nothing but what it is told to.
#define VANTOKI_VISIBLE

#elif defined(__GNUC__) || defined(__clang__)

#define VANTOKI_NOINLINE __attribute__((noinline))
// Link-time optimisation would otherwise drop entry points that only the
// export list names.
#define VANTOKI_KEEP __attribute__((used))
#define VANTOKI_VISIBLE __attribute__((visibility("default")))

#else

#define VANTOKI_NOINLINE
#define VANTOKI_KEEP
#define VANTOKI_VISIBLE

#endif

#endif  // VANTOKI_PLATFORM_PORTABILITY_H_
