/*
 * Drives answerHeadlines through the testing helpers, which put a page in a temporary file and
 * return the answered block as a string. Each answer is compared byte for byte against line() and
 * the two message texts. Pages are built from the shared marker strings, kNews first and then
 * headers, so each test varies only the part it checks. TearDown restores headlineCount because
 * several tests change it.
 */
#include "plugin/headline_request.h"

#include <gtest/gtest.h>

#include <string>

#include "headline/extract_headline.h"
#include "headline/markers.h"
#include "plugin/answer_texts.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::answerForPage;
using testing::executeOn;
using testing::TempFile;

using testing::kEnd;
using testing::kNews;
using testing::kNotFound;
using testing::kParseFailed;
using testing::kStart;
using testing::line;

// Puts the markers around content and surrounds them with article markup and body text, so each
// headline sits in the kind of page that is parsed.
std::string header(const std::string& content) {
  return "<div class=\"article\">\r\n" + kStart + content + kEnd +
         "\r\n<p>body text</p></div>\r\n";
}

class HeadlineRequest : public ::testing::Test {
 protected:
  void TearDown() override { headlineCount = kDefaultHeadlineCount; }
};

TEST_F(HeadlineRequest, TheMessagesAreExactlyTheirBytes) {
  // The not-found text is 56 bytes with its CR LF. The parse-failure text is 69 bytes, the 67-byte
  // lead and the final CR LF, plus the address.
  EXPECT_EQ(56u, kNotFound.size());
  EXPECT_EQ(69u + std::string(VANTOKI_CONTACT_ADDRESS).size(),
            kParseFailed.size());
  EXPECT_EQ(std::string(parseFailedLead) + VANTOKI_CONTACT_ADDRESS + "\r\n",
            kParseFailed);
  EXPECT_EQ("\r\n", kNotFound.substr(54));
  EXPECT_EQ("\x81\xA8 ", std::string(parseFailedLead).substr(64));
}

TEST_F(HeadlineRequest, OneHeaderOfThreeLettersGivesEightBytes) {
  std::string answer = answerForPage("<html>" + kNews + header("abc"));
  EXPECT_EQ(
      "\x81\xA1"
      "abc \r\n",
      answer);
  // The answer is 8 bytes: 2 for the bullet, 3 letters, the trailing space that the extracted
  // headline carries, and CR LF.
  EXPECT_EQ(8u, answer.size());
}

TEST_F(HeadlineRequest, AnswersAtMostHeadlineCountLinesInPageOrder) {
  std::string page = "<html>" + kNews;
  std::string all;
  for (int i = 1; i <= 12; ++i) {
    std::string text = "News " + std::to_string(i);
    page += header("<h2>" + text + "</h2>");
    all += line(text + " ");
  }
  struct Case {
    int32_t count;
    size_t lines;
  } cases[] = {{8, 8}, {1, 1}, {12, 12}, {13, 12}, {100000000, 12}};
  for (const Case& c : cases) {
    headlineCount = c.count;
    std::string answer = answerForPage(page);
    std::string expected;
    for (size_t i = 1; i <= c.lines; ++i) {
      expected += line("News " + std::to_string(i) + " ");
    }
    EXPECT_EQ(expected, answer) << "headlineCount " << c.count;
  }
}

TEST_F(HeadlineRequest, HeadersBeforeTheNewsStartAreNeverAnswered) {
  std::string answer = answerForPage(header("pickup") + kNews +
                                     header("first") + header("second"));
  EXPECT_EQ(line("first ") + line("second "), answer);
}

TEST_F(HeadlineRequest, AnEmptyHeaderEndsTheCollection) {
  EXPECT_EQ(line("one ") + line("two "),
            answerForPage(kNews + header("one") + header("two") +
                          header(" <br> ") + header("four")));
  // An empty first header leaves nothing collected, so the parse failure comes back even though
  // later headers have text.
  EXPECT_EQ(kParseFailed, answerForPage(kNews + header("") + header("two") +
                                        header("three")));
}

TEST_F(HeadlineRequest, AMissingOrOpenHeaderEndsTheCollection) {
  EXPECT_EQ(line("one "),
            answerForPage(kNews + header("one") + kStart + "open"));
  EXPECT_EQ(kParseFailed, answerForPage(kNews + "<p>no headers</p>"));
  EXPECT_EQ(kParseFailed, answerForPage(kNews + kStart + "never closed"));
}

TEST_F(HeadlineRequest, APageWithoutTheNewsStartGivesTheParseFailure) {
  EXPECT_EQ(kParseFailed, answerForPage(header("a") + header("b")));
  EXPECT_EQ(kParseFailed, answerForPage(""));
  // A near miss of the marker is not the marker.
  std::string nearMiss = kNews.substr(0, 24) + " " + header("a");
  EXPECT_EQ(kParseFailed, answerForPage(nearMiss));
}

TEST_F(HeadlineRequest, AMissingFileGivesTheNotFoundMessage) {
  TempFile missing;
  int32_t count = 0;
  EXPECT_EQ(kNotFound, executeOn(missing.path(), &count));
  EXPECT_EQ(56, count);
  // An empty path fails to open, like a missing file, and the count is rewritten to 56.
  EXPECT_EQ(kNotFound, executeOn("", &count));
  EXPECT_EQ(56, count);
}

TEST_F(HeadlineRequest, APathCountWithAFinalNulOpensTheSameFile) {
  TempFile file(kNews + header("same"));
  int32_t count = 0;
  EXPECT_EQ(line("same "),
            executeOn(file.path(), &count, std::string(1, '\0')));
  // The answer is 9 bytes: bullet 2, "same" 4, space 1 and CR LF 2.
  EXPECT_EQ(9, count);
}

TEST_F(HeadlineRequest, CutHeadlinesAndShiftJisPassThrough) {
  const std::string mi = "\x8C\xA9";  // 見
  std::string longText;
  for (int i = 0; i < 50; ++i) longText += mi;
  std::string answer = answerForPage(kNews + header(longText) +
                                     header("\x83\x6A\x83\x85 &amp;"));
  // Fifty two-byte characters are cut at 80 bytes, an even offset, before cutMark. The text &amp;
  // passes through as written.
  EXPECT_EQ(
      line(longText.substr(0, 80) + cutMark) + line("\x83\x6A\x83\x85 &amp; "),
      answer);
}

TEST_F(HeadlineRequest, AMarkerAcrossTheBufferEdgeIsFound) {
  // These paddings place kNews at and around offsets 1024 and 2048, so at least one of them lays
  // it across the buffer edge that the test is named for.
  for (size_t pad : {1000u, 1010u, 1023u, 1024u, 2040u}) {
    std::string page = std::string(pad, '<') + kNews + header("edge");
    EXPECT_EQ(line("edge "), answerForPage(page)) << "padding " << pad;
  }
}

TEST_F(HeadlineRequest, AZeroOrNegativeCountAnswersTheParseFailure) {
  headlineCount = 0;
  // With a count of zero or below, the loop never runs, so even a valid page answers the parse
  // failure.
  EXPECT_EQ(kParseFailed, answerForPage(kNews + header("a")));
  headlineCount = -5;
  EXPECT_EQ(kParseFailed, answerForPage(kNews + header("a")));
}

TEST_F(HeadlineRequest, ANullCountPointerAnswersNoBlock) {
  EXPECT_EQ(nullptr, answerHeadlines(testing::hostBlock("x"), nullptr));
}

}  // namespace
}  // namespace vantoki
