// Test helper: every way the marker search runs, so that tests and fuzzers
// put each case through all of them and compare the answers: byte by byte
// over any StreamFilter, and in place over a BufferedFilter's buffered
// bytes with each block scan.
#ifndef VANTOKI_TESTING_SEARCH_WAYS_H_
#define VANTOKI_TESTING_SEARCH_WAYS_H_

#include <cstdint>

#include "headline/block_search.h"
#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "stream/buffered_filter.h"
#include "stream/stream_filter.h"
#include "text/text_string.h"

namespace vantoki {
namespace testing {

enum class SearchWay {
  kByteByByte,
  kHorspool,
  kVector
};

constexpr SearchWay kSearchWays[] = {SearchWay::kByteByByte,
                                     SearchWay::kHorspool, SearchWay::kVector};

inline const char* searchWayName(SearchWay way) {
  switch (way) {
    case SearchWay::kByteByByte: return "byte by byte";
    case SearchWay::kHorspool: return "in place, Horspool";
    case SearchWay::kVector: return "in place, vector";
  }
  return "";
}

// findMarker on filter, the way `way` makes the search.
inline int32_t findMarkerBy(SearchWay way, BufferedFilter* filter,
                            const char* pattern, int32_t limit,
                            int32_t stayAfter) {
  switch (way) {
    case SearchWay::kByteByByte:
      return findMarker(static_cast<StreamFilter*>(filter), pattern, limit,
                        stayAfter);
    case SearchWay::kHorspool:
      return findMarker(filter, pattern, limit, stayAfter,
                        BlockScan::kHorspool);
    case SearchWay::kVector:
      return findMarker(filter, pattern, limit, stayAfter, BlockScan::kVector);
  }
  return -2;
}

// extractHeadline on filter, its marker searches made the way `way` makes
// them.
inline int32_t extractHeadlineBy(SearchWay way, TextString* target,
                                 BufferedFilter* filter) {
  switch (way) {
    case SearchWay::kByteByByte:
      return extractHeadline(target, static_cast<StreamFilter*>(filter));
    case SearchWay::kHorspool:
      return extractHeadline(target, filter, BlockScan::kHorspool);
    case SearchWay::kVector:
      return extractHeadline(target, filter, BlockScan::kVector);
  }
  return -2;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_SEARCH_WAYS_H_
