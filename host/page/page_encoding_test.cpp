/*
 * Tests decidePageEncoding through a temporary file, with a table of cases for the order of mark,
 * header, <meta> and guess, labels passed over, markup that is no <meta>, and the guess past a
 * long ASCII head. charsetParameter is checked against Content-Type values, and writeShiftJisCopy
 * against its size bound and its handling of a broken byte.
 */
#include "host/page/page_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/page/plugin_copy.h"
#include "testing/temp_file.h"

namespace vantoki {
namespace {

using testing::TempFile;

// "ニュース" in each encoding.
const char kUtf8News[] = "\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9";
const char kEucNews[] = "\xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9";
const char kSjisNews[] = "\x83\x6A\x83\x85\x81\x5B\x83\x58";

// Opens in binary mode so every byte reaches decidePageEncoding as written.
PageEncoding decide(const std::string& bytes, const std::string& http) {
  TempFile page(bytes);
  std::FILE* in = std::fopen(page.path(), "rb");
  EXPECT_NE(nullptr, in);
  const PageEncoding encoding = decidePageEncoding(in, http);
  std::fclose(in);
  return encoding;
}

TEST(DecidePageEncoding, TakesTheMarkTheHeaderTheMetaThenTheGuess) {
  const std::string utf8 = std::string("<p>") + kUtf8News;
  const std::string euc = std::string("<p>") + kEucNews;
  const std::string sjis = std::string("<p>") + kSjisNews;
  // 5000 bytes, past kMetaBytes (1024), so a <meta> after them is outside the head the walker
  // reads.
  const std::string ascii(5000, 'a');
  constexpr auto kU = PageCharset::kUtf8;
  constexpr auto kE = PageCharset::kEucJp;
  constexpr auto kS = PageCharset::kShiftJis;
  constexpr auto kMark = CharsetSource::kByteOrderMark;
  constexpr auto kHeader = CharsetSource::kHttpHeader;
  constexpr auto kMeta = CharsetSource::kMeta;
  constexpr auto kGuess = CharsetSource::kGuess;
  struct Case {
    std::string bytes;
    std::string http;
    PageCharset charset;
    CharsetSource source;
    std::size_t skip;
    std::string passedOver;
  };
  // Each row gives bytes, HTTP label, charset, source, skip and passedOver. An "iso-8859-1" header
  // over Shift_JIS bytes finds no <meta>, so the source becomes kGuess while passedOver keeps the
  // header label; with "latin1" then "utf-8" metas, the first is recorded and the second decides.
  const Case cases[] = {
      {"\xEF\xBB\xBF" + sjis, "Shift_JIS", kU, kMark, 3, ""},
      {sjis, "UTF-8", kU, kHeader, 0, ""},
      {utf8, " x-SJIS ", kS, kHeader, 0, ""},
      {utf8, "Windows-31J", kS, kHeader, 0, ""},
      {utf8, "cp932", kS, kHeader, 0, ""},
      {sjis, "euc-jp", kE, kHeader, 0, ""},
      {"<meta charset=\"euc-jp\">" + sjis, "utf-8", kU, kHeader, 0, ""},
      // A declaration the host does not read is passed over.
      {sjis, "iso-8859-1", kS, kGuess, 0, "iso-8859-1"},
      {"<meta charset=euc-jp>" + utf8, "iso-8859-1", kE, kMeta, 0,
       "iso-8859-1"},
      {"<META CHARSET='UTF-8'>" + sjis, "", kU, kMeta, 0, ""},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=Shift_JIS\">" +
           utf8,
       "", kS, kMeta, 0, ""},
      {"<meta content=\"text/html;charset=EUC-JP\" "
       "http-equiv=content-type>" +
           utf8,
       "", kE, kMeta, 0, ""},
      {"<meta name=x content=\"charset=utf-8\">" + euc, "", kE, kGuess, 0, ""},
      {"<meta charset=latin1><meta charset=utf-8>" + sjis, "", kU, kMeta, 0,
       "latin1"},
      // Not a <meta>: a comment, an attribute's value, a meta past the
      // first 1024 bytes.
      {"<!-- <meta charset=utf-8> -->" + sjis, "", kS, kGuess, 0, ""},
      {"<a title='<meta charset=utf-8>'>" + euc, "", kE, kGuess, 0, ""},
      {ascii + "<meta charset=utf-8>" + sjis, "", kS, kGuess, 0, ""},
      // The guess, from the first byte above 0x7F, past a long ASCII head.
      {utf8, "", kU, kGuess, 0, ""},
      {euc, "", kE, kGuess, 0, ""},
      {sjis, "", kS, kGuess, 0, ""},
      {std::string(100000, 'a') + utf8, "", kU, kGuess, 0, ""},
      {ascii, "", kS, kGuess, 0, ""},
      {"", "", kS, kGuess, 0, ""},
  };
  for (const Case& c : cases) {
    const PageEncoding encoding = decide(c.bytes, c.http);
    // Failure messages quote at most 60 bytes of a case, enough to tell rows apart.
    const std::string start = c.bytes.substr(0, 60);
    EXPECT_EQ(c.charset, encoding.charset) << start << " / " << c.http;
    EXPECT_EQ(c.source, encoding.source) << start << " / " << c.http;
    EXPECT_EQ(c.skip, encoding.skip) << start;
    EXPECT_EQ(c.passedOver, encoding.passedOver) << start;
  }
}

TEST(CharsetParameter, ReadsTheParameterOfAContentType) {
  // The last case has an unclosed quote, which charsetParameter turns into empty.
  const std::pair<std::string, std::string> cases[] = {
      {"text/html; charset=UTF-8", "UTF-8"},
      {"text/html;charset=\"Shift_JIS\"", "Shift_JIS"},
      {"text/html; CharSet = euc-jp ; q=1", "euc-jp"},
      {"text/html", ""},
      {"text/html; charset=\"utf-8", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, charsetParameter(c.first)) << c.first;
  }
}

// The copy: converted, the bound held, broken bytes counted.
TEST(WriteShiftJisCopy, ConvertsWithinTheBound) {
  // Three ASCII bytes, twelve UTF-8 bytes and one 0xFF that no UTF-8 sequence can begin.
  const std::string page = std::string("<p>") + kUtf8News + "\xFF";
  TempFile source(page);
  TempFile target;
  // Only 100 holds the 19-byte copy; 18 falls one byte short and 10 far short.
  for (const std::uint64_t bound :
       {std::uint64_t(100), std::uint64_t(18), std::uint64_t(10)}) {
    std::FILE* in = std::fopen(source.path(), "rb");
    std::FILE* out = std::fopen(target.path(), "wb");
    ASSERT_NE(nullptr, in);
    ASSERT_NE(nullptr, out);
    std::uint64_t invalid = 0;
    std::string why;
    const bool written =
        writeShiftJisCopy(in, PageCharset::kUtf8, out, bound, &invalid, &why);
    std::fclose(in);
    std::fclose(out);
    // "<p>", eight bytes of Shift_JIS and "&#65533;": 19 bytes.
    EXPECT_EQ(bound >= 19, written) << bound << why;
    if (written) {
      // The broken 0xFF comes out as "&#65533;" and is counted once in invalid.
      EXPECT_EQ(std::string("<p>") + kSjisNews + "&#65533;", target.contents());
      EXPECT_EQ(1u, invalid);
    } else {
      // A refused copy explains itself with a "larger than" message.
      EXPECT_NE(std::string::npos, why.find("larger than")) << why;
    }
  }
}

}  // namespace
}  // namespace vantoki
