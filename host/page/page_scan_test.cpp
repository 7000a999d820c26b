#include "host/page/page_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/globals.h"
#include "testing/host_calls.h"
#include "testing/page_text.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::kEnd;
using testing::kNews;
using testing::kStart;
using testing::TempFile;

// A header around inner, as a page writes it.
std::string header(const std::string& inner) {
  return "<div>" + kStart + inner + kEnd + "</div>\r\n";
}

PageScan scanned(const std::string& page, ScanExtras extras) {
  TempFile file(page);
  return scanPage(file.path(), extras);
}

// The plug-in's answer for page, as its headlines (the lines without "■"
// and CR LF), with headlineCount count.
std::vector<std::string> pluginHeadlines(const std::string& page,
                                         int32_t count) {
  headlineCount = count;
  const std::string answer = testing::answerForPage(page);
  headlineCount = kDefaultHeadlineCount;
  std::vector<std::string> lines;
  const std::string bullet = testing::kBullet;
  std::size_t at = 0;
  while (answer.compare(at, bullet.size(), bullet) == 0) {
    const std::size_t end = answer.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(
        answer.substr(at + bullet.size(), end - at - bullet.size()));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> headlinesOf(const PageScan& scan) {
  std::vector<std::string> lines;
  for (const ScannedHeader& h : scan.headers) lines.push_back(h.headline);
  return lines;
}

// The scan's headers are the plug-in's answer lines, one for one, on the
// pages where the plug-in's reading is least plain: a cut headline whose
// header holds another start marker, an empty header that ends the
// collection, a header with no end, and more headers than the count.
TEST(ScanPageHeaders, AreThePluginsHeadlinesOneForOne) {
  const std::string longText(100, 'x');
  const std::string pages[] = {
      kNews + header("one") + header("<b>two</b>  three") + header("four"),
      kNews + header(longText + kStart + "inner") + header("after"),
      kNews + header("a") + header(" <br> ") + header("never"),
      kNews + header("a") + kStart + "no end",
      "<p>" + kStart + "before the news" + kEnd + kNews + header("a"),
      kNews + header("1") + header("2") + header("3") + header("4") +
          header("5"),
      kNews + header("\x95\x5C\x8E\xA6 <a href='x'>\x82\xA0</a>"),
  };
  for (const std::string& page : pages) {
    for (int32_t count : {1, 3, 100}) {
      const PageScan scan = scanned(page, {false, count});
      EXPECT_EQ(pluginHeadlines(page, count), headlinesOf(scan))
          << page << " count " << count;
    }
  }
}

TEST(ScanPageHeaders, TakeEachHeadersFirstLinkAsAUrlReference) {
  struct Case {
    std::string inner;
    std::string link;
  };
  const Case cases[] = {
      {"<a href=\"/news/1.html\">x</a>", "/news/1.html"},
      {"<A HREF='2.html?a=1&amp;b=2'>x</A>", "2.html?a=1&b=2"},
      {"<a class=top href=3.html>x</a>", "3.html"},
      {"<a\r\n  href = \" 4.html \" >x</a>", "4.html"},
      {"<a name=top>x</a> <a href=5.html>y</a>", "5.html"},
      {"<a href=6.html>x</a> <a href=7.html>y</a>", "6.html"},
      {"<abbr href=no>x</abbr> <a href=8.html>y</a>", "8.html"},
      {"<!-- <a href=no.html> --> <a href=9.html>y</a>", "9.html"},
      {"<!-- -> > <a href=no.html> --> <a href=9b.html>y</a>", "9b.html"},
      {"<!--><a href=9c.html>y</a>", "9c.html"},
      {"<a title='a > b' href='10.html'>x</a>", "10.html"},
      {"<a href='/\x95\x5C.html'>x</a>", "/%E8%A1%A8.html"},
      {"<a href=\"&#x2F;11 &lt;.html\">x</a>", "/11%20%3C.html"},
      {"<a href=\"" + std::string(kMostHrefBytes + 1, 'a') + "\">x</a>", ""},
      {"<a href=\"a\x01"
       "b\">x</a>",
       ""},
      {"no link <b>at all</b>", ""},
      {"<a href='unended>x", ""},
  };
  std::string page = kNews;
  for (const Case& c : cases) page += header("head " + c.inner);
  // A link after the last header's end marker is no header's.
  page += "<a href='outside.html'>";
  const PageScan scan = scanned(page, {false, 100});
  ASSERT_EQ(std::size(cases), scan.headers.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].link, scan.headers[i].link) << cases[i].inner;
  }
}

