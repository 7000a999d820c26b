#include "headline/extract_headline.h"

#include <cstdlib>
#include <cstring>

#include "headline/find_marker.h"
#include "headline/markers.h"

namespace vantoki {
namespace {

// The text never needs more than cutLength bytes, cutMark and its NUL.
constexpr int32_t kScratchSize = 1024;
static_assert(kScratchSize >= cutLength + sizeof(cutMark),
              "the scratch buffer holds a cut headline and its NUL");

bool isBlank(uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x20;
}

// The cleaner over either kind of filter: the marker searches take the
// overload for Filter (and the block scan, for a BufferedFilter), the
// header's bytes are read one at a time.
template <typename Filter, typename... Scan>
int32_t extract(TextString* target, Filter* filter, Scan... scan) {
  if (findMarker(filter, headerStartMarker, kNoLimit, kAfterMatch, scan...) ==
      -1)
    return -1;
  const int32_t regionLength =
      findMarker(filter, headerEndMarker, kNoLimit, kBackToStart, scan...);
  if (regionLength == -1) return -1;

  char* text = static_cast<char*>(std::malloc(kScratchSize));
  if (text == nullptr) return -1;
  int32_t storedCount = 0;
  int32_t regionCount = 0;
  bool trailPending = false;
  bool complete = false;
  bool cut = false;

  for (;;) {
    uint8_t byte = 0;
    if (filter->read(&byte, 1) == 0) break;  // region ended early
    bool separates = isBlank(byte);
    if (byte == '<') {
      // A tag: everything up to the first ">" is dropped.
      bool closed = false;
      uint8_t inner = 0;
      for (;;) {
        if (filter->read(&inner, 1) == 0) break;
        ++regionCount;
        if (regionCount >= regionLength) break;  // read past the region
        if (inner == '>') {
          closed = true;
          break;
        }
      }
      if (!closed) break;
      separates = true;
    }
    if (separates) {
      if (storedCount > 0 && text[storedCount - 1] != ' ') {
        byte = ' ';
        separates = false;  // store the one space below
      }
    }
    if (!separates) {
      if (trailPending) {
        trailPending = false;  // this byte completes the one before
      } else if (isLeadByte(byte)) {
        trailPending = true;
      }
      text[storedCount++] = static_cast<char>(byte);
      if (storedCount >= cutLength) {
        cut = true;
        complete = true;
        break;
      }
    }
    ++regionCount;
    if (regionCount >= regionLength) {
      complete = true;
      break;
    }
  }

  int32_t end = storedCount;
  if (cut && trailPending) --end;  // a lead byte without its trail byte
  text[end] = '\0';
  if (cut) {
    // The text is NUL-terminated throughout: the mark follows the bytes
    // before the first NUL.
    std::memcpy(text + std::strlen(text), cutMark, sizeof(cutMark));
  }
  target->assign(text);
  // assign keeps the old content when the heap is exhausted; the header
  // was then not delivered.
  const bool delivered = target->equals(text) == 1;
  std::free(text);
  if (!complete || !delivered) return -1;
  return storedCount > 0 ? 1 : 0;
}

}  // namespace

int32_t extractHeadline(TextString* target, StreamFilter* filter) {
  return extract(target, filter);
}

int32_t extractHeadline(TextString* target, BufferedFilter* filter) {
  return extract(target, filter, fastestBlockScan());
}

int32_t extractHeadline(TextString* target, BufferedFilter* filter,
                        BlockScan scan) {
  return extract(target, filter, scan);
}

}  // namespace vantoki
