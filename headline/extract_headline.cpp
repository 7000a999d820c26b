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

// Cleans one header's region into text as its bytes come, in order, one at
// a time or a block at a time: everything it keeps between bytes is here,
// so the text and the bytes taken are the same however the region is cut
// into blocks.
class Cleaner {
 public:
  // text: room for kScratchSize bytes; regionLength: the region's bytes,
  // through the end marker's last.
  Cleaner(char* text, int32_t regionLength)
      : text_(text), regionLength_(regionLength) {}

  // Takes bytes from the front of bytes[0, count), as many as the reading
  // consumes, and answers how many; once finished, none.
  uint32_t take(const uint8_t* bytes, uint32_t count) {
    uint32_t at = 0;
    while (at < count && !finished_) {
      if (inTag_) {
        at += takeTag(bytes + at, count - at);
        continue;
      }
      const uint8_t byte = bytes[at++];
      ++taken_;
      if (byte == '<') {
        inTag_ = true;  // a tag: everything up to the first ">" is dropped
        continue;
      }
      if (isBlank(byte)) {
        separate();
      } else {
        store(byte);
      }
      endUnit();
    }
    return at;
  }

  // Whether the reading is over: the region was read to its end, or to
  // the cut, or a tag ran past the region's end.
  bool finished() const { return finished_; }
  // Whether it was read to its end or to the cut.
  bool complete() const { return complete_; }
  bool cut() const { return cut_; }
  int32_t storedCount() const { return stored_; }
  // Whether the last stored byte is a lead byte without its trail byte.
  bool trailPending() const { return trailPending_; }

 private:
  // Bytes of a tag after its "<", from a block: up to its ">", which ends
  // the tag, or up to and including the first byte past the region's end,
  // which ends the reading unclosed. A search of the block for ">", not a
  // step per byte: a tag may fill the region.
  uint32_t takeTag(const uint8_t* bytes, uint32_t count) {
    const uint32_t inRegion = static_cast<uint32_t>(regionLength_ - taken_);
    const uint32_t span = count < inRegion ? count : inRegion;
    const void* close = std::memchr(bytes, '>', span);
    if (close != nullptr) {
      const uint32_t n =
          static_cast<uint32_t>(static_cast<const uint8_t*>(close) - bytes + 1);
      taken_ += static_cast<int32_t>(n);
      inTag_ = false;
      separate();
      endUnit();
      return n;
    }
    if (count > inRegion) {  // the byte past the region's end is read too
      taken_ += static_cast<int32_t>(inRegion + 1);
      finished_ = true;
      return inRegion + 1;
    }
    taken_ += static_cast<int32_t>(count);
    return count;
  }

  // A blank or a tag: one space, unless nothing is stored yet or the last
  // stored byte is a space.
  void separate() {
    if (stored_ > 0 && text_[stored_ - 1] != ' ') store(' ');
  }

  // Stores byte; at cutLength stored bytes the reading ends at the cut.
  void store(uint8_t byte) {
    if (trailPending_) {
      trailPending_ = false;  // this byte completes the one before
    } else if (isLeadByte(byte)) {
      trailPending_ = true;
    }
    text_[stored_++] = static_cast<char>(byte);
    if (stored_ >= cutLength) {
      cut_ = true;
      complete_ = true;
      finished_ = true;
    }
  }

  // After a byte or a tag: the reading ends with the region.
  void endUnit() {
    if (!finished_ && taken_ >= regionLength_) {
      complete_ = true;
      finished_ = true;
    }
  }

  char* text_;
  const int32_t regionLength_;
  int32_t taken_ = 0;  // the region's bytes taken
  int32_t stored_ = 0;
  bool trailPending_ = false;
  bool inTag_ = false;
  bool finished_ = false;
  bool complete_ = false;
  bool cut_ = false;
};

// The region through any StreamFilter: one byte per read, as the filter
// delivers them, until the input ends.
void clean(Cleaner* cleaner, StreamFilter* filter) {
  uint8_t byte = 0;
  while (!cleaner->finished() && filter->read(&byte, 1) != 0) {
    cleaner->take(&byte, 1);
  }
}

// The region through a BufferedFilter: looked at where it lies, a block at
// a time, with only the bytes that the reading takes consumed.
void clean(Cleaner* cleaner, BufferedFilter* filter) {
  while (!cleaner->finished()) {
    const uint8_t* bytes = nullptr;
    const uint32_t count = filter->peek(&bytes);
    if (count == 0) break;
    filter->consume(cleaner->take(bytes, count));
  }
}

// The cleaner over either kind of filter: the marker searches take the
// overload for Filter (and the block scan, for a BufferedFilter), and so
// does the reading of the header's region.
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
  Cleaner cleaner(text, regionLength);
  clean(&cleaner, filter);

  const int32_t storedCount = cleaner.storedCount();
  int32_t end = storedCount;
  // A lead byte without its trail byte.
  if (cleaner.cut() && cleaner.trailPending()) --end;
  text[end] = '\0';
  if (cleaner.cut()) {
    // The text is NUL-terminated throughout: the mark follows the bytes
    // before the first NUL.
    std::memcpy(text + std::strlen(text), cutMark, sizeof(cutMark));
  }
  target->assign(text);
  // assign keeps the old content when the heap is exhausted; the header
  // was then not delivered.
  const bool delivered = target->equals(text) == 1;
  std::free(text);
  if (!cleaner.complete() || !delivered) return -1;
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
