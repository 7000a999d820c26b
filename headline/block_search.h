// BlockSearch: finds a byte pattern in a block of bytes in memory, for the
// marker search that looks at a BufferedFilter's buffer in place.
//
// Two scans give the same answers. Horspool's runs on any processor. The
// vector scan (SSE2) tests 16 positions at a time for two rare bytes of the
// pattern and compares the whole pattern only where both agree; it runs
// where the processor has SSE2, which every x86-64 one has and a 32-bit x86
// one is asked for.
#ifndef VANTOKI_HEADLINE_BLOCK_SEARCH_H_
#define VANTOKI_HEADLINE_BLOCK_SEARCH_H_

#include <cstdint>

namespace vantoki {

enum class BlockScan {
  kHorspool,  // a shift table; any processor
  kVector,    // SSE2 on two rare bytes; Horspool's where there is no SSE2
};

// kVector where the processor has SSE2, kHorspool elsewhere. A 32-bit x86
// processor is asked on the first call only.
BlockScan fastestBlockScan();

class BlockSearch {
 public:
  // pattern: length bytes, at least 1, borrowed for the search's life.
  BlockSearch(const uint8_t* pattern, uint32_t length, BlockScan scan);

  // The offset of the first whole match in bytes[0, size), or size.
  uint32_t find(const uint8_t* bytes, uint32_t size) const;

  // The offset in bytes[0, window) of the first attempt that the bytes do
  // not rule out, or window: an attempt that begins with the pattern's
  // first byte and agrees with the pattern in each byte before `seen`
  // (bytes from seen on are not judged: they lie beyond what is shown, or
  // the limit ends the attempt where they begin).
  uint32_t firstPossible(const uint8_t* bytes, uint32_t window,
                         uint32_t seen) const;

 private:
  uint32_t findByShifts(const uint8_t* bytes, uint32_t size) const;
  void chooseRareBytes();

  const uint8_t* pattern_;
  uint32_t length_;
  bool vector_;
  // The vector scan's two bytes: their offsets in the pattern.
  uint32_t rare_[2] = {0, 0};
  // Horspool's shift for each byte value at a window's end.
  uint8_t shift_[256];
};

}  // namespace vantoki

#endif  // VANTOKI_HEADLINE_BLOCK_SEARCH_H_
