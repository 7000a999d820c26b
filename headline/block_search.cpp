#include "headline/block_search.h"

#include <cstring>

#include "platform/portability.h"

#if VANTOKI_SSE2
#include <emmintrin.h>
#endif

namespace vantoki {
namespace {

// How often a byte turns up in a Shift_JIS news page, from 0 (rarely) to 3:
// ASCII is markup, Latin text and digits; 0x81 to 0x83 lead the characters
// of punctuation, hiragana and katakana, and 0x88 to 0x9F those of the
// common kanji; the other bytes of 0x80 and above are the trail bytes of
// part of the characters, the leads of rare kanji, and half-width katakana.
int commonness(uint8_t byte) {
  if (byte < 0x80) return 3;
  if (byte >= 0x81 && byte <= 0x83) return 2;
  if (byte >= 0x88 && byte <= 0x9F) return 1;
  return 0;
}

#if VANTOKI_SSE2

// Every function here that touches a vector is marked VANTOKI_TARGET_SSE2,
// so that none is compiled, nor inlined, into code that may run without
// SSE2; no vector crosses a call into code that is not marked.

// A pattern, a block, and the pattern's two rare bytes as they stand in it.
struct RareBytes {
  const uint8_t* bytes;  // the block
  uint32_t size;
  const uint8_t* pattern;
  uint32_t length;
  const uint8_t* first;   // bytes + the first rare byte's offset
  const uint8_t* second;  // bytes + the second rare byte's offset
  __m128i firstByte;      // 16 copies of each rare byte
  __m128i secondByte;
};

// For the 16 positions from at, a byte of all ones where both rare bytes
// agree with the pattern.
VANTOKI_TARGET_SSE2 inline __m128i agreeing(const RareBytes& rare, size_t at) {
  const __m128i first =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(rare.first + at));
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(rare.second + at));
  return _mm_and_si128(_mm_cmpeq_epi8(first, rare.firstByte),
                       _mm_cmpeq_epi8(second, rare.secondByte));
}

// agreeing's answer as 16 bits, bit i for position at + i.
VANTOKI_TARGET_SSE2 inline uint32_t bits(__m128i agree) {
  return static_cast<uint32_t>(_mm_movemask_epi8(agree));
}

// Positions are tested in groups of 128: eight vectors of 16 whose answers
// are combined, so that the loop's own steps are spread over many bytes.
constexpr size_t kGroup = 128;

// The first group of positions from at on (at, at + 128, ...; none starting
// after last) in which some position's rare bytes agree, or a start after
// last. The loop that passes over nearly every block: a function of its
// own, which calls nothing, so that it keeps everything in registers.
VANTOKI_NOINLINE VANTOKI_TARGET_SSE2 size_t
nextAgreeingGroup(const RareBytes& rare, size_t at, size_t last) {
  for (; at <= last; at += kGroup) {
    const __m128i low = _mm_or_si128(
        _mm_or_si128(agreeing(rare, at), agreeing(rare, at + 16)),
        _mm_or_si128(agreeing(rare, at + 32), agreeing(rare, at + 48)));
    const __m128i high = _mm_or_si128(
        _mm_or_si128(agreeing(rare, at + 64), agreeing(rare, at + 80)),
        _mm_or_si128(agreeing(rare, at + 96), agreeing(rare, at + 112)));
    if (bits(_mm_or_si128(low, high)) != 0) break;
  }
  return at;
}

// The first match among the positions at + i whose bit i is set in mask,
// or the block's size. Kept out of line: nearly every mask is 0.
VANTOKI_NOINLINE uint32_t firstMatch(const RareBytes& rare, size_t at,
                                     uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const size_t candidate = at + static_cast<size_t>(lowestSetBit(mask));
    if (std::memcmp(rare.bytes + candidate, rare.pattern, rare.length) == 0) {
      return static_cast<uint32_t>(candidate);
    }
  }
  return rare.size;
}

// The first match among the 16 positions from at whose rare bytes agree,
// leaving out those before from; or the block's size.
VANTOKI_TARGET_SSE2 inline uint32_t confirm(const RareBytes& rare, size_t at,
                                            size_t from) {
  uint32_t mask = bits(agreeing(rare, at));
  if (from > at) mask &= 0xFFFFu << (from - at < 16 ? from - at : 16);
  return mask == 0 ? rare.size : firstMatch(rare, at, mask);
}

// The same for the group of positions from at.
VANTOKI_TARGET_SSE2 uint32_t confirmGroup(const RareBytes& rare, size_t at,
                                          size_t from) {
  for (size_t part = at; part < at + kGroup; part += 16) {
    const uint32_t found = confirm(rare, part, from);
    if (found != rare.size) return found;
  }
  return rare.size;
}

