#include "headline/find_marker.h"

#include <cstring>

namespace vantoki {

int32_t findMarker(StreamFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter) {
  if (limit <= kNoLimit) limit = INT32_MAX;
  if (filter == nullptr || pattern == nullptr) return -1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pattern);
  const int32_t length = static_cast<int32_t>(std::strlen(pattern));
  if (length == 0) return -1;  // an empty pattern marks nothing
  // Invariant: the stream stands `consumed` bytes after the start position.
  int32_t consumed = 0;
  uint8_t byte = 0;
  for (;;) {
    if (filter->read(&byte, 1) == 0) return -1;
    ++consumed;
    if (byte == bytes[0]) {
      int32_t matched = 1;
      bool failed = false;
      while (matched < length) {
        if (filter->read(&byte, 1) == 0) return -1;
        ++consumed;
        if (consumed >= limit) {
          if (stayAfter == kBackToStart) filter->seek(-consumed, kSeekCurrent);
          return -1;
        }
        if (byte != bytes[matched]) {
          // Back to just after this attempt's first byte.
          filter->seek(-matched, kSeekCurrent);
          consumed -= matched;
          failed = true;
          break;
        }
        ++matched;
      }
      if (!failed) {
        if (stayAfter == kBackToStart) filter->seek(-consumed, kSeekCurrent);
        return consumed;
      }
    }
    if (consumed >= limit) return -1;
  }
}

}  // namespace vantoki
