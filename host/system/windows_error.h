// What a Windows error code means, in words: for the _windows.cpp files of
// the host's system services alone.
#ifndef VANTOKI_HOST_SYSTEM_WINDOWS_ERROR_H_
#define VANTOKI_HOST_SYSTEM_WINDOWS_ERROR_H_

#include <string>

#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {

// The system's sentence for error, in UTF-8 without its final period and
// line end, followed by " (error N)"; only "error N" when the system has
// no sentence for it.
inline std::string windowsErrorText(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text;
  if (length > 0 && words != nullptr) text = utf8Text(words, length);
  if (words != nullptr) LocalFree(words);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  const std::string code = "error " + std::to_string(error);
  return text.empty() ? code : text + " (" + code + ")";
}

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_WINDOWS_ERROR_H_
