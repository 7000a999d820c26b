// Test helpers: reading a filter the way the system's readers do.
#ifndef VANTOKI_TESTING_STREAM_READING_H_
#define VANTOKI_TESTING_STREAM_READING_H_

#include <string>

#include "stream/stream_filter.h"

namespace vantoki {
namespace testing {

// The next byte through a one-byte read, or -1 at the end of the input.
inline int nextByte(StreamFilter& filter) {
  uint8_t byte;
  return filter.read(&byte, 1) == 1 ? byte : -1;
}

// Everything the filter still delivers, read to the end.
inline std::string readRest(StreamFilter& filter) {
  std::string bytes;
  for (int byte; (byte = nextByte(filter)) != -1;) {
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Everything the filter still delivers of an input of at most size bytes,
// in one read: a quick way to tell where the filter stands.
inline std::string readRestAtOnce(StreamFilter& filter, size_t size) {
  std::string bytes(size + 1, '\0');
  const int32_t n = filter.read(&bytes[0], static_cast<uint32_t>(size + 1));
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_STREAM_READING_H_
