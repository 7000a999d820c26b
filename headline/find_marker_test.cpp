#include "headline/find_marker.h"

#include <gtest/gtest.h>

#include <string>

#include "stream/buffered_filter.h"
#include "testing/memory_stream.h"
#include "testing/page_text.h"
#include "testing/search_ways.h"
#include "testing/stream_reading.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::kEnd;
using testing::kNews;
using testing::kStart;
using testing::MemoryStream;
using testing::nextByte;
using testing::readRest;

using testing::findMarkerBy;
using testing::kSearchWays;
using testing::SearchWay;
using testing::searchWayName;

struct Search {
  const char* name;
  std::string stream;
  int skip;  // bytes read before the search: its start position
  const char* pattern;
  int32_t limit, stayAfter;
  int32_t answer;
  int position;  // where the stream stands afterwards, from its first byte
};

void PrintTo(const Search& search, std::ostream* out) { *out << search.name; }

class FindMarkerTable : public ::testing::TestWithParam<Search> {};

// Every way: the search over any StreamFilter, byte by byte, and the one
// over a BufferedFilter's bytes in place with each block scan, over its
// buffer and over bytes that the stream shows in place in pieces of a few
// bytes and of more than the buffer holds.
TEST_P(FindMarkerTable, AnswersAndLeavesTheStreamWhereExpected) {
  const Search& s = GetParam();
  for (SearchWay way : kSearchWays) {
    for (size_t shown : {size_t{0}, size_t{7}, size_t{3000}}) {
      SCOPED_TRACE(searchWayName(way));
      SCOPED_TRACE(shown);
      MemoryStream* stream = new MemoryStream(s.stream);
      stream->shownPiece = shown;
      BufferedFilter filter;
      ASSERT_EQ(1, filter.attach(stream, "", kOpenRead));
      for (int i = 0; i < s.skip; ++i) {
        ASSERT_EQ(s.stream[i], filter.readByte());
      }
      const int32_t answer =
          findMarkerBy(way, &filter, s.pattern, s.limit, s.stayAfter);
      EXPECT_EQ(s.answer, answer);
      EXPECT_EQ(s.stream.substr(s.position), readRest(filter));
    }
  }
}

