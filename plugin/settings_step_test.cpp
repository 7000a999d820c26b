/*
 * Checks the settings step through load: each case writes a settings file into a new temporary
 * directory, loads the plug-in with that directory as a host block, and compares headlineCount
 * afterwards. The fixture resets headlineCount to kDefaultHeadlineCount (8, as the expectations
 * show) around every test and unloads after it, so no count carries over from one test into the
 * next. Further tests cover a missing file, the separator that is always added, and execute
 * answering the configured number of headlines.
 */
#include "plugin/settings_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "headline/markers.h"
#include "platform/win32.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_directory.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::executeOn;
using testing::hostBlock;
using testing::TempDirectory;
using testing::TempFile;

class SettingsStep : public ::testing::Test {
 protected:
  void SetUp() override { headlineCount = kDefaultHeadlineCount; }
  void TearDown() override {
    unload();
    headlineCount = kDefaultHeadlineCount;
  }

  // headlineCount after a load of directory, starting from the default.
  static int32_t countAfterLoad(const std::string& directory) {
    // Reset here too, since one test body loads several times and each answer must come from this
    // load alone.
    headlineCount = kDefaultHeadlineCount;
    // load answers 1 whether or not a settings file is found, so the returned count, not this
    // answer, tells what was read.
    EXPECT_EQ(
        1, load(hostBlock(directory), static_cast<int32_t>(directory.size())));
    return headlineCount;
  }

  // headlineCount after a load of a directory whose settings file holds
  // bytes, starting from the default.
  static int32_t countFor(const std::string& bytes) {
    TempDirectory directory;
    // Written under exactly kSettingsFileName, the name settingsFilePath appends to the directory.
    directory.write(kSettingsFileName, bytes);
    return countAfterLoad(directory.path());
  }
};

TEST_F(SettingsStep, ReadsTheHeadlineCount) {
  // Over 3000 bytes, longer than the 1024 bytes that the case using it names; the key on the
  // following line must still be found.
  const std::string longLine = "; " + std::string(3000, 'x') + "=y";
  struct Case {
    const char* name;
    std::string bytes;
    int32_t expected;
  };
  // 8 is the default kept when no line sets the key exactly at a line's start, so "Headlines" or "
  // headlines" keep 8; 1 is the floor for a value read below 1. Example: "headlines=0" reads 0 and
  // is raised to 1; "4294967301" lies beyond the 32-bit range and gives INT32_MAX, its negative
  // gives 1.
  const Case cases[] = {
      {"empty file", "", 8},
      {"comments and empty lines only", "; a\r\n\r\n# b\n// c\r\r\n", 8},
      {"no line end", "headlines=5", 5},
      {"LF", "headlines=5\n", 5},
      {"CR LF", "headlines=5\r\n", 5},
      {"lone CR", "headlines=5\r", 5},
      {"mixed line ends before it", "a=1\rb=2\r\nc=3\nheadlines=5", 5},
      {"the example file",
       "; headline plug-in settings\r\n// one number\r\nheadlines=12\r\n", 12},
      {"letter case", "Headlines=5\n", 8},
      {"space before the key", " headlines=5\n", 8},
      {"space before '='", "headlines =5\n", 8},
      {"TAB before the key", "\theadlines=5\n", 8},
      {"space before the digits", "headlines= 5\n", 5},
      {"text after the digits", "headlines=5 items\n", 5},
      {"zero", "headlines=0\n", 1},
      {"negative", "headlines=-3\n", 1},
      {"not a number", "headlines=abc\n", 1},
      {"empty value", "headlines=\n", 1},
      {"'=' inside the value", "headlines=5=7\n", 5},
      {"first match wins", "headlines=3\nheadlines=9\n", 3},
      {"';' comment", "; headlines=4\n", 8},
      {"'#' comment", "# headlines=4\n", 8},
      {"'//' comment", "// headlines=4\n", 8},
      {"comment line without '='", ";headlines\n6\n", 8},
      {"one '/' is a key that does not match", "/headlines=4\n", 8},
      {"comment then the key", "// headlines=4\nheadlines=6\n", 6},
      {"key at a line end takes the next line", "headlines\n6\n", 6},
      {"key at a CR LF takes the next line's first field",
       "headlines\r\n6=7\r\n", 6},
      {"key at the end of the file", "a=1\nheadlines", 1},
      {"no match, last byte a lone CR", "a=1\r", 8},
      {"no match, no final line end", "a=1\nb", 8},
      {"after a line longer than 1024 bytes", longLine + "\r\nheadlines=7\r\n",
       7},
      {"key behind a long first field",
       std::string(1500, 'k') + "\nheadlines=7\n", 7},
      {"largest count", "headlines=2147483647\n", INT32_MAX},
      {"beyond the 32-bit range", "headlines=4294967301\n", INT32_MAX},
      {"far below the 32-bit range", "headlines=-4294967301\n", 1},
      {"Shift_JIS in comments and values",
       "; \x90\xDD\x92\xE8\r\nname=\x93\xFA\x96\x7B\r\nheadlines=4\r\n", 4},
      {"NUL bytes in an earlier line", std::string("a\0b=1\nheadlines=2\n", 18),
       2},
      // A UTF-8 byte-order mark at the very start, as a Windows editor
      // saves it, is skipped; anywhere else it is part of a key.
      {"byte-order mark", "\xEF\xBB\xBFheadlines=3\r\n", 3},
      {"byte-order mark, then a comment", "\xEF\xBB\xBF; c\r\nheadlines=4\r\n",
       4},
      {"byte-order mark alone", "\xEF\xBB\xBF", 8},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFheadlines=3\n", 8},
      {"byte-order mark on the second line", "a=1\n\xEF\xBB\xBFheadlines=3\n",
       8},
      {"half a byte-order mark", "\xEF\xBBheadlines=3\n", 8},
      {"a file shorter than a byte-order mark", "\xEF", 8},
  };
  // The case name after << tells which case failed, since all share one test.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, countFor(c.bytes)) << c.name;
  }
}

