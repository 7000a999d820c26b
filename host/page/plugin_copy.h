// The copy of a page that the plug-in reads when the page is not in
// Shift_JIS: the page converted to code page 932 as it streams
// (ShiftJisConverter, host/system/charset_conversion.h), a character that
// code page 932 lacks written as a numeric character reference, which the
// host decodes again wherever it shows a headline.
#ifndef VANTOKI_HOST_PAGE_PLUGIN_COPY_H_
#define VANTOKI_HOST_PAGE_PLUGIN_COPY_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/page/page_encoding.h"

namespace vantoki {

// Writes to out the page read from in (from its position on), in from
// (UTF-8 or EUC-JP), converted to code page 932. Holds a piece of 64 KiB
// and its conversion at a time, never the page. Converts what can be
// converted: each byte sequence that is no character of from goes as
// U+FFFD's reference, counted in *invalid. Answers false, with *why, when
// reading or writing fails, when the copy would be larger than maxBytes,
// or when an interrupt comes (*why "interrupted"); what it wrote stays in
// out, for the caller to drop.
bool writeShiftJisCopy(std::FILE* in, PageCharset from, std::FILE* out,
                       std::uint64_t maxBytes, std::uint64_t* invalid,
                       std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_PLUGIN_COPY_H_
