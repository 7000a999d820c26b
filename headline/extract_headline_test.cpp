#include "headline/extract_headline.h"

#include <gtest/gtest.h>

#include <string>

#include "headline/markers.h"
#include "stream/buffered_filter.h"
#include "testing/memory_stream.h"
#include "testing/page_text.h"
#include "testing/search_ways.h"
#include "testing/stream_reading.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::extractHeadlineBy;
using testing::MemoryStream;
using testing::nextByte;
using testing::readRest;
using testing::SearchWay;

using testing::kEnd;
using testing::kStart;

const std::string kMark = cutMark;
const std::string kMi = "\x8C\xA9";  // 見

std::string letters(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Reads pages from a MemoryStream through a BufferedFilter; the stream
// shows its bytes in place in pieces of `shown` bytes (0: none).
struct Page {
  explicit Page(const std::string& bytes, size_t shown = 0) {
    MemoryStream* stream = new MemoryStream(bytes);
    stream->shownPiece = shown;
    filter.attach(stream, "", kOpenRead);
  }
  BufferedFilter filter;
};

// The pieces that the page's stream shows in place: none (the filter's
// buffer is searched), a few bytes (markers and tags cut at every place),
// more than the filter's buffer.
constexpr size_t kShownPieces[] = {0, 7, 3000};

constexpr int kAfterEnd = -1;

struct Header {
  const char* name;
  std::string content;  // between the two markers
  int32_t answer;
  std::string headline;
  int consumed;  // content bytes read when it stops, or kAfterEnd
};

void PrintTo(const Header& header, std::ostream* out) { *out << header.name; }

class ExtractHeadlineTable : public ::testing::TestWithParam<Header> {};

// Every way the search runs, over the filter's buffer and over bytes shown
// in place in pieces of each size.
TEST_P(ExtractHeadlineTable, CleansTheHeaderAndStopsWhereExpected) {
  const Header& h = GetParam();
  const std::string before = "<html>junk before\r\n";
  const std::string page = before + kStart + h.content + kEnd + "<p>after";
  for (SearchWay way : testing::kSearchWays) {
    for (size_t shown : kShownPieces) {
      SCOPED_TRACE(testing::searchWayName(way));
      SCOPED_TRACE(shown);
      Page reader(page, shown);
      TextString target("previous");
      EXPECT_EQ(h.answer, extractHeadlineBy(way, &target, &reader.filter));
      EXPECT_EQ(h.headline, target.text());
      size_t position =
          before.size() + kStart.size() +
          (h.consumed == kAfterEnd ? h.content.size() + kEnd.size()
                                   : h.consumed);
      EXPECT_EQ(page.substr(position), readRest(reader.filter));
    }
  }
}

std::string after79(char byte) { return letters(79) + byte + "tail"; }

INSTANTIATE_TEST_SUITE_P(
    Headers, ExtractHeadlineTable,
    ::testing::Values(
        Header{"Empty", "", 0, "", kAfterEnd},
        Header{"OnlyBlanksAndTags", " \t\r\n<h2> <a href=x></a>\n", 0, "",
               kAfterEnd},
        Header{"EndMarkerAddsOneSpace", "abc", 1, "abc ", kAfterEnd},
        Header{"TrailingBlanksAndTagsFold", "abc \r\n<br>\t</b>  ", 1, "abc ",
               kAfterEnd},
        Header{"LeadingBlanksAndTagsVanish", "  <p>\r\n x", 1, "x ", kAfterEnd},
        Header{"RunsBecomeOneSpace", "a \t\r\n b<i></i>c", 1, "a b c ",
               kAfterEnd},
        Header{"GreaterThanOutsideATag", "a > b", 1, "a > b ", kAfterEnd},
        Header{"TagRunsToTheFirstGreaterThan", "a<x<y>b>c", 1, "a b>c ",
               kAfterEnd},
        Header{"EntitiesStayAsTheyAre", "AT&amp;T &#12354;", 1,
               "AT&amp;T &#12354; ", kAfterEnd},
        Header{"FormFeedAndFullWidthSpaceAreNotBlanks",
               "a\f\x81\x40"
               "b",
               1,
               "a\f\x81\x40"
               "b ",
               kAfterEnd},
        Header{"WorkedExample",
               "\r\n<h2><a href=\"/n/1\">\x83\x6A\x83\x85\x81\x5B\x83\x58 "
               "\x8C\xA9\x8F\x6F\x82\xB5</a></h2>\r\n",
               1, "\x83\x6A\x83\x85\x81\x5B\x83\x58 \x8C\xA9\x8F\x6F\x82\xB5 ",
               kAfterEnd},
        // The cut at 80 stored bytes.
        Header{"HundredLettersAreCut", letters(100), 1, letters(80) + kMark,
               80},
        Header{"EightyLettersAreCutWithoutWaiting", letters(80), 1,
               letters(80) + kMark, 80},
        Header{"SeventyNineLettersAndTheEndMarkersSpace", letters(79), 1,
               letters(79) + " " + kMark, kAfterEnd},
        Header{"SeventyEightLettersFit", letters(78), 1, letters(78) + " ",
               kAfterEnd},
        Header{"LeadByteAtEightyIsDropped", letters(79) + kMi, 1,
               letters(79) + kMark, 80},
        Header{"TrailByteAtEightyIsKept", letters(78) + kMi + "zz", 1,
               letters(78) + kMi + kMark, 80},
        Header{"CutAfterABlank", letters(79) + " more", 1,
               letters(79) + " " + kMark, 80},
        Header{"CutAfterATag", letters(79) + "<b>more", 1,
               letters(79) + " " + kMark, 82},
        Header{"TrailBytesInTheLeadRange",
               [] {
                 std::string s;
                 for (int i = 0; i < 41; ++i) s += "\x8C\x8E";
                 return s;
               }(),
               1,
               [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += "\x8C\x8E";
                 return s;
               }() +
                   kMark,
               80},
        Header{"LeadByte80", after79('\x80'), 1, letters(79) + kMark, 80},
        Header{"LeadByte81", after79('\x81'), 1, letters(79) + kMark, 80},
        Header{"LeadByte9F", after79('\x9F'), 1, letters(79) + kMark, 80},
        Header{"LeadByteE0", after79('\xE0'), 1, letters(79) + kMark, 80},
        Header{"LeadByteFC", after79('\xFC'), 1, letters(79) + kMark, 80},
        Header{"SingleByte7F", after79('\x7F'), 1, letters(79) + "\x7F" + kMark,
               80},
        Header{"SingleByteA0", after79('\xA0'), 1, letters(79) + "\xA0" + kMark,
               80},
        Header{"SingleByteDF", after79('\xDF'), 1, letters(79) + "\xDF" + kMark,
               80},
        Header{"SingleByteFD", after79('\xFD'), 1, letters(79) + "\xFD" + kMark,
               80},
        Header{"SingleByteFF", after79('\xFF'), 1, letters(79) + "\xFF" + kMark,
               80},
        // Malformed text: the space after a lone lead byte is its trail byte,
        // and the byte after that starts afresh.
        Header{"LeadByteThenBlank", "\x8C x", 1, "\x8C x ", kAfterEnd},
        Header{"LeadByteThenTag", "\x8C<b>x", 1, "\x8C x ", kAfterEnd},
        Header{"LeadAfterMalformedPairStartsAfresh",
               letters(77) + "\x8C \x8C" + "\xA9zz", 1,
               letters(77) + "\x8C " + kMark, 80},
        // NUL bytes are stored and counted, but the text ends at the first.
        Header{"NulEndsTheText", std::string("ab\0cd", 5), 1, "ab", kAfterEnd},
        Header{"NulFirstStillAnswersOne", std::string("\0abc", 4), 1, "",
               kAfterEnd},
        Header{"CutMarkFollowsTheBytesBeforeTheNul",
               letters(10) + std::string(1, '\0') + letters(100), 1,
               letters(10) + kMark, 80}),
    [](const ::testing::TestParamInfo<Header>& info) {
      return std::string(info.param.name);
    });

TEST(ExtractHeadline, NoStartMarkerLeavesTheTargetAlone) {
  Page reader("<html>" + kEnd + "no header here");
  TextString target("kept");
  EXPECT_EQ(-1, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("kept", target.text());
  EXPECT_EQ("", readRest(reader.filter)) << "the reader is at the end";
}

TEST(ExtractHeadline, StartMarkerWithoutEndMarkerLeavesTheTargetAlone) {
  Page reader("<html>" + kStart + "a header that never ends");
  TextString target("kept");
  EXPECT_EQ(-1, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("kept", target.text());
  EXPECT_EQ("", readRest(reader.filter));
}

TEST(ExtractHeadline, EndMarkerBeforeTheStartMarkerIsPassedOver) {
  Page reader(kEnd + "stray" + kStart + "real" + kEnd + kEnd);
  TextString target;
  EXPECT_EQ(1, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("real ", target.text());
  EXPECT_EQ(kEnd, readRest(reader.filter)) << "the first end marker closes it";
}

TEST(ExtractHeadline, HeadersComeInPageOrderAndACutDisturbsNothing) {
  Page reader("x" + kStart + letters(120) + kEnd + "<li>" + kStart + "second" +
              kEnd + kStart + "" + kEnd);
  TextString target;
  EXPECT_EQ(1, extractHeadline(&target, &reader.filter));
  EXPECT_EQ(letters(80) + kMark, target.text());
  EXPECT_EQ(1, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("second ", target.text());
  EXPECT_EQ(0, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("", target.text());
  EXPECT_EQ(-1, extractHeadline(&target, &reader.filter));
  EXPECT_STREQ("", target.text());
}

// A stream that loses its tail once it is moved: the region that the
// end-marker search measured cannot be read again to its end.
class ShrinkingStream : public MemoryStream {
 public:
  ShrinkingStream(const std::string& bytes, size_t keep)
      : MemoryStream(bytes), keep_(keep) {}
  int32_t seek(int32_t offset, int32_t origin) override {
    int32_t moved = MemoryStream::seek(offset, origin);
    truncate(keep_);
    return moved;
  }

 private:
  size_t keep_;
};

TEST(ExtractHeadline, RegionThatCannotBeReadAgainAnswersMinusOne) {
  // The header is longer than the buffer, so measuring it and going back
  // moves the inner stream, which then delivers only its first bytes.
  const std::string content = "ab" + std::string(2000, ' ') + "cd";
  const std::string page = kStart + content + kEnd;
  BufferedFilter filter;
  filter.attach(new ShrinkingStream(page, kStart.size() + 1000), "", kOpenRead);
  TextString target("old");
  EXPECT_EQ(-1, extractHeadline(&target, &filter));
  EXPECT_STREQ("ab ", target.text()) << "what was stored up to then";
}

TEST(ExtractHeadline, TagOpenWhereTheRegionEndsAnswersMinusOne) {
  // Only a stream that changes between the two passes can leave a tag
  // open at the region's end: here the end marker's ">" is gone.
  const std::string content = "ab<i" + std::string(1100, ' ');
  const std::string page = kStart + content + kEnd;
  BufferedFilter filter;
  filter.attach(new ShrinkingStream(page, page.size() - 1), "", kOpenRead);
  TextString target;
  EXPECT_EQ(-1, extractHeadline(&target, &filter));
  EXPECT_STREQ("ab", target.text());
}

// A stream whose end marker loses its ">" once the stream steps back over
// the region (the searches' shorter steps back over partial matches change
// nothing): the tag that the marker opens runs past the region that the
// search measured.
class GreaterThanGoesStream : public MemoryStream {
 public:
  GreaterThanGoesStream(const std::string& bytes, size_t at)
      : MemoryStream(bytes), at_(at) {}
  int32_t seek(int32_t offset, int32_t origin) override {
    if (offset <= -1000) overwrite(at_, 'x');
    return MemoryStream::seek(offset, origin);
  }

 private:
  size_t at_;
};

// The reading stops at the first byte past the region, having read it, as
// a byte-by-byte reading does: every way stands just after it.
TEST(ExtractHeadline, ATagPastTheRegionsEndStopsJustAfterItsFirstByte) {
  const std::string head = "<html>" + kStart;
  const std::string content = "ab <i class=x" + std::string(1100, ' ');
  const std::string page = head + content + kEnd + "yz<p>after";
  const size_t regionEnd = head.size() + content.size() + kEnd.size();
  for (SearchWay way : testing::kSearchWays) {
    for (size_t shown : kShownPieces) {
      SCOPED_TRACE(testing::searchWayName(way));
      SCOPED_TRACE(shown);
      GreaterThanGoesStream* stream =
          new GreaterThanGoesStream(page, regionEnd - 1);
      stream->shownPiece = shown;
      BufferedFilter filter;
      ASSERT_EQ(1, filter.attach(stream, "", kOpenRead));
      TextString target;
      EXPECT_EQ(-1, extractHeadlineBy(way, &target, &filter));
      EXPECT_STREQ("ab ", target.text());
      EXPECT_EQ("z<p>after", readRest(filter));
    }
  }
}

// A tag of many kilobytes, across the filter's blocks and the stream's
// first piece's edge, is passed over; every way reads the same header and
// stands in the same place.
TEST(ExtractHeadline, ALongTagAcrossBlocksAndPiecesIsPassedOver) {
  const std::string head = "<html>" + std::string(15000, ' ') + kStart;
  const std::string tag = "<a title=\"" + letters(20000) + "\" href=x>";
  const std::string page = head + "<h2> one" + tag + "two</a> </h2>" + kEnd +
                           "<p>" + kStart + "<b " + letters(3000) + ">" +
                           "next" + kEnd + "tail";
  testing::TempFile file(page);
  for (SearchWay way : testing::kSearchWays) {
    SCOPED_TRACE(testing::searchWayName(way));
    BufferedFilter filter;
    ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
    TextString target;
    EXPECT_EQ(1, extractHeadlineBy(way, &target, &filter));
    EXPECT_STREQ("one two ", target.text());
    EXPECT_EQ(1, extractHeadlineBy(way, &target, &filter));
    EXPECT_STREQ("next ", target.text());
    EXPECT_EQ("tail", readRest(filter));
  }
}

TEST(ExtractHeadline, ReadsAPageFileThroughAFileStream) {
  testing::TempFile file("<body>" + kStart + "<h3> File\r\nheadline </h3>" +
                         kEnd + "</body>");
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  TextString target;
  EXPECT_EQ(1, extractHeadline(&target, &filter));
  EXPECT_STREQ("File headline ", target.text());
  EXPECT_EQ("</body>", readRest(filter));
}

}  // namespace
}  // namespace vantoki
