/*
 * Tests that resize copies the kept prefix into a block of the new size, that it refuses a keep
 * beyond either capacity and changes nothing, and that release hands the block over.
 */
#include "text/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vantoki {
namespace {

TEST(ByteBuffer, ResizeKeepsTheFirstBytesInABlockOfTheNewSize) {
  ByteBuffer buffer;
  EXPECT_EQ(nullptr, buffer.data());
  EXPECT_EQ(0u, buffer.capacity());
  // The first resize from the empty buffer copies nothing, since keep is 0.
  ASSERT_TRUE(buffer.resize(4, 0));
  std::memcpy(buffer.data(), "abcd", 4);
  ASSERT_TRUE(buffer.resize(1024, 4));  // grows
  EXPECT_EQ(1024u, buffer.capacity());
  EXPECT_EQ("abcd", std::string(buffer.data(), 4));
  ASSERT_TRUE(buffer.resize(2, 2));  // shrinks, keeping two bytes
  EXPECT_EQ(2u, buffer.capacity());
  EXPECT_EQ("ab", std::string(buffer.data(), 2));
}

TEST(ByteBuffer, KeepingMoreThanItHoldsIsRefusedAndChangesNothing) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.resize(3, 0));
  std::memcpy(buffer.data(), "xyz", 3);
  char* before = buffer.data();
  // Here 4 exceeds the old capacity 3, and 3 exceeds the new capacity 2.
  EXPECT_FALSE(buffer.resize(10, 4));
  EXPECT_FALSE(buffer.resize(2, 3));
  EXPECT_EQ(before, buffer.data());
  EXPECT_EQ(3u, buffer.capacity());
}

TEST(ByteBuffer, ReleaseHandsTheBlockOver) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.resize(6, 0));
  std::memcpy(buffer.data(), "hello", 6);
  char* block = buffer.release();
  EXPECT_EQ(nullptr, buffer.data());
  EXPECT_EQ(0u, buffer.capacity());
  EXPECT_STREQ("hello", block);
  // The released block is the caller's, who frees it.
  std::free(block);
}

}  // namespace
}  // namespace vantoki
