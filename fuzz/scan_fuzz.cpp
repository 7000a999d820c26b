// Fuzzes the host's own scan of a page (scanPage) against the plug-in's
// answer for the same page. The first input byte chooses headlineCount (1
// to 16); the rest is the page. Whatever the page holds:
//   - the scan's article headers are the answer's headlines, one for one
//     and in order (the headline of each is the answer's line without its
//     bullet), and there are none when the answer is the parse-failure
//     message;
//   - the scan finds the news start and a first headline exactly when the
//     plug-in answers headlines;
//   - the title is at most kMostTitleBytes, and each link is URL text or
//     empty.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/page/page_scan.h"
#include "host/protocol/answer.h"
#include "host/system/url_resolve.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "scan fuzzer", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = vantoki::fuzz::scratchName("scan.html");
  if (!vantoki::fuzz::writeFile(path, data + 1, size - 1)) return 0;
  vantoki::headlineCount = 1 + data[0] % 16;

  int32_t count = 0;
  const std::string bytes = vantoki::testing::executeOn(path, &count);
  const vantoki::Answer answer =
      vantoki::readAnswer(bytes.data(), bytes.size());
  vantoki::ScanExtras extras;
  extras.title = true;
  extras.headers = vantoki::headlineCount;
  const vantoki::PageScan scan = vantoki::scanPage(path, extras);

  check(scan.opened && answer.form != vantoki::AnswerForm::kNotFound,
        "the page was just written and does not open");
  const bool headlines = answer.form == vantoki::AnswerForm::kHeadlines;
  check(headlines ==
            (scan.has(vantoki::Marker::kNewsStart) && scan.firstHeadline == 1),
        "the scan's first headline disagrees with the plug-in's answer");
  const std::vector<std::string> answered = answer.lines();
  const std::size_t lines = headlines ? answered.size() : 0;
  check(scan.headers.size() == lines,
        "the scan's headers are not the answer's headlines");
  for (std::size_t i = 0; i < scan.headers.size(); ++i) {
    check(vantoki::testing::kBullet + scan.headers[i].headline == answered[i],
          "a header's headline is not the answer's line");
    const std::string& link = scan.headers[i].link;
    check(link.empty() || vantoki::isUrlText(link),
          "a link that is not URL text");
  }
  check(scan.title.size() <= vantoki::kMostTitleBytes, "a title too long");
  return 0;
}
