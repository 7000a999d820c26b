// Fuzzes the copy of a page with the plug-in's comments at its landmarks
// (writeLandmarkCopy) against a model of what the landmarks mean, read by
// the plug-in itself. The first input byte chooses headlineCount (1 to
// 16), the next three the landmarks' lengths (1 to 12 bytes), then come
// the landmarks (UTF-8, else refused) and the rest is the page. Whatever
// they hold:
//   - the outcome is the model's: the page's own comments when it holds
//     the news-start comment, else the landmark missing, else the count of
//     stretches marked;
//   - the plug-in's answer for the copy holds the page's headlines, in
//     order, and nothing else: each stretch between a headline start and
//     its end, cleaned by the plug-in on its own (a page of that one
//     header, the plug-in's header comments in it made plain tags), as
//     many as headlineCount asks for, up to the first that gives none;
//   - the copy is the page's bytes in order with only the comments and
//     breaks added, no more of them than the bound;
//   - the preview's stretches are the model's first ones, cut at their
//     bound, and it tells whether there are more.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "headline/markers.h"
#include "host/page/landmark_copy.h"
#include "host/system/charset_conversion.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"

namespace {

using vantoki::LandmarkOutcome;

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "landmark fuzzer", what);
}

const std::string kNews = vantoki::newsStartMarker;
const std::string kStart = vantoki::headerStartMarker;
const std::string kEnd = vantoki::headerEndMarker;

// What the landmarks mean in a page, by plain searches of the whole page.
struct Model {
  LandmarkOutcome outcome = LandmarkOutcome::kMarked;
  int missing = 0;
  std::vector<std::string> stretches;
};

Model modelOf(const std::string& page, const std::string (&marks)[3]) {
  Model model;
  if (page.find(kNews) != std::string::npos) {
    model.outcome = LandmarkOutcome::kOwnComments;
    return model;
  }
  std::size_t at = page.find(marks[0]);
  if (at == std::string::npos) {
    model.outcome = LandmarkOutcome::kMissing;
    return model;
  }
  at += marks[0].size();
  while (model.stretches.size() <
         static_cast<std::size_t>(vantoki::kMostMarkedHeadlines)) {
    const std::size_t start = page.find(marks[1], at);
    model.missing = 1;
    if (start == std::string::npos) break;
    const std::size_t from = start + marks[1].size();
    const std::size_t end = page.find(marks[2], from);
    model.missing = 2;
    if (end == std::string::npos) break;
    model.stretches.push_back(page.substr(from, end - from));
    at = end + marks[2].size();
  }
  if (model.stretches.empty()) model.outcome = LandmarkOutcome::kMissing;
  return model;
}

// text with every whole header comment of the plug-in's made "<x>": a tag
// to the cleaner, as the comment was, and no comment to the plug-in.
std::string plainTags(std::string text) {
  for (const std::string* comment : {&kStart, &kEnd}) {
    for (std::size_t at = text.find(*comment); at != std::string::npos;
         at = text.find(*comment, at)) {
      text.replace(at, comment->size(), "<x>");
    }
  }
  return text;
}

// The answer the plug-in owes the copy: each stretch cleaned on its own.
std::string expectedAnswer(const std::vector<std::string>& stretches,
                           int32_t count) {
  const int32_t asked = vantoki::headlineCount;
  vantoki::headlineCount = 1;
  const std::string failed = vantoki::testing::answerForPage("");
  std::string answer;
  for (std::size_t i = 0;
       i < stretches.size() && static_cast<int32_t>(i) < count; ++i) {
    const std::string line = vantoki::testing::answerForPage(
        kNews + kStart + plainTags(stretches[i]) + kEnd);
    if (line == failed) break;
    answer += line;
  }
  vantoki::headlineCount = asked;
  return answer.empty() ? failed : answer;
}

// Whether copy is page with only bytes added, and how many.
bool holdsThePage(const std::string& copy, const std::string& page) {
  std::size_t at = 0;
  for (char c : copy) {
    if (at < page.size() && page[at] == c) ++at;
  }
  return at == page.size();
}

void checkPreview(const std::string& path, const vantoki::Landmarks& marks,
                  const Model& model) {
  const vantoki::LandmarkPreview preview =
      vantoki::previewLandmarks(path, marks, 3, 20);
  check(preview.result.outcome == model.outcome, "the preview's outcome");
  if (model.outcome != LandmarkOutcome::kMarked) return;
  const std::size_t shown =
      model.stretches.size() < 3 ? model.stretches.size() : 3;
  check(preview.stretches.size() == shown, "the preview's stretch count");
  check(preview.more == (model.stretches.size() > 3), "the preview's more");
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string& whole = model.stretches[i];
    check(preview.stretches[i].size() <= 21 &&
              whole.compare(0, preview.stretches[i].size(),
                            preview.stretches[i]) == 0,
          "a preview's stretch is not the stretch's start");
    check(preview.cut[i] == (whole.size() > 20), "a preview's cut");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const std::string pagePath = vantoki::fuzz::scratchName("lm.html");
  static const std::string copyPath = vantoki::fuzz::scratchName("lm.copy");
  vantoki::headlineCount = 1 + data[0] % 16;
  vantoki::Landmarks marks;
  std::size_t at = 4;
  for (int i = 0; i < 3; ++i) {
    const std::size_t length = 1 + data[1 + i] % 12;
    if (at + length > size) return 0;
    marks.text[i].assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  const std::string page(reinterpret_cast<const char*>(data + at), size - at);
  if (!vantoki::fuzz::writeFile(pagePath, data + at, size - at)) return 0;
  std::FILE* out = std::fopen(copyPath.c_str(), "wb");
  if (out == nullptr) return 0;
  const vantoki::LandmarkResult result =
      vantoki::writeLandmarkCopy(pagePath, marks, out);
  std::fclose(out);

  std::string sjis[3];
  for (int i = 0; i < 3; ++i) {
    if (!vantoki::landmarkRefusal(marks.text[i]).empty() ||
        !vantoki::shiftJisOfUtf8(marks.text[i], &sjis[i])) {
      check(result.outcome == LandmarkOutcome::kBadText,
            "a landmark that is no UTF-8 taken");
      return 0;
    }
  }
  const Model model = modelOf(page, sjis);
  check(result.outcome == model.outcome, "the outcome is not the model's");
  if (model.outcome == LandmarkOutcome::kMissing) {
    check(static_cast<int>(result.missing) == model.missing,
          "the landmark said missing is not the model's");
  }
  checkPreview(pagePath, marks, model);
  if (model.outcome != LandmarkOutcome::kMarked) return 0;
  check(result.headlines == static_cast<int32_t>(model.stretches.size()),
        "the headlines marked are not the stretches");
  const std::string copy = vantoki::testing::readFile(copyPath);
  check(holdsThePage(copy, page), "the copy lost a byte of the page");
  check(copy.size() <=
            page.size() + kNews.size() +
                (kStart.size() + kEnd.size()) * model.stretches.size() +
                kStart.size() + page.size() / kStart.size(),
        "the copy is larger than its bound");
  int32_t count = 0;
  const std::string answer = vantoki::testing::executeOn(copyPath, &count);
  check(answer == expectedAnswer(model.stretches, vantoki::headlineCount),
        "the plug-in's answer for the copy is not the page's headlines");
  return 0;
}
