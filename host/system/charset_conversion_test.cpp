#include "host/system/charset_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoki {
namespace {

struct Converted {
  std::string bytes;
  std::uint64_t invalid = 0;
};

// text converted whole, in one piece.
Converted convert(SourceCharset from, const std::string& text) {
  ShiftJisConverter converter(from);
  std::string why;
  EXPECT_TRUE(converter.ready(&why)) << why;
  Converted out;
  converter.feed(text.data(), text.size(), &out.bytes);
  converter.finish(&out.bytes);
  out.invalid = converter.invalid();
  return out;
}

struct Case {
  SourceCharset from;
  std::string text;
  std::string shiftJis;
  std::uint64_t invalid;
};

const Case kCases[] = {
    {SourceCharset::kUtf8, "", "", 0},
    {SourceCharset::kUtf8, "abc <a href=\"x\">", "abc <a href=\"x\">", 0},
    {SourceCharset::kUtf8, "日本の港まつり",
     "\x93\xFA\x96\x7B\x82\xCC\x8D\x60\x82\xDC\x82\xC2\x82\xE8", 0},
    {SourceCharset::kUtf8, "ｱ～①", "\xB1\x81\x60\x87\x40", 0},
    // Characters that code page 932 lacks, and those that it holds only
    // as a lookalike (no best fit): references.
    {SourceCharset::kUtf8, "𠮷野家", "&#134071;\x96\xEC\x89\xC6", 0},
    {SourceCharset::kUtf8, "🍣!", "&#127843;!", 0},
    {SourceCharset::kUtf8, "1〜2", "1&#12316;2", 0},
    {SourceCharset::kUtf8, "¥100", "&#165;100", 0},
    {SourceCharset::kUtf8, "é", "&#233;", 0},
    // Bytes that are no UTF-8: one replacement per broken sequence, and
    // the ASCII after it kept.
    {SourceCharset::kUtf8,
     "a\xFF"
     "b",
     "a&#65533;b", 1},
    {SourceCharset::kUtf8,
     "\xE6\x97"
     "a",
     "&#65533;a", 1},
    {SourceCharset::kUtf8, "\xC0\xAF", "&#65533;&#65533;", 2},
    {SourceCharset::kUtf8, "\xED\xA0\x80", "&#65533;", 1},  // a surrogate
    {SourceCharset::kUtf8, "x\xE6\x97", "x&#65533;", 1},    // cut at the end
    {SourceCharset::kEucJp, "\xC6\xFC\xCB\xDC abc", "\x93\xFA\x96\x7B abc", 0},
    {SourceCharset::kEucJp, "\x8E\xB1", "\xB1", 0},  // half-width katakana
    {SourceCharset::kEucJp, "\xA4\xB5\xA4\xB7\xA4\xB9",
     "\x82\xB3\x82\xB5\x82\xB7", 0},
    {SourceCharset::kEucJp,
     "a\xFF\xA1"
     "b",
     "a&#65533;&#65533;b", 2},
    {SourceCharset::kEucJp,
     "\xC6"
     "a",
     "&#65533;a", 1},
    {SourceCharset::kEucJp, "\xC6", "&#65533;", 1},
};

TEST(ShiftJisConverter, ConvertsWholeTexts) {
  for (const Case& c : kCases) {
    const Converted out = convert(c.from, c.text);
    EXPECT_EQ(c.shiftJis, out.bytes) << c.text;
    EXPECT_EQ(c.invalid, out.invalid) << c.text;
  }
}

// However the text is cut into pieces, the copy is the same: a character
// cut between two pieces waits for the next.
TEST(ShiftJisConverter, PiecesGiveTheSameBytesAsTheWhole) {
  for (const Case& c : kCases) {
    const Converted whole = convert(c.from, c.text);
    for (std::size_t first = 0; first <= c.text.size(); ++first) {
      for (std::size_t second = first; second <= c.text.size(); ++second) {
        ShiftJisConverter converter(c.from);
        std::string out;
        converter.feed(c.text.data(), first, &out);
        converter.feed(c.text.data() + first, second - first, &out);
        converter.feed(c.text.data() + second, c.text.size() - second, &out);
        converter.finish(&out);
        EXPECT_EQ(whole.bytes, out)
            << c.text << " cut at " << first << ", " << second;
        EXPECT_EQ(whole.invalid, converter.invalid()) << c.text;
      }
    }
  }
}

// A text longer than one of the converter's slices, with characters that
// code page 932 lacks on both sides of the slices' ends.
TEST(ShiftJisConverter, ConvertsLongTextsByteForByte) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    text += i % 7 == 0 ? "🍣" : "港";
    expected += i % 7 == 0 ? "&#127843;" : "\x8D\x60";
  }
  const Converted out = convert(SourceCharset::kUtf8, text);
  EXPECT_EQ(expected, out.bytes);
  EXPECT_EQ(0u, out.invalid);
}

