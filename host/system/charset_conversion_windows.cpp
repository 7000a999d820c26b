#include "host/system/charset_conversion.h"

#include "platform/win32.h"

namespace vantoki {

bool shiftJisOfUtf8(const std::string& utf8, std::string* sjis) {
  sjis->clear();
  if (utf8.empty()) return true;
  if (utf8.size() > 0x3FFFFFFF) return false;
  const int size = static_cast<int>(utf8.size());
  const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                        utf8.data(), size, nullptr, 0);
  if (count <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                      &wide[0], count);
  // One character (one or two UTF-16 units) at a time: one that code page
  // 932 lacks is written as its reference, never as a best fit.
  for (std::size_t at = 0; at < wide.size();) {
    const wchar_t unit = wide[at];
    const int units = unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1;
    char out[8];
    BOOL defaulted = FALSE;
    const int n =
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide[at], units, out,
                            sizeof out, nullptr, &defaulted);
    if (n > 0 && !defaulted) {
      sjis->append(out, static_cast<std::size_t>(n));
    } else {
      unsigned long codePoint = unit;
      if (units == 2) {
        codePoint = 0x10000 + ((unit - 0xD800UL) << 10) +
                    (static_cast<unsigned long>(wide[at + 1]) - 0xDC00UL);
      }
      *sjis += "&#" + std::to_string(codePoint) + ";";
    }
    at += static_cast<std::size_t>(units);
  }
  return true;
}

}  // namespace vantoki
