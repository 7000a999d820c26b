// extractHeadline: the next article header of a page, cleaned to one line.
#ifndef VANTOKI_HEADLINE_EXTRACT_HEADLINE_H_
#define VANTOKI_HEADLINE_EXTRACT_HEADLINE_H_

#include <cstdint>

#include "headline/block_search.h"
#include "stream/buffered_filter.h"
#include "stream/stream_filter.h"
#include "text/text_string.h"

namespace vantoki {

// Stored bytes at which a headline is cut.
constexpr int32_t cutLength = 80;

// Appended after a cut: "‥‥" (two two-dot leaders).
constexpr char cutMark[] = "\x81\x64\x81\x64";

// Whether byte begins a two-byte Shift_JIS character.
inline bool isLeadByte(uint8_t byte) {
  return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Finds the next headerStartMarker after the filter's position and the first
// headerEndMarker after it, and cleans the bytes between them into target:
// tags (from "<" to the next ">") are dropped, and every run of blanks (TAB,
// LF, CR, space) and tags becomes one space, none before the first stored
// byte. The end marker is read as the region's last tag, so a headline that
// is not cut ends with one space. At 80 stored bytes the text is cut (a lead
// byte whose trail byte did not fit is dropped) and cutMark appended; reading
// stops there. Bytes are copied, never decoded; target receives the text up
// to its first NUL.
//
// Answers:
//   1  a header was read (to its end or to the cut) and bytes were stored;
//      the filter stands just after the end marker, or just after the byte
//      or tag that stored the 80th byte;
//   0  a header was read to its end and nothing was stored; target is empty;
//  -1  no start marker ahead, or no end marker after it (target untouched,
//      filter at the end of the input); or the region could not be read to
//      its end, or its 1024-byte scratch buffer could not be had (target
//      holds what was stored up to then).
int32_t extractHeadline(TextString* target, StreamFilter* filter);

// The same over a BufferedFilter, with the same answers, texts and end
// positions: the two marker searches and the reading of the header look at
// its bytes in place (peek and consume), a block at a time, and a tag is
// passed over by a search for its ">". As with findMarker, no virtual
// operation of the filter is used: a class derived from BufferedFilter
// whose read, seek or onRead must see each byte is cleaned through the
// overload above. The marker searches scan the blocks with
// fastestBlockScan(), or with scan.
int32_t extractHeadline(TextString* target, BufferedFilter* filter);
int32_t extractHeadline(TextString* target, BufferedFilter* filter,
                        BlockScan scan);

}  // namespace vantoki

#endif  // VANTOKI_HEADLINE_EXTRACT_HEADLINE_H_
