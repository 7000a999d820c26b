#include "host/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

// Every byte value, count times over, shifted by count so that each length
// starts on a different one.
std::string bytesOfLength(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>((i * 7 + count) & 255));
  }
  return bytes;
}

TEST(Base64, WritesTheStandardDigitsWithPaddingAndReadsThemBack) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Bytes past 0x7F and NUL; the digits "+" and "/".
      {std::string("\x00\xFF\xFE", 3), "AP/+"},
      {"\xFB\xEF\xBE", "++++"},
      {"\xFF\xFF\xFF", "////"},
      {"\x91\xAC\x95\xF1\r\n", "kayV8Q0K"},
  };
  for (const Case& c : cases) {
    std::string text = "kept:";
    appendBase64(c.bytes, &text);
    EXPECT_EQ(std::string("kept:") + c.text, text) << c.text;
    std::string bytes = "old";
    ASSERT_TRUE(bytesOfBase64(c.text, &bytes)) << c.text;
    EXPECT_EQ(c.bytes, bytes) << c.text;
  }
}

TEST(Base64, RoundTripsEveryLengthAcrossItsBuffers) {
  // The writer hands out 4096 digits (3072 bytes) at a time and the reader
  // 3072 bytes: lengths on both sides of each, and of twice each.
  for (std::size_t length : {1u, 2u, 3u, 3071u, 3072u, 3073u, 3074u, 6143u,
                             6144u, 6145u, 9216u, 100001u}) {
    const std::string bytes = bytesOfLength(length);
    std::string text;
    appendBase64(bytes, &text);
    EXPECT_EQ((length + 2) / 3 * 4, text.size()) << length;
    std::string back;
    ASSERT_TRUE(bytesOfBase64(text, &back)) << length;
    EXPECT_EQ(bytes, back) << length;
  }
}

TEST(Base64, RefusesWhatItsWriterNeverWrites) {
  const char* const refused[] = {
      "Zg",        // not a multiple of four
      "Zm9vY",     // nor this
      "Zg=A",      // a digit after the padding
      "Z===",      // three of padding
      "====",      // nothing but padding
      "Zg==Zm9v",  // padding before the end
      "Zm9v-_==",  // the URL alphabet's digits
      "Zm9 ",      // a space
      "Zm9v\n",    // a line break
      "Zm\x80v",   // a byte past 0x7F
  };
  for (const char* text : refused) {
    std::string bytes;
    EXPECT_FALSE(bytesOfBase64(text, &bytes)) << text;
  }
}

}  // namespace
}  // namespace vantoki
