#include "headline/block_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/portability.h"
#include "testing/page_text.h"

namespace vantoki {
namespace {

constexpr BlockScan kScans[] = {BlockScan::kHorspool, BlockScan::kVector};

const char* scanName(BlockScan scan) {
  return scan == BlockScan::kHorspool ? "Horspool" : "vector";
}

// What find answers: the first whole match, or size.
uint32_t expectedFind(const std::string& block, const std::string& pattern) {
  const size_t at = block.find(pattern);
  return at == std::string::npos ? static_cast<uint32_t>(block.size())
                                 : static_cast<uint32_t>(at);
}

// find in a block of exactly size bytes on the heap, so that a read past
// its end is caught by the sanitizers and by valgrind.
uint32_t findIn(const std::string& block, const std::string& pattern,
                BlockScan scan) {
  const std::vector<uint8_t> bytes(block.begin(), block.end());
  const BlockSearch search(reinterpret_cast<const uint8_t*>(pattern.data()),
                           static_cast<uint32_t>(pattern.size()), scan);
  return search.find(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Blocks of every size up to past one group of the vector scan and its
// left-over positions, the pattern at every place in each, behind and
// among near misses (the pattern with its first byte changed, so that the
// vector scan's rare bytes agree) at every offset from a 16-byte lane.
TEST(BlockSearch, EveryScanFindsTheFirstWholeMatchWhereverItStands) {
  const std::string patterns[] = {
      testing::kNews, testing::kStart, testing::kEnd, "abcabd", "ab", "<"};
  for (const std::string& pattern : patterns) {
    std::string nearMiss = pattern;
    nearMiss[0] = static_cast<char>(nearMiss[0] ^ 1);
    for (size_t size = 0; size <= 200; ++size) {
      std::string filler;
      while (filler.size() < size) filler += nearMiss + "x";
      filler.resize(size);
      for (size_t at = 0; at + pattern.size() <= size + 1; ++at) {
        std::string block = filler;
        if (at + pattern.size() <= size)
          block.replace(at, pattern.size(), pattern);
        const uint32_t expected = expectedFind(block, pattern);
        for (BlockScan scan : kScans) {
          ASSERT_EQ(expected, findIn(block, pattern, scan))
              << scanName(scan) << ", pattern of " << pattern.size()
              << " bytes, block of " << size << ", match at " << at;
        }
      }
    }
  }
}

TEST(BlockSearch, FirstPossibleJudgesOnlyTheBytesSeen) {
  const std::string pattern = testing::kNews;
  // A block that ends inside the marker: the attempt at 40 agrees as far as
  // the block goes.
  const std::string block = std::string(40, 'x') + pattern.substr(0, 10);
  const std::vector<uint8_t> bytes(block.begin(), block.end());
  const uint32_t size = static_cast<uint32_t>(block.size());
  for (BlockScan scan : kScans) {
    const BlockSearch search(reinterpret_cast<const uint8_t*>(pattern.data()),
                             static_cast<uint32_t>(pattern.size()), scan);
    EXPECT_EQ(40u, search.firstPossible(bytes.data(), size, size))
        << scanName(scan);
    // Seen only up to the "x" before it: nothing is ruled in before 40,
    // and the attempt at 40 is not shown.
    EXPECT_EQ(40u, search.firstPossible(bytes.data(), 40, 40))
        << scanName(scan);
    // A byte that disagrees within what is seen rules the attempt out.
    std::vector<uint8_t> changed = bytes;
    changed[45] = '?';
    EXPECT_EQ(size, search.firstPossible(changed.data(), size, size))
        << scanName(scan);
  }
}

// The vector scan is the one used wherever the processor has SSE2: every
// x86-64 one, and a 32-bit x86 one that says so.
TEST(BlockSearch, TheVectorScanIsUsedWhereTheProcessorHasSse2) {
#if VANTOKI_SSE2_ALWAYS
  EXPECT_EQ(BlockScan::kVector, fastestBlockScan());
#endif
#if VANTOKI_SSE2
  EXPECT_EQ(processorHasSse2() ? BlockScan::kVector : BlockScan::kHorspool,
            fastestBlockScan());
#endif
}

}  // namespace
}  // namespace vantoki
