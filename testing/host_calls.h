// Test helper: calls the exports the way a host does.
#ifndef VANTOKI_TESTING_HOST_CALLS_H_
#define VANTOKI_TESTING_HOST_CALLS_H_

#include <cstdint>
#include <string>

#include "host/protocol/plugin_blocks.h"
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
// answer taken and released as a host takes it (takeAnswer); *count
// receives the count written back. Answers the answer's bytes, or, when the
// answer breaks the block convention, what is wrong in angle brackets
// ("<the plug-in answered no block>", say), so that comparing it with the
// expected answer checks the convention too.
inline std::string answerFor(HGLOBAL block, int32_t* count) {
  std::string bytes;
  std::string why;
  HGLOBAL answer = execute(block, count);
  if (!takeAnswer(answer, *count, &bytes, &why)) {
    return "<" + why + ">";
  }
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