TEST(ScanPageTitle, IsTheFirstTitleElementsBytesBeforeTheNews) {
  struct Case {
    std::string head;
    std::string title;
  };
  const Case cases[] = {
      {"<title>\x83\x6A\x83\x85\x81\x5B\x83\x58 &amp; more</title>",
       "\x83\x6A\x83\x85\x81\x5B\x83\x58 &amp; more"},
      {"<TITLE lang=ja>Upper</Title >", "Upper"},
      {"<titles>no</titles><title>\r\n yes \r\n</title>", "\r\n yes \r\n"},
      {"<title>a<b>c</title>", "a<b>c"},
      {"<title>no end", ""},
      {"no title", ""},
  };
  for (const Case& c : cases) {
    const std::string page = c.head + kNews + header("h");
    EXPECT_EQ(c.title, scanned(page, {true, 0}).title) << c.head;
    EXPECT_EQ(c.title, scanned(c.head, {true, 0}).title) << c.head;
  }
  // A title after the news start is not the page's.
  EXPECT_EQ("", scanned(kNews + "<title>late</title>", {true, 0}).title);
  // Cut at its bound, never inside a character: 表 is two bytes.
  std::string many;
  for (int i = 0; i < 600; ++i) many += "\x95\x5C";
  const std::string cut =
      scanned("<title>a" + many + "</title>" + kNews, {true, 0}).title;
  EXPECT_EQ("a" + many.substr(0, kMostTitleBytes - 2), cut);
  // Beyond the window it is not looked for.
  const std::string padding(kTitleWindow, ' ');
  EXPECT_EQ("", scanned(padding + "<title>distant</title>", {true, 0}).title);
  EXPECT_EQ("near", scanned("<title>near</title>" + padding, {true, 0}).title);
}

// The walk keeps its own count of where it stands: the stream's tell is
// no position in the page (it counts within the filter's 1024-byte
// buffer). A header before the news start is not the one that the cleaner
// reads, wherever the two stand.
TEST(ScanPage, ReadsTheFirstHeaderAfterTheNewsWhereverItStands) {
  const std::string padding(3000, ' ');
  const std::string page = std::string(1100, ' ') + kStart + "before" + kEnd +
                           padding + kNews + padding + header(" <br> ");
  const PageScan scan = scanned(page, {});
  EXPECT_TRUE(scan.has(Marker::kHeaderEnd));
  EXPECT_EQ(0, scan.firstHeadline) << "the empty header after the news";
  const std::string later = kStart + "before" + kEnd + padding + kNews +
                            padding + header("<a href=a.html>first</a>") +
                            padding + header("<a href=b.html>second</a>");
  const PageScan full =
      scanned("<title>t</title>" + padding + later, {true, 8});
  EXPECT_EQ(1, full.firstHeadline);
  EXPECT_EQ("t", full.title);
  ASSERT_EQ(2u, full.headers.size());
  EXPECT_EQ("first ", full.headers[0].headline);
  EXPECT_EQ("a.html", full.headers[0].link);
  EXPECT_EQ("second ", full.headers[1].headline);
  EXPECT_EQ("b.html", full.headers[1].link);
}

// The notes on a page (and so the messages about a page without
// headlines) are the same with the extras as without; the encoding is
// guessed only when asked for, and the same whatever else is.
TEST(ScanPage, TheExtrasChangeNoNote) {
  const std::string spaced = "<!--  " + testing::kNews.substr(5);
  const std::string pages[] = {
      "<title>t</title>" + kNews + header("a") + header("b"),
      "<title>t</title>" + spaced + kNews + header(" "),
      "<title>t</title>" + kNews + kStart + "cut",
      "<title>t" + kNews + header("<a href=x>a</a>"),
      "nothing",
      "",
      "<p>\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 in UTF-8</p>",
  };
  for (const std::string& page : pages) {
    const PageScan plain = scanned(page, {});
    const PageScan full = scanned(page, {true, 8});
    const PageScan guessed = scanned(page, {false, 0, true});
    const PageScan all = scanned(page, {true, 8, true});
    EXPECT_TRUE(plain.title.empty() && plain.headers.empty());
    EXPECT_EQ(plain.opened, full.opened);
    EXPECT_EQ(Encoding::kUnknown, plain.encoding);
    EXPECT_EQ(Encoding::kUnknown, full.encoding);
    EXPECT_EQ(guessed.encoding, all.encoding);
    EXPECT_EQ(page.empty(), plain.empty);
    EXPECT_EQ(page.empty(), guessed.empty);
    EXPECT_EQ(full.headers.size(), all.headers.size());
    EXPECT_EQ(full.title, all.title);
    for (const PageScan* other : {&full, &guessed, &all}) {
      EXPECT_EQ(plain.found[0], other->found[0]) << page;
      EXPECT_EQ(plain.firstHeadline, other->firstHeadline) << page;
    }
    for (int kind = 0; kind < kMarkerCount; ++kind) {
      EXPECT_EQ(plain.found[kind], full.found[kind]) << page;
      EXPECT_EQ(plain.nearMiss[kind], full.nearMiss[kind]) << page;
    }
    EXPECT_EQ(plain.firstHeadline, full.firstHeadline) << page;
  }
  EXPECT_EQ(Encoding::kUtf8, scanned(pages[6], {false, 0, true}).encoding);
}

}  // namespace
}  // namespace vantoki
