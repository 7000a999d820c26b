#include "host/system/text_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vantoki {

Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount) {
  *out = nullptr;
  // A Shift_JIS character of one or two bytes never takes more than three
  // bytes of UTF-8; the buffer's size must not overflow.
  if (count > (SIZE_MAX - 1) / 3) return Conversion::kTooLarge;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return errno == ENOMEM ? Conversion::kOutOfMemory
                           : Conversion::kNoConverter;
  }
  std::size_t capacity = count * 3 + 1;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (buffer == nullptr) {
    iconv_close(cd);
    return Conversion::kOutOfMemory;
  }
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = count;
  char* next = buffer;
  std::size_t outLeft = capacity - 1;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &next, &outLeft) !=
        static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno != EILSEQ && errno != EINVAL) {
      // The buffer is large enough for any input: this is not E2BIG.
      const Conversion failure =
          errno == ENOMEM ? Conversion::kOutOfMemory : Conversion::kNoConverter;
      iconv_close(cd);
      std::free(buffer);
      return failure;
    }
    // A byte that starts no valid character (a lone lead byte, say) shows as
    // U+FFFD and the conversion carries on with the next byte.
    if (outLeft < 3) break;
    std::memcpy(next, "\xEF\xBF\xBD", 3);
    next += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  *next = '\0';
  *outCount = static_cast<std::size_t>(next - buffer);
  *out = buffer;
  return Conversion::kDone;
}

}  // namespace vantoki
