/*
 * Exercises TextString through its public calls only. Copies stop at the first NUL and treat null
 * as empty, and the string keeps its own copy after the source changes or is freed. Appends chain,
 * equals compares exact bytes, and resetBuffer and grow take exact sizes or refuse.
 */
#include "text/text_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vantoki {
namespace {

TEST(TextString, StartsEmpty) {
  TextString text;
  EXPECT_STREQ("", text.text());
  // equals(nullptr) answers 1 because null measures as length 0, and the own == 0 branch skips
  // memcmp.
  EXPECT_EQ(1, text.equals(""));
  EXPECT_EQ(1, text.equals(nullptr));
  EXPECT_EQ(0, text.equals("a"));
}

TEST(TextString, ConstructionCopiesUpToTheFirstNul) {
  TextString text("ab\0cd");
  EXPECT_STREQ("ab", text.text());
  TextString none(nullptr);
  EXPECT_STREQ("", none.text());
}

// Changing source and freeing heap after each assign prove that the content is a private copy, not
// a borrowed pointer.
TEST(TextString, AssignReplacesAndOwnsItsCopy) {
  char source[] = "first";
  TextString text("something longer");
  text.assign(source);
  source[0] = 'X';
  EXPECT_STREQ("first", text.text());
  text.assign("");
  EXPECT_STREQ("", text.text());
  EXPECT_EQ(1, text.equals(""));
  char* heap = static_cast<char*>(std::malloc(4));
  std::memcpy(heap, "tmp", 4);
  text.assign(heap);
  std::free(heap);
  EXPECT_STREQ("tmp", text.text());
}

TEST(TextString, AssignIsChainableAndStopsAtNul) {
  TextString text;
  EXPECT_EQ(&text, &text.assign("x\0y"));
  EXPECT_STREQ("x", text.text());
}

TEST(TextString, AppendAddsAtTheEnd) {
  TextString text;
  text.append("abc");
  EXPECT_STREQ("abc", text.text());
  text.append("");
  EXPECT_STREQ("abc", text.text());
  // append answers the string itself, so calls chain; the second call stops at the NUL and adds
  // only d.
  text.append("\x8C\xA9").append("d\0e");
  EXPECT_STREQ(
      "abc\x8C\xA9"
      "d",
      text.text());
}

// Each append grows the buffer to exactly own + added + 1 bytes, so each of the 200 calls moves
// the whole text into a new block. The final 403 bytes must still match.
TEST(TextString, AppendBuildsAPathAcrossManyCalls) {
  TextString text("dir");
  std::string expected = "dir";
  for (int i = 0; i < 200; ++i) {
    text.append("/x");
    expected += "/x";
  }
  EXPECT_EQ(expected, text.text());
}

TEST(TextString, EqualsComparesExactBytes) {
  struct Case {
    const char* own;
    const char* other;
    int32_t equal;
  } cases[] = {
      {"headlines", "headlines", 1},
      {"headlines", "Headlines", 0},    // case matters
      {"headlines", "headlines ", 0},   // trailing space
      {"headlines", "headlines\r", 0},  // trailing CR
      {"headlines", "headline", 0},
      {"", "", 1},
      {"\x8B\x4C\x8E\x96", "\x8B\x4C\x8E\x96", 1},  // Shift_JIS
      {"\x8B\x4C\x8E\x96", "\x8B\x4C\x8E\x97", 0},
      {"\xFF", "\x7F", 0},  // no signed-char surprises
  };
  for (const Case& c : cases) {
    TextString text(c.own);
    EXPECT_EQ(c.equal, text.equals(c.other))
        << '"' << c.own << "\" vs \"" << c.other << '"';
  }
}

// Sizes traced: "hello" needs 5 + 1 = 6 bytes, grow(20) moves those 6, grow(3) fails because 3 <
// 6, and resetBuffer(0) answers null before touching the buffer.
TEST(TextString, ResetBufferAndGrowTakeExactSizes) {
  TextString text("abc");
  char* buffer = text.resetBuffer(6);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(buffer, text.text());
  std::memcpy(buffer, "hello", 6);
  EXPECT_EQ(1, text.grow(20));
  EXPECT_STREQ("hello", text.text());
  EXPECT_EQ(0, text.grow(3)) << "too small to hold the text";
  EXPECT_STREQ("hello", text.text());
  EXPECT_EQ(nullptr, text.resetBuffer(0));
  EXPECT_STREQ("hello", text.text());
}

}  // namespace
}  // namespace vantoki
