#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoki {
namespace {

TEST(Utf8, ReadsWellFormedSequencesAndReplacesEveryBadByte) {
  auto codePoints = [](const std::string& text) {
    std::vector<uint32_t> out;
    std::size_t at = 0;
    while (at < text.size()) out.push_back(nextCodePoint(text, &at));
    return out;
  };
  const uint32_t bad = kReplacementCharacter;
  EXPECT_EQ((std::vector<uint32_t>{0x41, 0xE9, 0x8868, 0x1F600}),
            codePoints("A\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80"));
  // A stray trail byte, an overlong "/", a surrogate, a value past U+10FFFF,
  // a cut sequence: each byte that starts nothing counts once.
  EXPECT_EQ((std::vector<uint32_t>{bad, bad, bad, 0x41}),
            codePoints("\x80\xC0\xAF"
                       "A"));
  EXPECT_EQ((std::vector<uint32_t>{bad, bad, bad}), codePoints("\xED\xA0\x80"));
  EXPECT_EQ((std::vector<uint32_t>{bad, bad, bad, bad}),
            codePoints("\xF4\x90\x80\x80"));
  EXPECT_EQ((std::vector<uint32_t>{bad, bad}), codePoints("\xE8\xA1"));
  EXPECT_TRUE(isValidUtf8("A\xEF\xBF\xBD\xE8\xA1\xA8"));
  EXPECT_FALSE(isValidUtf8("A\xE8\xA1"));
  EXPECT_FALSE(isValidUtf8("\xFF"));
  std::string out;
  for (uint32_t c : {0x41u, 0xE9u, 0x8868u, 0x1F600u}) appendUtf8(c, &out);
  EXPECT_EQ("A\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80", out);
}

TEST(Utf8, TellsWholeCutAndBrokenStarts) {
  struct Case {
    const char* bytes;
    Utf8Start start;
    std::size_t length;  // when whole
  };
  const Case cases[] = {
      {"A", Utf8Start::kWhole, 1},
      {"\xC3\xA9", Utf8Start::kWhole, 2},
      {"\xE8\xA1\xA8", Utf8Start::kWhole, 3},
      {"\xF0\x9F\x98\x80", Utf8Start::kWhole, 4},
      {"\xE8\xA1", Utf8Start::kCut, 0},
      {"\xF0\x9F", Utf8Start::kCut, 0},
      {"\x80", Utf8Start::kBroken, 0},      // a stray trail byte
      {"\xC0\xAF", Utf8Start::kBroken, 0},  // overlong
      {"\xE0\x80\x80", Utf8Start::kBroken, 0},
      {"\xED\xA0\x80", Utf8Start::kBroken, 0},  // a surrogate
      {"\xF4\x90\x80\x80", Utf8Start::kBroken, 0},
      {"\xE8\x41", Utf8Start::kBroken, 0},  // broken before its end
      {"\xFF", Utf8Start::kBroken, 0},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    std::size_t length = 0;
    EXPECT_EQ(c.start,
              utf8Start(reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size(), &length))
        << bytes;
    if (c.start == Utf8Start::kWhole) {
      EXPECT_EQ(c.length, length) << bytes;
    }
    EXPECT_EQ(c.length, utf8Length(bytes, 0)) << bytes;
  }
}

}  // namespace
}  // namespace vantoki
