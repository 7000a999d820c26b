// Fuzzes the headline request with arbitrary pages. The first input byte
// chooses headlineCount (1 to 16); the rest is the page file. Whatever the
// page holds, execute must answer a block of the size it reports: one of the
// two messages, or lines of "■", a headline of at most 84 bytes, CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "plugin/answer_texts.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "page fuzzer: %s\n", what);
    std::abort();
  }
}

// Blanks and tags never reach a headline as themselves, so CR LF ends each
// line and nothing else does.
void checkLines(const std::string& answer) {
  check(!answer.empty(), "empty answer");
  size_t at = 0;
  while (at < answer.size()) {
    check(answer.compare(at, 2, "\x81\xA1") == 0, "line without bullet");
    size_t end = answer.find("\r\n", at + 2);
    check(end != std::string::npos, "line without CR LF");
    const std::string headline = answer.substr(at + 2, end - at - 2);
    check(headline.size() <= 84, "headline longer than 84 bytes");
    check(headline.find_first_of(std::string("\0\t\r\n<", 5)) ==
              std::string::npos,
          "NUL, blank or tag byte in a headline");
    check(headline.empty() || headline[0] != ' ', "headline starts blank");
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path =
      "vantoki-fuzz-" + std::to_string(getpid()) + ".html";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  vantoki::headlineCount = 1 + data[0] % 16;
  int32_t count = 0;
  std::string answer = vantoki::testing::executeOn(path, &count);
  std::remove(path.c_str());

  check(answer != "<null>", "no answer block");
  check(static_cast<size_t>(count) == answer.size(), "count and size differ");
  if (answer == vantoki::notFoundMessage) {
    std::abort();  // the file was just written: it must open
  }
  if (answer != vantoki::parseFailedMessage) checkLines(answer);
  return 0;
}
