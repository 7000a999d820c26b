/*
 * Checks the Atom helpers from outside: nameUuid against a known version-5 value and against its
 * version and variant digits, xmlText against a table of escapes and replacements, and atomFeed's
 * choice of feed time, its merging of repeated headlines and its sources. feedOf fails the test
 * when atomFeed reports an error, and returns the document for substring checks.
 */
#include "host/follow/atom_feed.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

// RFC 4122's DNS namespace, and Python's uuid.uuid5 of a name in it.
TEST(NameUuid, IsVersion5OfTheNamespaceAndTheName) {
  const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                    0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  std::string urn;
  ASSERT_TRUE(nameUuid(dns, "www.example.com", &urn));
  EXPECT_EQ("urn:uuid:2ed6657d-e927-568b-95e1-2665a8aea6a2", urn);
  // The name holds a NUL, so it is built with an explicit length. Past the 9-character
  // "urn:uuid:", offset 14 is the first digit of the third group, which holds the version. Offset
  // 19 starts the fourth group, whose top bits give the variant, so it must be one of 8, 9, a or
  // b.
  ASSERT_TRUE(nameUuid(kAtomNamespace, std::string("feed\0a", 6), &urn));
  EXPECT_EQ("urn:uuid:", urn.substr(0, 9));
  EXPECT_EQ('5', urn[9 + 14]) << "the version";
  EXPECT_NE(std::string::npos, std::string("89ab").find(urn[9 + 19]))
      << "the variant";
}

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlDoesNotAllow) {
  struct Case {
    std::string in;
    std::string out;
  };
  // U+FFFD is EF BF BD in UTF-8. The rows check its use for disallowed controls, the C1 range,
  // U+FFFE and U+FFFF, and malformed or cut-off sequences, while well-formed multibyte text passes
  // unchanged.
  const Case cases[] = {
      {"<a href=\"x\">'&amp;'</a>",
       "&lt;a href=&quot;x&quot;&gt;&apos;&amp;amp;&apos;&lt;/a&gt;"},
      {"]]>", "]]&gt;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string("nul\0", 4) + "\x01\x1B\x7F",
       "nul\xEF\xBF\xBD\xEF\xBF\xBD"
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC2\x85\xC2\xA0", "\xEF\xBF\xBD\xC2\xA0"},  // C1 NEL; NBSP stays
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE8\xA1\xA8\xFF\xE8\xA1",
       "\xE8\xA1\xA8\xEF\xBF\xBD\xEF\xBF\xBD"
       "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, xmlText(c.in)) << c.in;
}

std::string feedOf(const std::vector<AtomPage>& pages,
                   const AtomFeedSettings& settings = {}) {
  std::string document;
  std::string error;
  EXPECT_TRUE(atomFeed(pages, settings, &document, &error)) << error;
  return document;
}

// Searching again one past each match also counts overlapping occurrences.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(AtomFeed, UpdatedIsTheNewestEntryElseTheNewestFetchElseNow) {
  AtomPage a{"https://a.example/", "", "A", "2026-12-15T01:00:00Z", {}};
  AtomPage b{"https://b.example/", "", "B", "2026-12-15T02:00:00Z", {}};
  AtomFeedSettings settings;
  settings.now = "2026-12-15T09:00:00Z";
  // With no entries, the newest fetch wins: b's 02:00 over a's 01:00.
  EXPECT_NE(std::string::npos,
            feedOf({a, b}, settings)
                .find("\n  <updated>2026-12-15T02:00:00Z</updated>"));
  // The 05:00 entry is newer than both fetches; the entry from the previous day is older than
  // them.
  a.entries = {{"x", "x", "", "2026-12-14T23:00:00Z"},
               {"y", "y", "", "2026-12-15T05:00:00Z"}};
  EXPECT_NE(std::string::npos,
            feedOf({a, b}, settings)
                .find("\n  <updated>2026-12-15T05:00:00Z</updated>"));
  // With neither entries nor fetch times, settings.now is used.
  a.entries.clear();
  a.fetched = b.fetched = "";
  EXPECT_NE(std::string::npos,
            feedOf({a, b}, settings)
                .find("\n  <updated>2026-12-15T09:00:00Z</updated>"));
}

TEST(AtomFeed, AHeadlineShownTwiceIsOneEntryAndSourcesComeWithSeveralPages) {
  AtomPage page{"https://a.example/",
                "https://a.example/top",
                "A",
                "2026-12-15T01:00:00Z",
                {}};
  page.entries = {{"x", "x", "", "2026-12-15T01:00:00Z"},
                  {"y", "y", "https://a.example/y", "2026-12-15T01:00:00Z"},
                  {"x", "x", "", "2026-12-15T01:00:00Z"}};
  const std::string feed = feedOf({page});
  // The third entry repeats the first one's bytes, so it is written once.
  EXPECT_EQ(2u, count(feed, "<entry>"));
  EXPECT_EQ(0u, count(feed, "<source>"));
  // Entry "x" has no link of its own, so it takes the page's address, as the feed's alternate link
  // does.
  EXPECT_EQ(2u, count(feed, "href=\"https://a.example/top\""))
      << "the feed's link and the entry without a link of its own";
  EXPECT_EQ(1u, count(feed, "href=\"https://a.example/y\""));
  // With several pages, every entry names its page.
  AtomPage other{"https://b.example/",
                 "",
                 "B",
                 "2026-12-15T01:00:00Z",
                 {{"z", "z", "", "2026-12-15T01:00:00Z"}}};
  // Every entry gets a source when there are several pages: a's two distinct entries plus b's one.
  EXPECT_EQ(3u, count(feedOf({page, other}), "<source>"));
}

}  // namespace
}  // namespace vantoki
