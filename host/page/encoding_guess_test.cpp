#include "host/page/encoding_guess.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

Encoding guess(const std::string& bytes) {
  return guessEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
}

TEST(GuessEncoding, TellsTheEncodingsOfJapaneseText) {
  // "<!-- ニュースここから -->記事" in each encoding.
  const std::string shiftJis =
      "<!-- \x83\x6A\x83\x85\x81\x5B\x83\x58\x82\xB1\x82\xB1\x82\xA9\x82\xE7 "
      "-->\x8B\x4C\x8E\x96";
  const std::string utf8 =
      "<!-- \xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9\xE3\x81\x93\xE3"
      "\x81\x93\xE3\x81\x8B\xE3\x82\x89 -->\xE8\xA8\x98\xE4\xBA\x8B";
  const std::string eucJp =
      "<!-- \xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9\xA4\xB3\xA4\xB3\xA4\xAB\xA4\xE9 "
      "-->\xB5\xAD\xBB\xF6";
  struct Case {
    const char* name;
    std::string bytes;
    Encoding expected;
  };
  const Case cases[] = {
      {"empty", "", Encoding::kAscii},
      {"ASCII", "<html><body>news</body></html>", Encoding::kAscii},
      {"Shift_JIS", shiftJis, Encoding::kShiftJis},
      {"UTF-8", utf8, Encoding::kUtf8},
      {"EUC-JP", eucJp, Encoding::kEucJp},
      // A character cut off by the end of the bytes looked at.
      {"UTF-8 cut off", utf8 + "\xE8\xA8", Encoding::kUtf8},
      {"EUC-JP cut off", eucJp + "\xB5", Encoding::kEucJp},
      {"Shift_JIS cut off", shiftJis + "\x8B", Encoding::kShiftJis},
      // EUC-JP's half-width katakana (0x8E) and three-byte form (0x8F).
      {"EUC-JP katakana", "\x8E\xB1\x8E\xB2", Encoding::kEucJp},
      {"EUC-JP three bytes", "\x8F\xB0\xA1", Encoding::kEucJp},
      // UTF-8 with a surrogate is no UTF-8 (nor anything else here).
      {"UTF-8 surrogate", "\xED\xA0\x80", Encoding::kUnknown},
      {"Latin-1", "caf\xE9 cr\xE8me", Encoding::kUnknown},
      {"bytes no encoding has", "\xFF\xFE\xFD", Encoding::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, guess(c.bytes)) << c.name;
  }
}

TEST(GuessEncoding, LongerFormsAreNoUtf8) {
  // "/" written in two and in three bytes; U+110000, beyond Unicode.
  for (const std::string bytes :
       {"\xC0\xAF", "\xE0\x80\xAF", "\xF4\x90\x80\x80"}) {
    EXPECT_NE(Encoding::kUtf8, guess(bytes)) << bytes;
  }
}

TEST(GuessEncoding, NamesTheEncodings) {
  EXPECT_STREQ("UTF-8", encodingName(Encoding::kUtf8));
  EXPECT_STREQ("EUC-JP", encodingName(Encoding::kEucJp));
  EXPECT_STREQ("Shift_JIS", encodingName(Encoding::kShiftJis));
}

}  // namespace
}  // namespace vantoki
