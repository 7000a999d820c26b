#include "host/system/text_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vantoki {
namespace {

std::string converted(const std::string& bytes) {
  char* utf8 = nullptr;
  std::size_t size = 0;
  const Conversion status =
      shiftJisToUtf8(bytes.data(), bytes.size(), &utf8, &size);
  if (status != Conversion::kDone) return conversionFailure(status);
  std::string text(utf8, size);
  EXPECT_EQ('\0', utf8[size]);
  std::free(utf8);
  return text;
}

TEST(ShiftJisToUtf8, ConvertsTextAndMarksBytesThatStartNoCharacter) {
  EXPECT_EQ("", converted(""));
  EXPECT_EQ(
      "\xE2\x96\xA0"
      "abc \r\n",
      converted("\x81\xA1"
                "abc \r\n"));
  // 表 (0x95 0x5C): a trail byte that is "\" in ASCII.
  EXPECT_EQ("\xE8\xA1\xA8", converted("\x95\x5C"));
  // A lead byte at the very end has no trail byte: it shows as a
  // replacement character of the system's choice (U+FFFD here, U+30FB on
  // Windows), never as nothing.
  const std::string lone = converted("a\x81");
  EXPECT_EQ("a", lone.substr(0, 1));
  EXPECT_EQ(4u, lone.size()) << lone;
}

TEST(ShiftJisToUtf8, SaysWhyItFailedInsteadOfBlamingMemory) {
  char* utf8 = reinterpret_cast<char*>(1);
  std::size_t size = 0;
  // A count whose UTF-8 would not fit the system's counts is refused before
  // a byte is read.
  const char bytes[] = "a";
  EXPECT_EQ(Conversion::kTooLarge,
            shiftJisToUtf8(bytes, SIZE_MAX / 2, &utf8, &size));
  EXPECT_EQ(nullptr, utf8);
  EXPECT_STREQ("out of memory", conversionFailure(Conversion::kOutOfMemory));
  EXPECT_STRNE(conversionFailure(Conversion::kOutOfMemory),
               conversionFailure(Conversion::kTooLarge));
  EXPECT_STRNE(conversionFailure(Conversion::kOutOfMemory),
               conversionFailure(Conversion::kNoConverter));
  EXPECT_STREQ("", conversionFailure(Conversion::kDone));
}

}  // namespace
}  // namespace vantoki
