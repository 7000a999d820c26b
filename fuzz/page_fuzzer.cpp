// Fuzzes the headline request with arbitrary pages, against the answers
// that the request's steps give with the marker searches made every way
// (byte by byte, and in place with each block scan). The first input byte
// chooses headlineCount (1 to 16); the rest is the page file. Whatever the
// page holds, execute must answer a block exactly as large as the count it
// reports, with no NUL at its end: one of the two messages, or at most
// headlineCount lines of "■", a headline of at most 84 bytes, CR LF.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "headline/markers.h"
#include "plugin/answer_texts.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "stream/buffered_filter.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/search_ways.h"
#include "text/text_string.h"

namespace {

using vantoki::testing::kBullet;

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "page fuzzer", what);
}

// Blanks and tags never reach a headline as themselves, so CR LF ends each
// line and nothing else does.
void checkLines(const std::string& answer, int32_t headlineCount) {
  check(!answer.empty(), "empty answer");
  size_t at = 0;
  int32_t lines = 0;
  while (at < answer.size()) {
    check(answer.compare(at, kBullet.size(), kBullet) == 0,
          "line without bullet");
    size_t end = answer.find("\r\n", at + 2);
    check(end != std::string::npos, "line without CR LF");
    const std::string headline = answer.substr(at + 2, end - at - 2);
    check(headline.size() <= 84, "headline longer than 84 bytes");
    check(headline.find_first_of(std::string("\0\t\r\n<", 5)) ==
              std::string::npos,
          "NUL, blank or tag byte in a headline");
    check(headline.empty() || headline[0] != ' ', "headline starts blank");
    at = end + 2;
    ++lines;
  }
  check(lines <= headlineCount, "more lines than headlineCount");
}

// The answer by the request's steps, with the marker searches and the
// cleaner made the way `way` makes them (see testing/search_ways.h).
std::string referenceAnswer(const std::string& path, int32_t headlineCount,
                            vantoki::testing::SearchWay way) {
  vantoki::BufferedFilter page;
  if (page.open(path.c_str(), vantoki::kOpenRead) == 0) {
    return vantoki::notFoundMessage;
  }
  if (vantoki::testing::findMarkerBy(way, &page, vantoki::newsStartMarker,
                                     vantoki::kNoLimit,
                                     vantoki::kAfterMatch) == -1) {
    return vantoki::parseFailedMessage;
  }
  std::string answer;
  vantoki::TextString headline;
  for (int32_t i = 0; i < headlineCount; ++i) {
    if (vantoki::testing::extractHeadlineBy(way, &headline, &page) != 1) break;
    answer += vantoki::testing::line(headline.text());
  }
  return answer.empty() ? std::string(vantoki::parseFailedMessage) : answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = vantoki::fuzz::scratchName("page.html");
  if (!vantoki::fuzz::writeFile(path, data + 1, size - 1)) return 0;

  vantoki::headlineCount = 1 + data[0] % 16;
  int32_t count = static_cast<int32_t>(path.size());
  HGLOBAL answer = ::execute(vantoki::testing::hostBlock(path), &count);
  std::string references[std::size(vantoki::testing::kSearchWays)];
  for (size_t i = 0; i < std::size(references); ++i) {
    references[i] = referenceAnswer(path, vantoki::headlineCount,
                                    vantoki::testing::kSearchWays[i]);
  }
  std::remove(path.c_str());

  check(answer != nullptr, "no answer block");
  check(count > 0, "an empty or negative count");
  // The sanitizer's allocator knows each block's requested size exactly.
  check(__sanitizer_get_allocated_size(answer) == static_cast<size_t>(count),
        "count and block size differ");
  const std::string text(static_cast<const char*>(answer),
                         static_cast<size_t>(count));
  GlobalFree(answer);
  check(text.back() != '\0', "the answer ends in a NUL");
  // The file was just written: it must open.
  check(text != vantoki::notFoundMessage, "the page was not found");
  if (text != vantoki::parseFailedMessage) {
    checkLines(text, vantoki::headlineCount);
  }
  for (size_t i = 0; i < std::size(references); ++i) {
    if (references[i] != text) {
      std::fprintf(
          stderr, "searched %s:\n",
          vantoki::testing::searchWayName(vantoki::testing::kSearchWays[i]));
      check(false, "the answer differs from the request's steps");
    }
  }
  return 0;
}