TEST(ShiftJisConverter, FramesCharactersWithoutSwallowingTheNextByte) {
  struct Frame {
    SourceCharset from;
    std::string bytes;
    std::size_t length;
    bool cut;
  };
  const Frame frames[] = {
      {SourceCharset::kUtf8, "a", 1, false},
      {SourceCharset::kUtf8, "\xE6\x97\xA5", 3, false},
      {SourceCharset::kUtf8, "\xE6\x97", 2, true},
      {SourceCharset::kUtf8,
       "\xE6"
       "a",
       1, false},
      {SourceCharset::kUtf8, "\xF0\x9F\x8D\xA3", 4, false},
      {SourceCharset::kUtf8, "\x80", 1, false},
      {SourceCharset::kEucJp, "\xC6\xFC", 2, false},
      {SourceCharset::kEucJp, "\xC6", 1, true},
      {SourceCharset::kEucJp, "\x8E\xE0", 1, false},
      {SourceCharset::kEucJp, "\x8F\xB0\xA1", 3, false},
      {SourceCharset::kEucJp, "\x8F\xB0", 2, true},
  };
  for (const Frame& f : frames) {
    bool cut = false;
    const std::size_t length = frameCharacter(
        f.from, reinterpret_cast<const unsigned char*>(f.bytes.data()),
        f.bytes.size(), &cut);
    EXPECT_EQ(f.length, length) << f.bytes;
    EXPECT_EQ(f.cut, cut) << f.bytes;
  }
}

TEST(ShiftJisOfUtf8, ConvertsAndWritesReferencesForWhatItLacks) {
  const struct {
    std::string utf8;
    std::string sjis;
  } cases[] = {
      {"", ""},
      {"<li class=\"a\">", "<li class=\"a\">"},
      // 台風ニュース
      {"\xE5\x8F\xB0\xE9\xA2\xA8\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82"
       "\xB9",
       "\x91\xE4\x95\x97\x83\x6A\x83\x85\x81\x5B\x83\x58"},
      // Half-width katakana, one byte each.
      {"\xEF\xBD\xB1", "\xB1"},
      // U+20BB7 and U+1F363 are not in code page 932.
      {"a\xF0\xA0\xAE\xB7"
       "b\xF0\x9F\x8D\xA3",
       "a&#134071;b&#127843;"},
  };
  for (const auto& c : cases) {
    std::string sjis = "old";
    EXPECT_TRUE(shiftJisOfUtf8(c.utf8, &sjis)) << c.utf8;
    EXPECT_EQ(c.sjis, sjis) << c.utf8;
  }
}

TEST(ShiftJisOfUtf8, RefusesWhatIsNotUtf8) {
  for (const std::string& bad :
       {std::string("\xFF"), std::string("a\xE5\x8F"), std::string("\xC0\xAF"),
        std::string("\xED\xA0\x80")}) {
    std::string sjis = "old";
    EXPECT_FALSE(shiftJisOfUtf8(bad, &sjis)) << bad;
  }
}

}  // namespace
}  // namespace vantoki
