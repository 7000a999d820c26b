// Test helper: every way the marker search runs, so that tests and fuzzers
// put each case through all of them and compare the answers: byte by byte
// over any StreamFilter, and in place over a BufferedFilter's buffered
// bytes with each block scan.
#ifndef VANTOKI_TESTING_SEARCH_PATHS_H_
#define VANTOKI_TESTING_SEARCH_PATHS_H_

#include <cstdint>

#include "headline/block_search.h"
#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "stream/buffered_filter.h"
#include "stream/stream_filter.h"
#include "text/text_string.h"

namespace vantoki {
namespace testing {

enum class SearchPath {
  kByteByByte,
  kHorspool,
  kVector
};

constexpr SearchPath kSearchPaths[] = {
    SearchPath::kByteByByte, SearchPath::kHorspool, SearchPath::kVector};

inline const char* searchPathName(SearchPath path) {
  switch (path) {
    case SearchPath::kByteByByte: return "byte by byte";
    case SearchPath::kHorspool: return "in place, Horspool";
    case SearchPath::kVector: return "in place, vector";
  }
  return "";
}

// findMarker on filter, the way path makes the search.
inline int32_t findMarkerBy(SearchPath path, BufferedFilter* filter,
                            const char* pattern, int32_t limit,
                            int32_t stayAfter) {
  switch (path) {
    case SearchPath::kByteByByte:
      return findMarker(static_cast<StreamFilter*>(filter), pattern, limit,
                        stayAfter);
    case SearchPath::kHorspool:
      return findMarker(filter, pattern, limit, stayAfter,
                        BlockScan::kHorspool);
    case SearchPath::kVector:
      return findMarker(filter, pattern, limit, stayAfter, BlockScan::kVector);
  }
  return -2;
}

// extractHeadline on filter, its marker searches made the way path makes
// them.
inline int32_t extractHeadlineBy(SearchPath path, TextString* target,
                                 BufferedFilter* filter) {
  switch (path) {
    case SearchPath::kByteByByte:
      return extractHeadline(target, static_cast<StreamFilter*>(filter));
    case SearchPath::kHorspool:
      return extractHeadline(target, filter, BlockScan::kHorspool);
    case SearchPath::kVector:
      return extractHeadline(target, filter, BlockScan::kVector);
  }
  return -2;
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_SEARCH_PATHS_H_
