#include "headline/find_marker.h"

#include <cstring>

#include "headline/block_search.h"

namespace vantoki {
namespace {

// One search's state. Invariant between steps: the stream stands `consumed`
// bytes after the start position.
struct Search {
  const uint8_t* pattern;
  int32_t length;
  int32_t limit;
  int32_t stayAfter;
  int32_t consumed;
};

// attempt's answer when the attempt failed and the search goes on.
constexpr int32_t kNextAttempt = -2;

// Sets up a search, or answers false for arguments that mark nothing.
bool begin(const char* pattern, int32_t limit, int32_t stayAfter,
           Search* search) {
  if (pattern == nullptr || pattern[0] == '\0') return false;
  search->pattern = reinterpret_cast<const uint8_t*>(pattern);
  search->length = static_cast<int32_t>(std::strlen(pattern));
  search->limit = limit <= kNoLimit ? INT32_MAX : limit;
  search->stayAfter = stayAfter;
  search->consumed = 0;
  return true;
}

// One attempt, from where the stream stands: next(&byte) reads one byte
// (false at the end of the input) and back(n) moves the stream n bytes
// back. Answers the search's answer when the attempt ends the search, or
// kNextAttempt with the stream just after the attempt's first byte.
template <typename Next, typename Back>
int32_t attempt(Search* s, Next next, Back back) {
  uint8_t byte = 0;
  if (!next(&byte)) return -1;
  ++s->consumed;
  if (byte == s->pattern[0]) {
    int32_t matched = 1;
    while (matched < s->length) {
      if (!next(&byte)) return -1;
      ++s->consumed;
      // The limit is tested before the byte is compared.
      if (s->consumed >= s->limit) {
        if (s->stayAfter == kBackToStart) back(s->consumed);
        return -1;
      }
      if (byte != s->pattern[matched]) break;
      ++matched;
    }
    if (matched == s->length) {
      if (s->stayAfter == kBackToStart) back(s->consumed);
      return s->consumed;
    }
    // Back to just after this attempt's first byte.
    back(matched);
    s->consumed -= matched;
  }
  if (s->consumed >= s->limit) return -1;
  return kNextAttempt;
}

// The search over a BufferedFilter's buffered bytes. It skips, a block at a
// time, the bytes whose attempts fail without ending the search, as the
// byte-at-a-time rules would, and makes the remaining attempts by those
// rules. An attempt whose bytes agree with the pattern up to the end of a
// block is judged with the next block's first bytes beside the block's
// last ones, so that one that fails there costs no step back across the
// block edge: the file is read once, front to back.
class InPlaceSearch {
 public:
  InPlaceSearch(BufferedFilter* filter, const Search& search, BlockScan scan)
      : filter_(filter),
        s_(search),
        blocks_(search.pattern, static_cast<uint32_t>(search.length), scan) {}

  int32_t run() {
    for (;;) {
      const uint8_t* bytes = nullptr;
      const uint32_t available = filter_->peek(&bytes);
      if (available == 0) return -1;  // the input ended between attempts
      // Attempts begin before the limit, and the limit ends an attempt as
      // it reads the byte at limit - 1, before comparing it.
      const uint32_t beforeLimit =
          static_cast<uint32_t>(s_.limit - s_.consumed);
      const uint32_t window = available < beforeLimit ? available : beforeLimit;
      const uint32_t seen =
          available < beforeLimit - 1 ? available : beforeLimit - 1;
      const uint32_t skip = blocks_.firstPossible(bytes, window, seen);
      consume(skip);
      if (skip == window) {
        if (s_.consumed >= s_.limit) return -1;  // exactly limit bytes on
        continue;
      }
      if (skip + static_cast<uint32_t>(s_.length) <= seen) {
        // The pattern stands whole here, its bytes compared in the block
        // and wholly before the limit (which ends an attempt only as the
        // byte at limit - 1 is read): the search ends, as that attempt
        // would end it.
        consume(static_cast<uint32_t>(s_.length));
        return matchEnds();
      }
      if (seen == available && skip + s_.length > available) {
        const int32_t answer = acrossTheEdge(bytes + skip, available - skip);
        if (answer == kNextAttempt) continue;
        if (answer != kAttemptHere) return answer;
      }
      const int32_t answer = attempt(
          &s_, [this](uint8_t* byte) { return nextByte(byte); },
          [this](int32_t count) { stepBack(count); });
      if (answer != kNextAttempt) return answer;
    }
  }

