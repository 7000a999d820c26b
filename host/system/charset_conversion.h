// Text from the host's UTF-8 into the Shift_JIS (code page 932) in which
// the plug-in reads a page, by the system's own converter: glibc's iconv on
// Linux, WideCharToMultiByte with no best fit on Windows.
#ifndef VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_
#define VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_

#include <string>

namespace vantoki {

// utf8 in code page 932 into *sjis (replaced). A character that code page
// 932 lacks (U+20BB7, U+1F363) is written as a decimal numeric character
// reference, "&#134071;", never as a lookalike or a "?". Answers false,
// with *sjis empty, when utf8 is not well-formed UTF-8 (or the system has
// no converter).
bool shiftJisOfUtf8(const std::string& utf8, std::string* sjis);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_CHARSET_CONVERSION_H_
