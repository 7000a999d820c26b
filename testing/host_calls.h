// Test helper: calls the exports the way a host does.
#ifndef VANTOKI_TESTING_HOST_CALLS_H_
#define VANTOKI_TESTING_HOST_CALLS_H_

#include <cstring>
#include <string>

#include "platform/host_platform.h"
#include "platform/win32.h"
#include "plugin/exports.h"

namespace vantoki {
namespace testing {

// A host block holding bytes, as a host hands it in.
inline HGLOBAL hostBlock(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(0x0040, bytes.size());
  if (block != nullptr && !bytes.empty()) {
    std::memcpy(block, bytes.data(), bytes.size());
  }
  return block;
}

// What execute answers for the path (sent with `extra` bytes after it,
// such as a final NUL), released as a host releases it. *count receives the
// count written back; a null block gives the text "<null>", and where the
// system records block sizes, a block of another size than the count gives
// "<block of N bytes>".
inline std::string executeOn(const std::string& path, int32_t* count,
                             const std::string& extra = "") {
  *count = static_cast<int32_t>(path.size() + extra.size());
  HGLOBAL answer = execute(hostBlock(path + extra), count);
  if (answer == nullptr) return "<null>";
  std::size_t size = 0;
  if (recordedBlockSize(answer, &size) &&
      size != static_cast<std::size_t>(*count)) {
    GlobalFree(answer);
    return "<block of " + std::to_string(size) + " bytes>";
  }
  std::string bytes(static_cast<const char*>(answer),
                    static_cast<size_t>(*count));
  GlobalFree(answer);
  return bytes;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_HOST_CALLS_H_
