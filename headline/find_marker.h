// findMarker: a plain left-to-right search for a byte pattern in a stream.
#ifndef VANTOKI_HEADLINE_FIND_MARKER_H_
#define VANTOKI_HEADLINE_FIND_MARKER_H_

#include <cstdint>

#include "stream/stream_filter.h"

namespace vantoki {

// Searches filter, from where it stands (the start position), for the bytes
// of pattern before its NUL (at least one). Reads one byte per read call and
// steps back with relative seeks after a partial match, so a match that
// overlaps a failed attempt is found; the seeks must be exact (a
// BufferedFilter opened for reading guarantees it).
//
// limit bounds the bytes consumed from the start position; 0 or less means
// no bound (2,147,483,647).
//
// Answers the bytes from the start position through the last byte of the
// match, or -1. Where the stream stands afterwards:
//   found:                    just after the match (stayAfter nonzero),
//                             or at the start position (stayAfter 0);
//   input ended:              at the end of the input;
//   limit hit inside attempt: just after the last byte read (stayAfter
//                             nonzero), or at the start position (0);
//   limit hit between:        exactly limit bytes on.
// The limit that stands for no bound.
constexpr int32_t kNoLimit = 0;

// Where a match leaves the stream (the stayAfter argument).
constexpr int32_t kBackToStart = 0;  // at the start position
constexpr int32_t kAfterMatch = 1;   // just after the match

int32_t findMarker(StreamFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter);

}  // namespace vantoki

#endif  // VANTOKI_HEADLINE_FIND_MARKER_H_
