/*
 * Checks readPagesFile by writing bytes to a temporary file and comparing the pages, landmarks or
 * refusal it yields, one table of cases per test. Both helpers return an empty list when reading
 * fails. A file that lists no page is refused, so an empty list here always means a refusal, with
 * the reason left in why. Refusal checks look only for a fragment of why.
 */
#include "host/cli/pages_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_file.h"

namespace vantoki {
namespace {

// The pages that a file of these bytes lists, or why it is refused.
std::vector<std::string> listed(const std::string& bytes, std::string* why) {
  testing::TempFile file(bytes);
  std::vector<ListedPage> pages;
  std::vector<std::string> names;
  // A refused file may already have had pages appended from before the bad line; returning the
  // empty names drops them.
  if (!readPagesFile(file.path(), &pages, why)) return names;
  for (const ListedPage& page : pages) names.push_back(page.page);
  return names;
}

TEST(PagesFile, LinesLoseTheirLineEndsAndBlanks) {
  const struct {
    const char* bytes;
    std::vector<std::string> pages;
  } cases[] = {
      {"a.html\nb.html\n", {"a.html", "b.html"}},
      {"a.html\r\nb.html", {"a.html", "b.html"}},
      {"  a.html \t\r\n", {"a.html"}},
      // CRs and blanks mixed at a line's end, as an editor may leave them.
      {"x.html\r \r\n", {"x.html"}},
      {"x.html \r\r\ny.html\r", {"x.html", "y.html"}},
      {"\xEF\xBB\xBF# pages\r\n\r\n \r\n\ta b.html\n", {"a b.html"}},
  };
  // The last case opens with the three bytes readPagesFile erases at the start, then a comment and
  // two lines that trim to nothing; the blank inside a b.html stays.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.pages, listed(c.bytes, &why)) << c.bytes << why;
  }
}

TEST(PagesFile, RefusalsNameTheLine) {
  std::string why;
  EXPECT_TRUE(listed("a.html\n \r\n-\r\n", &why).empty());
  EXPECT_NE(std::string::npos,
            why.find(": line 3: standard input (-) cannot be listed"))
      << why;
  // No line here is refused, yet the file lists no page, so it is refused as a whole.
  EXPECT_TRUE(listed("\r \r\n#x\n", &why).empty());
  EXPECT_NE(std::string::npos, why.find(": it lists no page")) << why;
}

// The landmarks of the pages that a file of these bytes lists, or why it
// is refused.
std::vector<Landmarks> landmarksListed(const std::string& bytes,
                                       std::string* why) {
  testing::TempFile file(bytes);
  std::vector<ListedPage> pages;
  std::vector<Landmarks> landmarks;
  if (!readPagesFile(file.path(), &pages, why)) return landmarks;
  for (const ListedPage& page : pages) landmarks.push_back(page.landmarks);
  return landmarks;
}

// Fills slots 0, 1 and 2 in order; the cases expect news-start, headline-start and headline-end in
// those slots.
Landmarks three(const std::string& news, const std::string& start,
                const std::string& end) {
  Landmarks landmarks;
  landmarks.text[0] = news;
  landmarks.text[1] = start;
  landmarks.text[2] = end;
  return landmarks;
}

// In the quoted case, a backslash before a quote or a backslash inside the quotes reads as that
// character, while say "x" is taken bare because it does not start with a quote.
TEST(PagesFile, LandmarksFollowTheirPage) {
  const struct {
    std::string bytes;
    std::vector<Landmarks> landmarks;
  } cases[] = {
      {"a.html\n  news-start: <ul class=\"n\">\n\theadline-start:<li>\r\n"
       "headline-end:   </li>  \nb.html\n",
       {three("<ul class=\"n\">", "<li>", "</li>"), Landmarks()}},
      // Any order; blank lines and comments between.
      {"a.html\nheadline-end: e\n\n# x\nnews-start: n\nheadline-start: s\n",
       {three("n", "s", "e")}},
      // Quoted: blanks kept, \" and \\ read, other quotes as they are.
      {"a.html\nnews-start: \" <ul> \"\nheadline-start: \"\\\"a\\\\\"\n"
       "headline-end: say \"x\"\n",
       {three(" <ul> ", "\"a\\", "say \"x\"")}},
      // Japanese text, as UTF-8.
      {"a.html\nnews-start: \xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82"
       "\xB9\nheadline-start: \xE2\x96\xA0\nheadline-end: \xE3\x80\x82\n",
       {three("\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9",
              "\xE2\x96\xA0", "\xE3\x80\x82")}},
      // The pages' own lines as before: a colon elsewhere is a page.
      {"https://x.example/a:b\nC:\\news.html\n", {Landmarks(), Landmarks()}},
  };
  // b.html in the first case has no landmark lines, so it is expected with empty Landmarks; in the
  // last case a colon makes a landmark only when a landmark's name and colon open the line.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.landmarks, landmarksListed(c.bytes, &why)) << c.bytes << why;
  }
}

TEST(PagesFile, LandmarkErrorsNameTheLine) {
  const struct {
    std::string bytes;
    std::string why;
  } cases[] = {
      {"# x\nnews-start: a\na.html\n", ": line 2: a landmark before any page"},
      {"a.html\nnews-start: a\nnews-start: b\n",
       ": line 3: news-start is given twice for the page"},
      {"a.html\nnews-start: a\nheadline-end: c\nb.html\n",
       ": line 1: the page's landmarks lack headline-start"},
      {"a.html\nb.html\nheadline-start: a\n",
       ": line 2: the page's landmarks lack news-start"},
      {"a.html\nheadline-end: \"a\n",
       ": line 2: headline-end: no closing quote"},
      {"a.html\nheadline-end: \"a\\b\"\n",
       ": line 2: headline-end: in quotes, a backslash"},
      {"a.html\nheadline-end: \"a\" b\n",
       ": line 2: headline-end: text after the closing quote"},
      {"a.html\nnews-start:\n",
       ": line 2: news-start: a landmark cannot be empty"},
      {"a.html\nnews-start: \"\"\n",
       ": line 2: news-start: a landmark cannot be empty"},
      {"a.html\n\nnews-start: \xFF\n",
       ": line 3: news-start: a landmark is UTF-8 text"},
      {"a.html\nnews-start: " + std::string(kMostLandmarkBytes + 1, 'x'),
       ": line 2: news-start: a landmark is at most 1024 bytes"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_TRUE(landmarksListed(c.bytes, &why).empty()) << c.bytes;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.bytes << "\n" << why;
    EXPECT_EQ(0u, why.find("--pages ")) << why;
  }
}

}  // namespace
}  // namespace vantoki