TEST_F(SettingsStep, WithoutAFileTheCountStays) {
  TempDirectory empty;
  EXPECT_EQ(8, countAfterLoad(empty.path()));
  // A count set before the load survives a directory with no settings file: headlineCount is
  // written only when a count was found.
  headlineCount = 3;
  EXPECT_EQ(1, load(hostBlock(empty.path()),
                    static_cast<int32_t>(empty.path().size())));
  EXPECT_EQ(3, headlineCount) << "an earlier count is kept";
}

TEST_F(SettingsStep, TheSeparatorIsAlwaysAdded) {
  TempDirectory directory;
  directory.write(kSettingsFileName, "headlines=4\n");
  // A directory that already ends in the separator gives two in a row,
  // which the system reads as one.
  EXPECT_EQ(4, countAfterLoad(directory.path() + kPathSeparator));
  // A count with a final NUL names the same directory.
  EXPECT_EQ(4, countAfterLoad(directory.path() + std::string(1, '\0')));

  // Without the separator the name would run on into "<dir>vantoki.dat".
  TempDirectory empty;
  // A file named by directory and name joined without a separator; the load must not read its 9.
  const std::string runOn = empty.path() + kSettingsFileName;
  std::FILE* file = std::fopen(runOn.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  std::fputs("headlines=9\n", file);
  std::fclose(file);
  // 8, the default, shows that the run-on file was not read.
  EXPECT_EQ(8, countAfterLoad(empty.path()));
  std::remove(runOn.c_str());
}

TEST_F(SettingsStep, ExecuteAnswersTheConfiguredCount) {
  std::string page = "<html>" + testing::kNews;
  std::string all;
  // Twelve headers, News 1 to News 12, each giving one line in all.
  for (int i = 1; i <= 12; ++i) {
    const std::string text = "News " + std::to_string(i);
    page += "<div>" + testing::kStart + text + testing::kEnd + "</div>\r\n";
    all += testing::line(text + " ");
  }
  TempFile pageFile(page);
  auto answerWith = [&](const std::string& settings) {
    // countFor loads with these settings; only the headlineCount it leaves matters here, not its
    // answer.
    countFor(settings);
    int32_t count = 0;
    return executeOn(pageFile.path(), &count);
  };
  const std::string three = answerWith("headlines=3\r\n");
  // The expected text stops two bytes short of where "News 4" begins, as testing::line lays the
  // lines out, so a count of 3 answers exactly the first three lines.
  EXPECT_EQ(all.substr(0, all.find("News 4") - 2), three);
  // 100 exceeds the twelve headlines: all twelve come back, and INT32_MAX answers the same.
  const std::string hundred = answerWith("headlines=100\r\n");
  EXPECT_EQ(all, hundred);
  EXPECT_EQ(hundred, answerWith("headlines=2147483647\r\n"));
  // headlines=0 is raised to 1, so only the first headline comes back.
  EXPECT_EQ(all.substr(0, all.find("News 2") - 2),
            answerWith("headlines=0\r\n"));
}

}  // namespace
}  // namespace vantoki
