// findMarker: a left-to-right search for a byte pattern in a stream.
#ifndef VANTOKI_HEADLINE_FIND_MARKER_H_
#define VANTOKI_HEADLINE_FIND_MARKER_H_

#include <cstdint>

#include "headline/block_search.h"
#include "stream/buffered_filter.h"
#include "stream/stream_filter.h"

namespace vantoki {

// The limit that stands for no bound.
constexpr int32_t kNoLimit = 0;

// Where a match leaves the stream (the stayAfter argument).
constexpr int32_t kBackToStart = 0;  // at the start position
constexpr int32_t kAfterMatch = 1;   // just after the match

// Searches filter, from where it stands (the start position), for the bytes
// of pattern before its NUL (at least one). An attempt begins at each byte
// in turn; one that fails resumes at the byte after its first byte, so a
// match that overlaps a failed attempt is found.
//
// limit bounds the bytes consumed from the start position; 0 or less means
// no bound (2,147,483,647). An attempt begins only at a byte before the
// limit, and the limit is tested as each further byte of an attempt is
// read, before that byte is compared.
//
// Answers the bytes from the start position through the last byte of the
// match, or -1. Where the stream stands afterwards:
//   found:                    just after the match (kAfterMatch, or any
//                             nonzero stayAfter), or at the start position
//                             (kBackToStart);
//   input ended:              at the end of the input;
//   limit hit inside attempt: just after the last byte read (stayAfter
//                             nonzero), or at the start position (0);
//   limit hit between:        exactly limit bytes on.
//
// Over a StreamFilter the search reads one byte per read call and steps
// back with relative seeks after a partial match; the seeks must be exact
// (a BufferedFilter opened for reading guarantees it).
int32_t findMarker(StreamFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter);

// The same search over a BufferedFilter opened for reading, with the same
// answers and the same outcomes: it looks at the buffered bytes in place
// (peek and consume) and jumps from one possible match to the next, so that
// a page is scanned at the speed of a memory search while it is still read
// front to back in the filter's blocks. It uses no virtual operation of the
// filter: a class derived from BufferedFilter whose read, seek or onRead
// must see each byte is searched through the overload above (pass it as a
// StreamFilter). The blocks are scanned with fastestBlockScan().
int32_t findMarker(BufferedFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter);

// The same with the blocks scanned by scan: every scan gives the same
// answers and outcomes.
int32_t findMarker(BufferedFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter, BlockScan scan);

}  // namespace vantoki

#endif  // VANTOKI_HEADLINE_FIND_MARKER_H_
