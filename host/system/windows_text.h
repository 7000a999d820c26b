// Text between UTF-8, which the host keeps everything in, and the UTF-16 of
// Windows' wide calls: for the _windows.cpp files of the host's system
// services alone.
#ifndef VANTOKI_HOST_SYSTEM_WINDOWS_TEXT_H_
#define VANTOKI_HOST_SYSTEM_WINDOWS_TEXT_H_

#include <string>

#include "platform/win32.h"

namespace vantoki {

// text (UTF-8) in UTF-16; a byte that starts no valid character comes out
// as U+FFFD. Empty for a text over 1 GiB, which no name or URL reaches.
inline std::wstring wideText(const std::string& text) {
  if (text.empty() || text.size() > 0x3FFFFFFF) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int count =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(count > 0 ? count : 0, L'\0');
  if (count > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &out[0], count);
  }
  return out;
}

// count UTF-16 units of text in UTF-8; an unpaired surrogate comes out as
// U+FFFD.
inline std::string utf8Text(const wchar_t* text, std::size_t count) {
  if (count == 0 || count > 0x3FFFFFFF) return std::string();
  const int size = static_cast<int>(count);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, size, &out[0], bytes, nullptr,
                        nullptr);
  }
  return out;
}

inline std::string utf8Text(const std::wstring& text) {
  return utf8Text(text.data(), text.size());
}

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_WINDOWS_TEXT_H_