// The vector scan: the first whole match in bytes[0, size) of pattern, of
// length bytes, or size. Positions are tested 128 at a time, and the last
// 128 again for those left over (the ones already tested masked off); a
// block too short for that 16 at a time, then one at a time. Only where
// both rare bytes agree is the whole pattern compared.
VANTOKI_TARGET_SSE2 uint32_t findByRareBytes(const uint8_t* bytes,
                                             uint32_t size,
                                             const uint8_t* pattern,
                                             uint32_t length,
                                             const uint32_t* offsets) {
  if (size < length) return size;
  // Positions where a match may begin. Every load stays inside the block:
  // the highest byte read is at positions - 1 + offsets[1], before size
  // since offsets[1] < length.
  const size_t positions = size - length + 1;
  RareBytes rare;
  rare.bytes = bytes;
  rare.size = size;
  rare.pattern = pattern;
  rare.length = length;
  rare.first = bytes + offsets[0];
  rare.second = bytes + offsets[1];
  rare.firstByte = _mm_set1_epi8(static_cast<char>(pattern[offsets[0]]));
  rare.secondByte = _mm_set1_epi8(static_cast<char>(pattern[offsets[1]]));
  size_t at = 0;
  if (positions >= kGroup) {
    const size_t last = positions - kGroup;
    for (;; at += kGroup) {
      at = nextAgreeingGroup(rare, at, last);
      if (at > last) break;
      const uint32_t found = confirmGroup(rare, at, at);
      if (found != size) return found;
    }
    // The positions left over, fewer than a group: the last group again.
    if (at == positions || nextAgreeingGroup(rare, last, last) != last) {
      return size;
    }
    return confirmGroup(rare, last, at);
  }
  for (; at + 16 <= positions; at += 16) {
    const uint32_t found = confirm(rare, at, at);
    if (found != size) return found;
  }
  if (at < positions && positions >= 16) {
    return confirm(rare, positions - 16, at);
  }
  for (; at < positions; ++at) {
    if (rare.first[at] == pattern[offsets[0]] &&
        rare.second[at] == pattern[offsets[1]] &&
        std::memcmp(bytes + at, pattern, length) == 0) {
      return static_cast<uint32_t>(at);
    }
  }
  return size;
}

#endif  // VANTOKI_SSE2

}  // namespace

BlockScan fastestBlockScan() {
#if VANTOKI_SSE2_ALWAYS
  return BlockScan::kVector;
#elif VANTOKI_SSE2
  // Asked once: in a virtual machine, the question costs a trip to the
  // hypervisor. (The host makes one call at a time, so a plain variable
  // will do.)
  static int hasSse2 = -1;
  if (hasSse2 == -1) hasSse2 = processorHasSse2() ? 1 : 0;
  return hasSse2 == 1 ? BlockScan::kVector : BlockScan::kHorspool;
#else
  return BlockScan::kHorspool;
#endif
}

BlockSearch::BlockSearch(const uint8_t* pattern, uint32_t length,
                         BlockScan scan)
    : pattern_(pattern),
      length_(length),
      vector_(scan == BlockScan::kVector &&
              fastestBlockScan() == BlockScan::kVector) {
  if (vector_) {
    chooseRareBytes();
    return;
  }
  const uint8_t most = length < 255 ? static_cast<uint8_t>(length) : 255;
  std::memset(shift_, most, sizeof shift_);
  for (uint32_t i = 0; i + 1 < length; ++i) {
    const uint32_t distance = length - 1 - i;
    shift_[pattern[i]] = distance < 255 ? static_cast<uint8_t>(distance) : 255;
  }
}

// The vector scan's filter: two bytes of the pattern of the rarest kind
// that it holds, as far apart as such bytes stand (or, when it holds one
// byte of that kind, that byte and the one farthest from it). For the
// three markers these are bytes of 0x80 and above that lead neither kana
// nor common kanji (for the news-start marker, its bytes 8 and 20), so
// that on a page the filter passes few positions but those of a marker.
//
// Why not the filters that are easier to have:
// - The first and the last byte, the textbook pair, are "<" and ">" in
//   every marker, and HTML is full of both.
// - memchr on one rare byte: a page full of near misses (partial markers,
//   other comments in Japanese) passes about four times as many positions
//   as with two bytes, each costing a call and a compare; and the C
//   library of the 32-bit plug-in's hosts (msvcrt, also under Wine) makes
//   memchr a loop over single bytes. Nor is there a memmem there. This
//   code does the same work with every C library.
void BlockSearch::chooseRareBytes() {
  int rarest = 4;
  uint32_t first = 0;
  uint32_t last = 0;
  for (uint32_t i = 0; i < length_; ++i) {
    const int kind = commonness(pattern_[i]);
    if (kind < rarest) {
      rarest = kind;
      first = i;
    }
    if (kind == rarest) last = i;
  }
  if (first == last) last = first < length_ - 1 - first ? length_ - 1 : 0;
  rare_[0] = first < last ? first : last;
  rare_[1] = first < last ? last : first;
}

uint32_t BlockSearch::find(const uint8_t* bytes, uint32_t size) const {
#if VANTOKI_SSE2
  if (vector_) return findByRareBytes(bytes, size, pattern_, length_, rare_);
#endif
  return findByShifts(bytes, size);
}

// Horspool's search: after a window that does not match, it moves on by
// how far the window's last byte stands from the pattern's end (the
// pattern's last byte left out), so most bytes are never looked at.
uint32_t BlockSearch::findByShifts(const uint8_t* bytes, uint32_t size) const {
  const uint8_t last = pattern_[length_ - 1];
  for (uint32_t at = 0; at + length_ <= size;) {
    const uint8_t end = bytes[at + length_ - 1];
    if (end == last && std::memcmp(bytes + at, pattern_, length_ - 1) == 0) {
      return at;
    }
    at += shift_[end];
  }
  return size;
}

uint32_t BlockSearch::firstPossible(const uint8_t* bytes, uint32_t window,
                                    uint32_t seen) const {
  // Attempts that lie wholly before seen: a whole match or nothing.
  uint32_t from = 0;
  if (seen >= length_) {
    const uint32_t match = find(bytes, seen);
    if (match < seen && match < window) return match;
    from = seen - length_ + 1;
  }
  // Attempts that reach seen (fewer than the pattern's length): their bytes
  // before it must agree.
  while (from < window) {
    const void* first = std::memchr(bytes + from, pattern_[0], window - from);
    if (first == nullptr) return window;
    const uint32_t at =
        static_cast<uint32_t>(static_cast<const uint8_t*>(first) - bytes);
    const uint32_t judged = seen > at ? seen - at : 1;
    if (std::memcmp(bytes + at, pattern_, judged) == 0) return at;
    from = at + 1;
  }
  return window;
}

}  // namespace vantoki
