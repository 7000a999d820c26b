// Fuzzes the conversion of pages to Shift_JIS (ShiftJisConverter) and the
// plug-in's answer for the copy. The first input byte chooses the source
// encoding (its low bit: UTF-8 or EUC-JP) and the second where the text
// is cut in two; the rest is the text. For any bytes:
//   - the text fed in two pieces converts as it does whole, with as many
//     broken sequences;
//   - UTF-8 text without '&' and without C1 controls comes back exactly
//     when its copy is read again (toUtf8, then decodeReferences);
//   - a UTF-8 page whose headlines are made of the text (each byte a
//     character of a small alphabet, Japanese, emoji, characters that code
//     page 932 lacks or holds only as a lookalike; a byte of 15 mod 16
//     ends a headline) gives, through its Shift_JIS copy, the plug-in's
//     answer of those headlines, in order, and nothing else, each read
//     back as the reader reads it (headlineText).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/page/html_text.h"
#include "host/page/plugin_copy.h"
#include "host/protocol/answer.h"
#include "host/system/charset_conversion.h"
#include "host/utf8.h"
#include "plugin/globals.h"
#include "testing/host_calls.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "charset fuzzer", what);
}

std::string convert(vantoki::SourceCharset from, const std::string& text,
                    std::size_t cut, std::uint64_t* invalid) {
  vantoki::ShiftJisConverter converter(from);
  std::string why;
  check(converter.ready(&why), "no conversion");
  std::string out;
  converter.feed(text.data(), cut, &out);
  converter.feed(text.data() + cut, text.size() - cut, &out);
  converter.finish(&out);
  *invalid = converter.invalid();
  return out;
}

bool hasAmpersandOrC1(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&') return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

void checkConversion(vantoki::SourceCharset from, const std::string& text,
                     std::size_t cut) {
  std::uint64_t whole = 0;
  std::uint64_t pieces = 0;
  const std::string once = convert(from, text, text.size(), &whole);
  check(convert(from, text, cut, &pieces) == once,
        "pieces convert otherwise than the whole");
  check(whole == pieces, "pieces count other broken sequences");
  if (from != vantoki::SourceCharset::kUtf8 || !vantoki::isValidUtf8(text) ||
      hasAmpersandOrC1(text)) {
    return;
  }
  check(whole == 0, "valid UTF-8 counted broken");
  std::string back;
  std::string why;
  check(vantoki::toUtf8(once, &back, &why), "the copy does not read back");
  check(vantoki::decodeReferences(back) == text,
        "the copy does not read back as the text");
}

// The headlines that the text makes (see above): at most 16 of at most 6
// characters, none empty.
std::vector<std::string> modelHeadlines(const std::string& text) {
  static const char* const kAlphabet[] = {"港", "ま", "つ", "り", "𠮷",
                                          "🍣",  "A",  "z",  "1",  "〜",
                                          "¥",  "ｱ",  "①",  "é",  "－"};
  std::vector<std::string> headlines(1);
  std::vector<std::size_t> characters(1);
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b % 16 == 15) {
      if (!headlines.back().empty()) {
        headlines.emplace_back();
        characters.push_back(0);
      }
    } else if (characters.back() < 6) {
      headlines.back() += kAlphabet[b % 16];
      ++characters.back();
    }
  }
  if (headlines.back().empty()) headlines.pop_back();
  if (headlines.size() > 16) headlines.resize(16);
  return headlines;
}

void checkAnswer(const std::string& text) {
  const std::vector<std::string> headlines = modelHeadlines(text);
  std::string page = "<meta charset=\"utf-8\"><!-- ニュースここから -->";
  for (const std::string& headline : headlines) {
    page += "<!-- 記事ヘッダここから -->" + headline +
            "<!-- 記事ヘッダここまで -->";
  }
  static const std::string source =
      vantoki::fuzz::scratchName("charset-page.html");
  static const std::string copy =
      vantoki::fuzz::scratchName("charset-copy.html");
  if (!vantoki::fuzz::writeFile(source, page.data(), page.size())) return;
  std::FILE* in = std::fopen(source.c_str(), "rb");
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  std::uint64_t invalid = 0;
  std::string why;
  const bool written =
      in != nullptr && out != nullptr &&
      vantoki::writeShiftJisCopy(in, vantoki::PageCharset::kUtf8, out, 1 << 20,
                                 &invalid, &why);
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  check(written && invalid == 0, "the copy of a UTF-8 page failed");
  vantoki::headlineCount = 16;
  int32_t count = 0;
  const std::string bytes = vantoki::testing::executeOn(copy, &count);
  const vantoki::Answer answer =
      vantoki::readAnswer(bytes.data(), bytes.size());
  if (headlines.empty()) {
    check(answer.form == vantoki::AnswerForm::kParseFailed,
          "headlines from a page without any");
    return;
  }
  check(answer.form == vantoki::AnswerForm::kHeadlines, "no headlines");
  const std::vector<std::string> answered = vantoki::headlinesOf(answer);
  check(answered.size() == headlines.size(), "other headlines than the page's");
  for (std::size_t i = 0; i < answered.size(); ++i) {
    std::string shown;
    check(vantoki::headlineText(answered[i], &shown, &why) &&
              shown == headlines[i],
          "a headline does not read back as the page's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const vantoki::SourceCharset from = (data[0] & 1) != 0
                                          ? vantoki::SourceCharset::kEucJp
                                          : vantoki::SourceCharset::kUtf8;
  checkConversion(from, text, data[1] % (text.size() + 1));
  checkAnswer(text);
  return 0;
}
