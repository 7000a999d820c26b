#include "host/page/html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "host/system/url_resolve.h"

namespace vantoki {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(DecodeReferences, DecodesNamedAndNumericReferencesOnce) {
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>"},
      {"&amp;lt;", "&lt;"},  // once: the result is text
      {"&quot;&apos;&AMP;&LT;&GT;&QUOT;", "\"'&<>\""},
      {"a&nbsp;b",
       "a\xC2\xA0"
       "b"},
      {"&copy;&reg;&trade;", "\xC2\xA9\xC2\xAE\xE2\x84\xA2"},
      {"&hellip;&mdash;&ndash;", "\xE2\x80\xA6\xE2\x80\x94\xE2\x80\x93"},
      {"&laquo;&raquo;&yen;&middot;", "\xC2\xAB\xC2\xBB\xC2\xA5\xC2\xB7"},
      {"&#65;&#x42;&#X43;&#0068", "ABCD"},  // the ";" is optional
      {"&#12354;&#x1F600;", "\xE3\x81\x82\xF0\x9F\x98\x80"},
      {"&#150;&#128;&#129;", "\xE2\x80\x93\xE2\x82\xAC\xC2\x81"},
      {"&#0;&#xD800;&#x110000;&#99999999999999;",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Not references: kept as written.
      {"?a=1&copy=2&b", "?a=1&copy=2&b"},
      {"&unknown; & &; &#; &#x; &amp", "&unknown; & &; &#; &#x; &amp"},
      {"trailing &", "trailing &"},
      {"\xE8\xA1\xA8&amp;\xE7\xA4\xBA", "\xE8\xA1\xA8&\xE7\xA4\xBA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, decodeReferences(c.in)) << c.in;
  }
}

TEST(PageText, ConvertsDecodesAndCollapsesBlanks) {
  std::string text;
  std::string error;
  // "  速報 &amp;\r\n\t 号外  " in Shift_JIS.
  ASSERT_TRUE(pageText("  \x91\xAC\x95\xF1 &amp;\r\n\t \x8D\x86\x8A\x4F  ",
                       &text, &error));
  EXPECT_EQ("\xE9\x80\x9F\xE5\xA0\xB1 & \xE5\x8F\xB7\xE5\xA4\x96", text);
  // A reference that makes a blank is collapsed with its neighbours.
  ASSERT_TRUE(pageText("a &#10; b&#32;", &text, &error));
  EXPECT_EQ("a b", text);
  ASSERT_TRUE(pageText(" \t\r\n", &text, &error));
  EXPECT_EQ("", text);
  // 表 (0x95 0x5C): the trail byte "\" is a character's, not a backslash.
  ASSERT_TRUE(pageText("\x95\x5C", &text, &error));
  EXPECT_EQ("\xE8\xA1\xA8", text);
}

// A headline as a reader reads it: references decoded, the cleaner's
// blank at the end dropped; before the cut's mark "‥‥" (0x81 0x64 twice)
// a reference without its ';' stays as written.
TEST(HeadlineText, DecodesReferencesAndKeepsOnesTheCutBroke) {
  const std::string mark = "\x81\x64\x81\x64";
  const std::string leaders = "\xE2\x80\xA5\xE2\x80\xA5";
  const std::pair<std::string, std::string> cases[] = {
      {"a &amp; b ", "a & b"},
      {"&quot;x&quot; &#x2603;&#134071; ",
       "\"x\" \xE2\x98\x83\xF0\xA0\xAE\xB7"},
      {"\x8D\x60&#127843;", "\xE6\xB8\xAF\xF0\x9F\x8D\xA3"},
      {"&#1340", "\xD4\xBC"},  // not cut: HTML reads it
      {"x&#1340" + mark, "x&#1340" + leaders},
      {"x&#134071" + mark, "x&#134071" + leaders},
      {"x&#x1F" + mark, "x&#x1F" + leaders},
      {"x&#" + mark, "x&#" + leaders},
      {"x&" + mark, "x&" + leaders},
      {"x&am" + mark, "x&am" + leaders},
      {"&amp;&#65;" + mark, "&A" + leaders},
      {"&#134071; " + mark + " ", "\xF0\xA0\xAE\xB7 " + leaders},
      {" ", ""},
  };
  for (const auto& c : cases) {
    std::string text;
    std::string why;
    ASSERT_TRUE(headlineText(c.first, &text, &why)) << why;
    EXPECT_EQ(c.second, text) << c.first;
  }
}

TEST(UrlReference, MakesAnHrefWhatABrowserFollows) {
  const Case cases[] = {
      {"/news/a.html", "/news/a.html"},
      {"  \t\n/news/a.html \r\n", "/news/a.html"},
      {"/ne\nws/\ta.html", "/news/a.html"},
      {"a b", "a%20b"},
      {"/\xE8\xA1\xA8?q=\xE8\xA1\xA8", "/%E8%A1%A8?q=%E8%A1%A8"},
      {"/a?x=\"<>`{|}^", "/a?x=%22%3C%3E%60%7B%7C%7D%5E"},
      {"..\\b\\c?d\\e", "../b/c?d%5Ce"},
      {"/a#b#c", "/a#b%23c"},
      {"/a%20b%zz%4", "/a%20b%25zz%254"},
      {"?id=5&page=2", "?id=5&page=2"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"", ""},
      {"a\x01"
       "b",
       ""},
      {"a\x7F", ""},
  };
  for (const Case& c : cases) {
    const std::string reference = urlReference(c.in);
    EXPECT_EQ(c.out, reference) << c.in;
    if (!reference.empty()) {
      EXPECT_TRUE(isUrlText(reference)) << reference;
    }
  }
  EXPECT_EQ("", urlReference(std::string(kMostUrlBytes + 1, 'a')));
  EXPECT_EQ(std::string(kMostUrlBytes, 'a'),
            urlReference(std::string(kMostUrlBytes, 'a')));
}

}  // namespace
}  // namespace vantoki
