// Test helper: calls the exports the way a host does.
#ifndef VANTOKI_TESTING_HOST_CALLS_H_
#define VANTOKI_TESTING_HOST_CALLS_H_

#include <cstdint>
#include <string>

#include "host/host_block.h"
#include "platform/host_platform.h"
#include "platform/win32.h"
#include "plugin/exports.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace testing {

// A host block holding bytes, as a host hands it in.
inline HGLOBAL hostBlock(const std::string& bytes) {
  return newHostBlock(bytes.data(), bytes.size());
}

// What execute answers for block, handed in with the count *count, the
// answer released as a host releases it; *count receives the count written
// back. Answers the answer's bytes, or, when the answer breaks the block
// convention, a text in angle brackets that says how, so that comparing it
// with the expected answer checks the convention too:
//   "<null>"             no block;
//   "<count N>"          a block with a count of 0 or below;
//   "<block of N bytes>" a block smaller than its count, or, where the
//                        system records block sizes, of another size;
//   "<ends in NUL>"      the answer's last byte is a NUL.
inline std::string answerFor(HGLOBAL block, int32_t* count) {
  HGLOBAL answer = execute(block, count);
  if (answer == nullptr) return "<null>";
  std::string bytes;
  std::size_t size = GlobalSize(answer);
  if (*count <= 0) {
    bytes = "<count " + std::to_string(*count) + ">";
  } else if (size < static_cast<std::size_t>(*count) ||
             (recordedBlockSize(answer, &size) &&
              size != static_cast<std::size_t>(*count))) {
    bytes = "<block of " + std::to_string(size) + " bytes>";
  } else {
    bytes.assign(static_cast<const char*>(answer),
                 static_cast<std::size_t>(*count));
    if (bytes.back() == '\0') bytes = "<ends in NUL>";
  }
  GlobalFree(answer);
  return bytes;
}

// answerFor a block holding path, sent with `extra` bytes after it (such as
// a final NUL) and the count of both.
inline std::string executeOn(const std::string& path, int32_t* count,
                             const std::string& extra = "") {
  *count = static_cast<int32_t>(path.size() + extra.size());
  return answerFor(hostBlock(path + extra), count);
}

// answerFor a page file holding page.
inline std::string answerForPage(const std::string& page) {
  TempFile file(page);
  int32_t count = 0;
  return executeOn(file.path(), &count);
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_HOST_CALLS_H_