const std::string kEdge = std::string(1022, 'x') + "abcabd" + "yy";
// A partial match that ends exactly at the first block's end and fails in
// the second, before the real match.
const std::string kTail = std::string(1021, 'x') + "<!-" + "y<!--z";
const std::string kLong = std::string(1030, 'a') + "b";
// The news-start marker with its first byte changed: its rare bytes agree,
// so the vector scan must compare it and pass over it.
const std::string kNearNews = "[" + kNews.substr(1);
std::string nearMisses(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += kNearNews + "x";
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Searches, FindMarkerTable,
    ::testing::Values(
        // A failed attempt steps back and the scan resumes after its first
        // byte.
        Search{"PartialMatchStaysAfter", "xxabcabd", 0, "abd", 0, 1, 8, 8},
        Search{"PartialMatchGoesBack", "xxabcabd", 0, "abd", 0, 0, 8, 0},
        Search{"OverlapInsideAFailedAttempt", "aaab", 0, "aab", 0, 1, 4, 4},
        Search{"AtTheStartPosition", "abcdef", 0, "abc", 0, 1, 3, 3},
        Search{"OneBytePattern", "xyz", 0, "z", 0, 1, 3, 3},
        Search{"StartsWhereTheStreamStands", "zzzxxabcyy", 3, "abc", 0, 0, 5,
               3},
        Search{"StartsWhereTheStreamStandsStay", "zzzxxabcyy", 3, "abc", 0, 1,
               5, 8},
        Search{"OnlyAfterTheStartPosition", "abcxx", 1, "abc", 0, 1, -1, 5},
        Search{"MissingStaysAtTheEnd", "xxabxx", 0, "abc", 0, 1, -1, 6},
        Search{"MissingStaysAtTheEndEvenGoingBack", "xxabxx", 0, "abc", 0, 0,
               -1, 6},
        Search{"InputEndsInsideAnAttempt", "xxab", 0, "abc", 0, 0, -1, 4},
        Search{"NegativeLimitIsNoLimit", "xxxxxxabc", 0, "abc", -5, 1, 9, 9},
        Search{"EmptyStream", "", 0, "a", 0, 1, -1, 0},
        // The limit bounds the bytes consumed.
        Search{"LimitFiveMissesAMatchEndingAtFive", "xxabc", 0, "abc", 5, 1, -1,
               5},
        Search{"LimitFiveMissesGoingBack", "xxabc", 0, "abc", 5, 0, -1, 0},
        Search{"LimitSixFinds", "xxabc", 0, "abc", 6, 1, 5, 5},
        Search{"OneByteAtTheLimit", "xxc", 0, "c", 3, 1, 3, 3},
        Search{"LimitBetweenAttempts", "xxxxxx", 0, "abc", 3, 0, -1, 3},
        Search{"LimitInsideAnAttemptGoesBack", "xxaxab", 0, "ab", 3, 0, -1, 0},
        Search{"LimitInsideAnAttemptStays", "xxaxab", 0, "ab", 3, 1, -1, 4},
        // NUL bytes are ordinary bytes.
        Search{"NulBytesNeverMatch", std::string("a\0b\0ab", 6), 0, "ab", 0, 1,
               6, 6},
        // Attempts that straddle the edge of the 1024-byte buffer.
        Search{"FailedAttemptAcrossTheBufferEdge", kEdge, 0, "abd", 0, 1,
               1022 + 6, 1022 + 6},
        Search{"MatchAcrossTheBufferEdgeGoesBack", kEdge, 1000, "abcabd", 0, 0,
               28, 1000},
        Search{"PartialMatchAtTheBlockEndFailsInTheNext", kTail, 0, "<!--", 0,
               1, 1029, 1029},
        Search{"LimitInsideAnAttemptAcrossTheEdgeStays", kEdge, 0, "abd", 1025,
               1, -1, 1025},
        Search{"LimitInsideAnAttemptAcrossTheEdgeGoesBack", kEdge, 0, "abd",
               1025, 0, -1, 0},
        Search{"LimitAtTheBlockEdge", std::string(2000, 'x'), 0, "ab", 1024, 0,
               -1, 1024},
        Search{"OneByteJustBeforeTheLimitInTheNextBlock",
               std::string(1030, 'x') + "c", 0, "c", 1031, 1, 1031, 1031},
        // The limit stops an attempt before the byte that would fail it.
        Search{"LimitBeforeTheFailingByteGoesBack", "xabxxxxx", 0, "abc", 4, 0,
               -1, 0},
        Search{"LimitBeforeTheFailingByteStays", "xabxxxxx", 0, "abc", 4, 1, -1,
               4},
        Search{"AttemptBeginningAtTheLimitReadsOneMore", "xxxab", 0, "ab", 4, 1,
               -1, 5},
        // The block ends inside a failed attempt; the match begins inside
        // that attempt and ends in the next block.
        Search{"OverlappingMatchAcrossTheBlockEdge",
               std::string(1022, 'x') + "aaab", 0, "aab", 0, 1, 1026, 1026},
        Search{"OverlappingMatchAcrossTheBlockEdgeGoesBack",
               std::string(1022, 'x') + "aaab", 0, "aab", 0, 0, 1026, 0},
        Search{"InputEndsInsideAnAttemptAtTheBlockEdge",
               std::string(1022, 'x') + "aa", 0, "aab", 0, 0, -1, 1024},
        Search{"PatternLongerThanABlock", std::string(10, 'a') + kLong, 0,
               kLong.c_str(), 0, 1, 1041, 1041},
        // The markers behind near misses that stand in every lane of the
        // vector scan's 16 positions and across its groups of 128.
        Search{"MarkerBehindNearMisses", nearMisses(40) + kNews + "x", 0,
               newsStartMarker, 0, 1, 40 * 26 + 25, 40 * 26 + 25},
        Search{"MarkerBehindNearMissesGoesBack", nearMisses(40) + kNews, 3,
               newsStartMarker, 0, 0, 40 * 26 + 22, 3},
        Search{"NearMissesOnly", nearMisses(50), 0, newsStartMarker, 0, 1, -1,
               50 * 26},
        Search{"MarkerAcrossTheBlockEdge", std::string(1010, 'x') + kNews + "y",
               0, newsStartMarker, 0, 0, 1035, 0},
        Search{"MarkerEndingAtTheBlockEnd", std::string(999, 'x') + kNews, 0,
               newsStartMarker, 0, 1, 1024, 1024},
        Search{"StartMarkerIsNotTheEndMarker", "<p>" + kStart + "text" + kEnd,
               0, headerEndMarker, 0, 0,
               static_cast<int32_t>(3 + kStart.size() + 4 + kEnd.size()), 0},
        Search{"LimitInsideTheMarkerAfterNearMisses", nearMisses(10) + kNews, 0,
               newsStartMarker, 10 * 26 + 24, 0, -1, 0}),
    [](const ::testing::TestParamInfo<Search>& info) {
      return std::string(info.param.name);
    });

TEST(FindMarker, ReadsThroughAFileAcrossManyBlocks) {
  // The marker sits after several refills, behind many near misses.
  std::string page;
  for (int i = 0; i < 500; ++i) page += "<!-- ";
  page += "<!-- marker -->tail";
  testing::TempFile file(page);
  BufferedFilter filter;
  ASSERT_EQ(1, filter.open(file.path(), kOpenRead));
  EXPECT_EQ(static_cast<int32_t>(page.size() - 4),
            findMarker(&filter, "<!-- marker -->", 0, 1));
  EXPECT_EQ("tail", readRest(filter));
}

}  // namespace
}  // namespace vantoki
