#include "host/system/charset_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

TEST(ShiftJisOfUtf8, ConvertsAndWritesReferencesForWhatItLacks) {
  const struct {
    std::string utf8;
    std::string sjis;
  } cases[] = {
      {"", ""},
      {"<li class=\"a\">", "<li class=\"a\">"},
      // 台風ニュース
      {"\xE5\x8F\xB0\xE9\xA2\xA8\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82"
       "\xB9",
       "\x91\xE4\x95\x97\x83\x6A\x83\x85\x81\x5B\x83\x58"},
      // Half-width katakana, one byte each.
      {"\xEF\xBD\xB1", "\xB1"},
      // U+20BB7 and U+1F363 are not in code page 932.
      {"a\xF0\xA0\xAE\xB7"
       "b\xF0\x9F\x8D\xA3",
       "a&#134071;b&#127843;"},
  };
  for (const auto& c : cases) {
    std::string sjis = "old";
    EXPECT_TRUE(shiftJisOfUtf8(c.utf8, &sjis)) << c.utf8;
    EXPECT_EQ(c.sjis, sjis) << c.utf8;
  }
}

TEST(ShiftJisOfUtf8, RefusesWhatIsNotUtf8) {
  for (const std::string& bad :
       {std::string("\xFF"), std::string("a\xE5\x8F"), std::string("\xC0\xAF"),
        std::string("\xED\xA0\x80")}) {
    std::string sjis = "old";
    EXPECT_FALSE(shiftJisOfUtf8(bad, &sjis)) << bad;
    EXPECT_EQ("", sjis);
  }
}

}  // namespace
}  // namespace vantoki
