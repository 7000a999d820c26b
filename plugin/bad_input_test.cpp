// Bad input through the exports: whatever the page, the path or the count,
// execute answers a usable block (a message or headlines, exactly as large
// as its count, never ending in NUL), releases the block it was given, and
// writes nothing to disk. Leaks show under valgrind and LeakSanitizer, which
// run this program too.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "headline/extract_headline.h"
#include "headline/markers.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_directory.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::hostBlock;
using testing::TempDirectory;
using testing::TempFile;

using testing::kEnd;
using testing::kNews;
using testing::kNotFound;
using testing::kParseFailed;
using testing::kStart;
using testing::line;

// The names in the working directory, but for the files of the test
// helpers and fuzz targets, which programs running side by side make and
// remove there.
std::set<std::string> workingDirectory() {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vantoki-test-", 0) != 0 &&
        name.rfind("vantoki-dir-", 0) != 0 &&
        name.rfind("vantoki-fuzz-", 0) != 0) {
      names.insert(name);
    }
  }
  return names;
}

std::string answerForPath(const std::string& path) {
  int32_t count = 0;
  return testing::executeOn(path, &count);
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    unload();
    headlineCount = kDefaultHeadlineCount;
    before_ = workingDirectory();
  }
  void TearDown() override {
    unload();
    headlineCount = kDefaultHeadlineCount;
  }
  // No file came or went.
  void expectNothingWritten() { EXPECT_EQ(before_, workingDirectory()); }

 private:
  std::set<std::string> before_;
};

TEST_F(BadInput, Pages) {
  const std::string hundredKb(100 * 1024, 'a');
  struct Case {
    const char* name;
    std::string page;
    std::string expected;
  };
  const Case cases[] = {
      {"empty file", "", kParseFailed},
      {"no news start", "<html>" + kStart + "x" + kEnd, kParseFailed},
      {"cut off inside the first header", kNews + kStart + "abc", kParseFailed},
      {"cut off inside the second header",
       kNews + kStart + "one" + kEnd + kStart + "tw", line("one ")},
      {"cut off inside the news start", kNews.substr(0, 20), kParseFailed},
      {"cut off inside the end marker",
       kNews + kStart + "abc" + kEnd.substr(0, 26), kParseFailed},
      {"NUL and stray lead bytes everywhere",
       std::string("\0\x81<html>\x82", 9) + kNews + std::string("\0\xFC", 2) +
           kStart +
           std::string("\x81"
                       "a\0b\x9F",
                       5) +
           kEnd + "\x80" + std::string("\x81", 1) + kStart + "\x9F" + kEnd +
           std::string("\0", 1),
       line("\x81"
            "a") +
           line("\x9F ")},
      {"a lead byte before a marker does not hide it",
       kNews + "\x81" + kStart + "x" + kEnd, line("x ")},
      {"a header of 100 KB", kNews + kStart + hundredKb + kEnd,
       line(std::string(80, 'a') + cutMark)},
      {"a tag that never closes inside the header",
       kNews + kStart + "<b abc" + kEnd + "tail", kParseFailed},
      {"only empty headers", kNews + kStart + kEnd + kStart + " <br> " + kEnd,
       kParseFailed},
  };
  for (const Case& c : cases) {
    TempFile file(c.page);
    EXPECT_EQ(c.expected, answerForPath(file.path())) << c.name;
    EXPECT_EQ(c.page, file.contents()) << c.name << ": the page was changed";
  }
  expectNothingWritten();
}

TEST_F(BadInput, PathsAndCounts) {
  const std::string page = kNews + kStart + "one" + kEnd;
  TempFile file(page);
  const std::string path = file.path();
  TempFile missing;
  TempDirectory directory;
  // A Shift_JIS name whose trail bytes include 0x5C, the Windows separator.
  const std::string japanese = directory.path() + kPathSeparator +
                               "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67.html";
  ASSERT_TRUE(testing::writeFile(japanese, page));
  struct Case {
    const char* name;
    HGLOBAL block;
    int32_t count;
    std::string expected;
  };
  const Case cases[] = {
      {"a missing file", hostBlock(missing.path()),
       static_cast<int32_t>(std::string(missing.path()).size()), kNotFound},
      {"a Shift_JIS path", hostBlock(japanese),
       static_cast<int32_t>(japanese.size()), line("one ")},
      {"count 0", hostBlock(path), 0, kNotFound},
      {"a negative count", hostBlock(path), -5, kNotFound},
      {"the most negative count", hostBlock(path), INT32_MIN, kNotFound},
      {"a count beyond the block", hostBlock(path + std::string(1, '\0')),
       INT32_MAX, line("one ")},
      {"a count one short", hostBlock(path),
       static_cast<int32_t>(path.size()) - 1, kNotFound},
      {"a null block", nullptr, 12, kNotFound},
      {"a null block and count 0", nullptr, 0, kNotFound},
  };
  for (const Case& c : cases) {
    int32_t count = c.count;
    EXPECT_EQ(c.expected, testing::answerFor(c.block, &count)) << c.name;
  }
  // A folder is no page: a system that refuses to open one gives the
  // not-found message, one that opens it reads nothing from it.
  const std::string folder = answerForPath(directory.path());
  EXPECT_TRUE(folder == kNotFound || folder == kParseFailed) << folder;
  EXPECT_EQ(page, file.contents());
  std::remove(japanese.c_str());
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(directory.path(), error))
      << "a file was written into the page's folder";
  expectNothingWritten();
}

TEST_F(BadInput, HeadlineCounts) {
  std::string page = kNews;
  std::string all;
  for (int i = 1; i <= 3; ++i) {
    page += kStart + "n" + std::to_string(i) + kEnd;
    all += line("n" + std::to_string(i) + " ");
  }
  TempFile file(page);
  struct Case {
    int32_t count;
    std::string expected;
  };
  // The settings step never sets a count below 1, but the request itself
  // stands any value.
  const Case cases[] = {
      {0, kParseFailed}, {-1, kParseFailed}, {INT32_MIN, kParseFailed},
      {1, line("n1 ")},  {INT32_MAX, all},
  };
  for (const Case& c : cases) {
    headlineCount = c.count;
    EXPECT_EQ(c.expected, answerForPath(file.path())) << c.count;
  }
}

TEST_F(BadInput, ExecuteBeforeLoadAndAfterUnload) {
  TempFile file(kNews + kStart + "one" + kEnd);
  EXPECT_EQ(nullptr, pluginDirectory);
  EXPECT_EQ(line("one "), answerForPath(file.path())) << "before load";
  EXPECT_EQ(1, load(hostBlock("."), 1));
  EXPECT_EQ(1, unload());
  EXPECT_EQ(line("one "), answerForPath(file.path())) << "after unload";
}

}  // namespace
}  // namespace vantoki