 private:
  // acrossTheEdge's answer when the attempt at the stream's position is to
  // be made by the byte-at-a-time rules.
  static constexpr int32_t kAttemptHere = -3;
  // The longest pattern whose attempts are judged across a block edge;
  // longer ones step back instead.
  static constexpr int32_t kMostJoined = 64;

  // The attempts that begin in the last `count` bytes of a block (`tail`,
  // where the stream stands), whose first one agrees with the pattern to
  // the block's end. Answers the search's answer when one of them ends the
  // search; kNextAttempt when all of them fail, with the stream at the next
  // block's start; kAttemptHere with the stream at the first one that must
  // be made byte by byte.
  int32_t acrossTheEdge(const uint8_t* tail, uint32_t count) {
    if (s_.length > kMostJoined) return kAttemptHere;
    const int32_t tailStart = s_.consumed;
    uint8_t joined[2 * kMostJoined];
    std::memcpy(joined, tail, count);
    consume(count);
    const uint8_t* bytes = nullptr;
    const uint32_t available = filter_->peek(&bytes);
    // The first attempt reads to the end of the input.
    if (available == 0) return -1;
    const uint32_t more = available < static_cast<uint32_t>(s_.length - 1)
                              ? available
                              : static_cast<uint32_t>(s_.length - 1);
    std::memcpy(joined + count, bytes, more);
    const uint32_t beforeLimit = static_cast<uint32_t>(s_.limit - tailStart);
    const uint32_t seen =
        count + more < beforeLimit - 1 ? count + more : beforeLimit - 1;
    const uint32_t at = blocks_.firstPossible(joined, count, seen);
    if (at == count) return kNextAttempt;
    if (at + s_.length <= seen) {  // a whole match
      consume(at + static_cast<uint32_t>(s_.length) - count);
      return matchEnds();
    }
    stepBack(static_cast<int32_t>(count - at));
    s_.consumed -= static_cast<int32_t>(count - at);
    return kAttemptHere;
  }

  // The search's answer for a match that ends where the stream stands,
  // leaving the stream where stayAfter asks.
  int32_t matchEnds() {
    if (s_.stayAfter == kBackToStart) stepBack(s_.consumed);
    return s_.consumed;
  }

  void consume(uint32_t count) {
    filter_->consume(count);
    s_.consumed += static_cast<int32_t>(count);
  }

  void stepBack(int32_t count) {
    filter_->BufferedFilter::seek(-count, kSeekCurrent);
  }

  // One byte, as a one-byte read would deliver it; false at the end.
  bool nextByte(uint8_t* byte) {
    const uint8_t* bytes = nullptr;
    if (filter_->peek(&bytes) == 0) return false;
    *byte = bytes[0];
    filter_->consume(1);
    return true;
  }

  BufferedFilter* filter_;
  Search s_;
  const BlockSearch blocks_;
};

}  // namespace

int32_t findMarker(StreamFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter) {
  Search search;
  if (filter == nullptr || !begin(pattern, limit, stayAfter, &search)) {
    return -1;
  }
  auto next = [filter](uint8_t* byte) { return filter->read(byte, 1) != 0; };
  auto back = [filter](int32_t n) { filter->seek(-n, kSeekCurrent); };
  for (;;) {
    const int32_t answer = attempt(&search, next, back);
    if (answer != kNextAttempt) return answer;
  }
}

int32_t findMarker(BufferedFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter) {
  return findMarker(filter, pattern, limit, stayAfter, fastestBlockScan());
}

int32_t findMarker(BufferedFilter* filter, const char* pattern, int32_t limit,
                   int32_t stayAfter, BlockScan scan) {
  Search search;
  if (filter == nullptr || !begin(pattern, limit, stayAfter, &search)) {
    return -1;
  }
  return InPlaceSearch(filter, search, scan).run();
}

}  // namespace vantoki
