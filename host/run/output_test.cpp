#include "host/run/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/temp_file.h"

namespace vantoki {
namespace {

// A stream of the test's own, into a file, and what was written to it.
class Captured {
 public:
  Captured() : file_(std::fopen(written_.path(), "wb")) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* file() const { return file_; }

  std::string text() const {
    std::fflush(file_);
    return written_.contents();
  }

 private:
  testing::TempFile written_;
  std::FILE* file_;
};

// Two lines of a page: a headline in Shift_JIS ("■あ") and one that holds
// a terminal's escape.
Answer answerOfTwo() {
  Answer answer;
  answer.bytes =
      "\x81\xA1\x82\xA0\r\n"
      "\x81\xA1"
      "B\x1B[31m\r\n";
  return answer;
}

PageReport reportOf(const std::string& page, const Answer& answer) {
  PageReport report;
  report.page = page;
  report.answer = &answer;
  report.shown = answer.lines();
  report.fetched = "2026-01-01T00:00:00Z";
  return report;
}

// Each format prints two pages' reports to the stream it is given, and
// nothing to standard output.
TEST(Output, PrintsEachFormatToItsStream) {
  struct Case {
    Format format;
    bool headings;
    std::string printed;
  };
  const Case cases[] = {
      {Format::kText, true,
       "==> one.html <==\n\xE2\x96\xA0\xE3\x81\x82\n\xE2\x96\xA0"
       "B^[[31m\n"
       "\n==> two.html <==\n\xE2\x96\xA0\xE3\x81\x82\n\xE2\x96\xA0"
       "B^[[31m\n"},
      {Format::kText, false,
       "\xE2\x96\xA0\xE3\x81\x82\n\xE2\x96\xA0"
       "B^[[31m\n"
       "\xE2\x96\xA0\xE3\x81\x82\n\xE2\x96\xA0"
       "B^[[31m\n"},
      {Format::kRaw, true,
       "==> one.html <==\n\x81\xA1\x82\xA0\r\n\x81\xA1"
       "B\x1B[31m\r\n"
       "\n==> two.html <==\n\x81\xA1\x82\xA0\r\n\x81\xA1"
       "B\x1B[31m\r\n"},
      {Format::kAtom, true, ""},
  };
  const Answer answer = answerOfTwo();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    Captured stream;
    Output output(c.format, c.headings, stream.file());
    output.report(reportOf("one.html", answer));
    output.report(reportOf("two.html", answer));
    EXPECT_FALSE(output.failed());
    EXPECT_EQ(c.printed, stream.text());
  }
}

// JSON: one object a line, and one even when nothing is new; the feed
// goes out as it is.
TEST(Output, PrintsJsonObjectsAndFeeds) {
  const Answer answer = answerOfTwo();
  Captured stream;
  Output output(Format::kJson, true, stream.file());
  PageReport report = reportOf("http://u:secret@example.jp/", answer);
  report.web = true;
  report.httpStatus = 200;
  output.report(report);
  report.shown.clear();
  report.round = 2;
  output.report(report);
  output.feed("<feed/>\n");
  const std::string text = stream.text();
  const std::size_t first = text.find('\n');
  const std::size_t second = text.find('\n', first + 1);
  ASSERT_NE(std::string::npos, second);
  const auto one = nlohmann::json::parse(text.substr(0, first));
  EXPECT_EQ("http://u:***@example.jp/", one["page"]);
  EXPECT_EQ("headlines", one["status"]);
  EXPECT_EQ(200, one["http_status"]);
  EXPECT_EQ(1, one["round"]);
  // Headlines without their bullet, in UTF-8; JSON escapes the controls.
  EXPECT_EQ("\xE3\x81\x82", one["headlines"][0]);
  EXPECT_EQ("B\x1B[31m", one["new"][1]);
  EXPECT_NE(std::string::npos, text.find("B\\u001b[31m"));
  const auto two =
      nlohmann::json::parse(text.substr(first + 1, second - first - 1));
  EXPECT_EQ(2, two["round"]);
  EXPECT_TRUE(two["new"].empty());
  EXPECT_EQ("<feed/>\n", text.substr(second + 1));
}

// Text and JSON show headlines as a reader reads them: references
// decoded (a decoded control escaped as any other), no blank at the end;
// --raw prints the plug-in's bytes.
TEST(Output, ShowsHeadlinesAsAReaderReadsThem) {
  Answer answer;
  answer.bytes = "\x81\xA1&quot;&#x1F363;&quot; &amp; &#27;[2J \r\n";
  const std::string shown = "\"\xF0\x9F\x8D\xA3\" & \x1B[2J";
  struct Case {
    Format format;
    std::string printed;
  };
  const Case cases[] = {
      {Format::kText, "\xE2\x96\xA0\"\xF0\x9F\x8D\xA3\" & ^[[2J\n"},
      {Format::kRaw, answer.bytes},
  };
  for (const Case& c : cases) {
    Captured stream;
    Output output(c.format, false, stream.file());
    output.report(reportOf("one.html", answer));
    EXPECT_EQ(c.printed, stream.text());
  }
  Captured stream;
  Output output(Format::kJson, false, stream.file());
  output.report(reportOf("one.html", answer));
  const auto object = nlohmann::json::parse(stream.text());
  EXPECT_EQ(shown, object["headlines"][0]);
  EXPECT_EQ(shown, object["new"][0]);
}

// A stream that takes no write fails the output, with the error.
TEST(Output, TellsAFailedWrite) {
  const testing::TempFile page("<html>");
  std::FILE* readOnly = std::fopen(page.path(), "rb");
  ASSERT_NE(nullptr, readOnly);
  const Answer answer = answerOfTwo();
  Output output(Format::kText, false, readOnly);
  EXPECT_FALSE(output.failed());
  output.report(reportOf("one.html", answer));
  EXPECT_TRUE(output.failed());
  EXPECT_NE(0, output.error());
  std::fclose(readOnly);
}

}  // namespace
}  // namespace vantoki
