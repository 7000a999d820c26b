#include "host/system/text_conversion.h"

#include <cstdlib>

#include "platform/win32.h"

namespace vantoki {

namespace {

// Why a conversion function failed, from its last error.
Conversion failureFromLastError() {
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ||
                 GetLastError() == ERROR_OUTOFMEMORY
             ? Conversion::kOutOfMemory
             : Conversion::kNoConverter;
}

}  // namespace

Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount) {
  *out = nullptr;
  if (count == 0) {
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty == nullptr) return Conversion::kOutOfMemory;
    empty[0] = '\0';
    *outCount = 0;
    *out = empty;
    return Conversion::kDone;
  }
  // The system's conversions count in int, and UTF-8 may take three bytes
  // for each byte of Shift_JIS.
  if (count > 0x3FFFFFFF) return Conversion::kTooLarge;
  int wideCount =
      MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (wideCount <= 0) return failureFromLastError();
  wchar_t* wide =
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * wideCount));
  if (wide == nullptr) return Conversion::kOutOfMemory;
  MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), wide, wideCount);
  int utf8Count = WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, nullptr, 0,
                                      nullptr, nullptr);
  if (utf8Count <= 0) {
    const Conversion failure = failureFromLastError();
    std::free(wide);
    return failure;
  }
  char* buffer = static_cast<char*>(std::malloc(utf8Count + 1));
  if (buffer == nullptr) {
    std::free(wide);
    return Conversion::kOutOfMemory;
  }
  WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, buffer, utf8Count, nullptr,
                      nullptr);
  buffer[utf8Count] = '\0';
  std::free(wide);
  *outCount = static_cast<std::size_t>(utf8Count);
  *out = buffer;
  return Conversion::kDone;
}

}  // namespace vantoki
