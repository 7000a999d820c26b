#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::TempFile;

const char* statusName(ReadStatus status) {
  switch (status) {
    case ReadStatus::Separator: return "sep";
    case ReadStatus::EndOfInput: return "end";
    case ReadStatus::EndOfLine: return "eol";
  }
  return "?";
}

// Runs ops on a reader opened on a file of input: 'F' is readField, 'S' is
// skipLine. Each step adds "text/status/fieldIndex/lineIndex" (readField)
// or "=answer/status/fieldIndex/lineIndex" (skipLine) to the trace, steps
// separated by spaces. CR and LF in a text show as "\r" and "\n".
std::string trace(const std::string& input, const std::string& ops,
                  char separator = '\t') {
  TempFile file(input);
  LineReader reader;
  if (reader.open(file.path(), kOpenRead) != 1) return "<not opened>";
  reader.separator = static_cast<uint8_t>(separator);
  std::string out;
  for (char op : ops) {
    if (!out.empty()) out += ' ';
    if (op == 'F') {
      const char* text = reader.readField();
      for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r')
          out += "\\r";
        else if (*p == '\n')
          out += "\\n";
        else
          out += *p;
      }
    } else {
      out += "=" + std::to_string(reader.skipLine());
    }
    out += std::string("/") + statusName(reader.status) + "/" +
           std::to_string(reader.fieldIndex) + "/" +
           std::to_string(reader.lineIndex);
  }
  return out;
}

TEST(LineReader, StartsClosedWithTabAndZeroCounters) {
  LineReader reader;
  EXPECT_EQ('\t', reader.separator);
  EXPECT_EQ(0, reader.fieldIndex);
  EXPECT_EQ(0, reader.lineIndex);
  EXPECT_EQ(ReadStatus::Separator, reader.status);
  EXPECT_STREQ("", reader.lastField());
  EXPECT_FALSE(reader.fieldComplete());
}

TEST(LineReader, FieldsAndLineEnds) {
  struct Case {
    const char* name;
    std::string input;
    char separator;
    const char* ops;
    const char* expected;
  };
  const Case cases[] = {
      {"empty input, repeatedly", "", '\t', "FFS",
       "/end/0/0 /end/0/0 =0/end/0/0"},
      {"TAB then LF", "a\tb\n", '\t', "FFF", "a/sep/1/0 b/eol/0/1 /end/0/1"},
      {"CR LF is one line end", "a\r\nb", '\t', "FF", "a/eol/0/1 b/end/0/1"},
      {"a lone CR keeps the byte after it", "a\rb", '\t', "FF",
       "a/eol/0/1 b/end/0/1"},
      {"LF then CR are two line ends", "a\n\rb", '\t', "FFF",
       "a/eol/0/1 /eol/0/2 b/end/0/2"},
      {"CR CR LF are two line ends", "a\r\r\nb", '\t', "FFF",
       "a/eol/0/1 /eol/0/2 b/end/0/2"},
      {"CR as the last byte", "a\r", '\t', "FF", "a/eol/0/1 /end/0/1"},
      {"last line without a line end", "x\ny", '\t', "FF",
       "x/eol/0/1 y/end/0/1"},
      {"separators at the start and in a row", "\t\tc\n", '\t', "FFF",
       "/sep/1/0 /sep/2/0 c/eol/0/1"},
      {"skipLine over separators and CR LF", "x=y=z\r\nw", '=', "FSF",
       "x/sep/1/0 =1/eol/0/1 w/end/0/1"},
      {"skipLine over a lone CR keeps the next byte", "x=y\rw", '=', "FSF",
       "x/sep/1/0 =1/eol/0/1 w/end/0/1"},
      {"skipLine at the end answers 0", "x=y", '=', "FSS",
       "x/sep/1/0 =0/end/1/0 =0/end/1/0"},
      {"skipLine over an empty line", "\nb", '=', "SF", "=1/eol/0/1 b/end/0/1"},
      {"TAB is text when '=' separates", "a\tb=c", '=', "FF",
       "a\tb/sep/1/0 c/end/1/0"},
      {"the separator before a line end", "k=\nv", '=', "FFF",
       "k/sep/1/0 /eol/0/1 v/end/0/1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, trace(c.input, c.ops, c.separator)) << c.name;
  }
}

TEST(LineReader, EveryOtherByteIsStoredUnchanged) {
  // NUL, Shift_JIS lead and trail bytes (trail 0x40-0x7E, 0x80-0xFC) and
  // 0xFF pass through; TAB, "=", CR and LF never occur as trail bytes.
  const std::string text("\x82\xA0\x83\x5F\x81\x40\x00\xFC\xFF\x7E", 10);
  TempFile file(text + "=\x93\xFA\x96\x7B\r\n");
  LineReader reader;
  ASSERT_EQ(1, reader.open(file.path(), kOpenRead));
  reader.separator = '=';
  reader.readField();
  // The NUL ends the answered text, but the bytes behind it were stored.
  EXPECT_EQ(0, std::memcmp(text.data(), reader.lastField(), text.size()));
  EXPECT_STREQ("\x93\xFA\x96\x7B", reader.readField());
  EXPECT_EQ(ReadStatus::EndOfLine, reader.status);
}

TEST(LineReader, LongFieldsComeBackWhole) {
  // Around the field buffer's first and later growth points, and around the
  // filter's 1024-byte blocks.
  for (size_t size : {1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 5000u}) {
    std::string field(size, 'k');
    for (size_t i = 0; i < size; i += 97)
      field[i] = static_cast<char>('a' + i % 26);
    TempFile file(field + "\tnext\n");
    LineReader reader;
    ASSERT_EQ(1, reader.open(file.path(), kOpenRead));
    EXPECT_EQ(field, std::string(reader.readField())) << size;
    EXPECT_EQ(ReadStatus::Separator, reader.status) << size;
    EXPECT_STREQ("next", reader.readField()) << size;
  }
}

TEST(LineReader, StepsBackAcrossTheFilterBufferEdge) {
  // The CR is the last byte of the filter's first block, so the byte after
  // it is the first of the next block, and stepping back over it moves the
  // file itself.
  const std::string before(1023, 'a');
  EXPECT_EQ(before + "/eol/0/1 b/end/0/1", trace(before + "\rb", "FF"));
  EXPECT_EQ(before + "/eol/0/1 b/end/0/1", trace(before + "\r\nb", "FF"));
  EXPECT_EQ(before + "/eol/0/1 /eol/0/2 b/end/0/2",
            trace(before + "\r\rb", "FFF"));
}

TEST(LineReader, AFieldStaysValidUntilTheNextReadField) {
  TempFile file("one\ntwo\nthree");
  LineReader reader;
  ASSERT_EQ(1, reader.open(file.path(), kOpenRead));
  const std::string first = reader.readField();
  EXPECT_EQ("one", first);
  EXPECT_EQ(1, reader.skipLine());
  EXPECT_STREQ("one", reader.lastField()) << "skipLine leaves the field alone";
  EXPECT_STREQ("three", reader.readField());
  EXPECT_TRUE(reader.fieldComplete());
}

TEST(LineReader, AnUnopenedFileReadsAsTheEnd) {
  TempFile missing;
  LineReader reader;
  EXPECT_EQ(0, reader.open(missing.path(), kOpenRead));
  EXPECT_STREQ("", reader.readField());
  EXPECT_EQ(ReadStatus::EndOfInput, reader.status);
  EXPECT_EQ(0, reader.skipLine());
}

}  // namespace
}  // namespace vantoki
