// Turning the plug-in's Shift_JIS (code page 932) answers into UTF-8 with
// the system's converter (iconv on POSIX, the code page functions on
// Windows).
//
// Implemented in text_conversion_posix.cpp and text_conversion_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_TEXT_CONVERSION_H_
#define VANTOKI_HOST_SYSTEM_TEXT_CONVERSION_H_

#include <cstddef>

namespace vantoki {

// How a conversion to UTF-8 ended.
enum class Conversion {
  kDone,
  kOutOfMemory,
  kTooLarge,     // the text is too large for the system's conversion
  kNoConverter,  // the system's converter could not be started
};

// What a failed conversion's status means, as a short phrase for a message;
// the empty text for kDone.
inline const char* conversionFailure(Conversion status) {
  switch (status) {
    case Conversion::kDone: return "";
    case Conversion::kOutOfMemory: return "out of memory";
    case Conversion::kTooLarge: return "the text is too large to convert";
    case Conversion::kNoConverter:
      return "the system's converter from Shift_JIS (code page 932) could "
             "not be started";
  }
  return "the conversion failed";
}

// Converts count bytes of Shift_JIS (code page 932) text to UTF-8. On
// kDone, *out is a malloc'd buffer of *outCount bytes followed by a NUL,
// which the caller frees; on any other answer *out is null. A byte that
// starts no valid character comes out as U+FFFD.
Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_TEXT_CONVERSION_H_
