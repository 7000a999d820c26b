/*
 * Checks settingNumber against a table of texts and findSetting against small files written by
 * TempFile. Each findSetting call opens, reads and closes its file by itself, so one file can
 * serve several calls and one value string can be checked across them.
 */
#include "text/settings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::TempFile;

TEST(SettingNumber, FollowsAtoiAndSaturates) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // The overflow rows put the clamp exactly one past each limit, at 2147483648 and -2147483649;
  // the last row shows that leading zeros add no weight, so 29 digits still give 12.
  const Case cases[] = {
      {"12", 12},
      {" \t\v\f\r\n42", 42},
      {"+7", 7},
      {"-3", -3},
      {"5 items", 5},
      {"5=7", 5},
      {"007", 7},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+-4", 0},
      {"- 4", 0},
      {"\x82\x50", 0},  // a full-width digit is not a digit
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999999", INT32_MIN},
      {"00000000000000000000000000012", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, settingNumber(c.text)) << '"' << c.text << '"';
  }
}

TEST(FindSetting, AnswersTheValueOfTheFirstMatchingLine) {
  // The comment line is passed over, and the first name line's value stops at its second "=",
  // giving first. The later name=second line is never read.
  TempFile file("# settings\r\nname=first=extra\r\nname=second\r\n");
  TextString key("name");
  TextString value("old");
  EXPECT_EQ(1, findSetting(file.path(), key, &value));
  EXPECT_STREQ("first", value.text());
}

TEST(FindSetting, LeavesTheValueAloneWhenNothingMatches) {
  TempFile file("other=1\nname\n");  // "name" takes the next line's field
  TempFile missing;
  TextString key("nom");
  TextString value("old");
  // The keys read are other, name and the empty text at the end, and none equals nom. Both calls
  // expect 0, and value must keep old through both of them.
  EXPECT_EQ(0, findSetting(file.path(), key, &value));
  EXPECT_EQ(0, findSetting(missing.path(), key, &value));
  EXPECT_STREQ("old", value.text());
}

TEST(FindSetting, CommentsAreJudgedByTheirFirstBytesOnly) {
  struct Case {
    const char* key;
    const char* file;
    const char* expected;  // null: not found
  };
  // Nothing is trimmed, so the leading space in " ;name" keeps that line from being a comment and
  // becomes part of its key.
  const Case cases[] = {
      {"/name", "/name=1\n", "1"},  // one "/" starts no comment
      {"//name", "//name=1\n", nullptr}, {";name", ";name=1\n", nullptr},
      {"#name", "#name=1\n", nullptr},   {"name", " ;name=1\nname=2\n", "2"},
      {" ;name", " ;name=1\n", "1"},  // the comment test looks at the start
  };
  for (const Case& c : cases) {
    TempFile file(c.file);
    TextString key(c.key);
    TextString value;
    EXPECT_EQ(c.expected != nullptr ? 1 : 0,
              findSetting(file.path(), key, &value))
        << c.file;
    if (c.expected != nullptr) {
      EXPECT_STREQ(c.expected, value.text()) << c.file;
    }
  }
}

// One file gives an empty value through an "=" followed by the line end, the other through a key
// part ending at the end of the file. Starting value at old shows that it was overwritten.
TEST(FindSetting, AnEmptyValueIsFound) {
  TempFile atEquals("name=\r\n");
  TempFile atEnd("name");
  TextString key("name");
  for (const TempFile* file : {&atEquals, &atEnd}) {
    TextString value("old");
    EXPECT_EQ(1, findSetting(file->path(), key, &value));
    EXPECT_STREQ("", value.text());
  }
}

}  // namespace
}  // namespace vantoki
