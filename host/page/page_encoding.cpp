/*
 * Decides which of three encodings a page is in, trying in turn a UTF-8 byte-order mark, the HTTP
 * charset label, a <meta> declaration within the first kMetaBytes read, and last guessEncoding's
 * answer. A small HTML walker (skipMarkup, nextAttribute, metaLabel) reads the head as a string,
 * skipping comments and other tags' attributes so that only real <meta> elements give labels.
 * charsetNamed maps each label to a PageCharset, and the first label that names none is kept in
 * passedOver. The head is read once, and guessed reuses it before reading on from where that read
 * stopped.
 */
#include "host/page/page_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "host/page/encoding_guess.h"

namespace vantoki {
namespace {

// The longest declaration a note quotes.
constexpr std::size_t kMostQuotedBytes = 40;

// ASCII-only folding, so bytes above 0x7F in Japanese text pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether text at `at` starts with word (lower case), in any case.
bool startsWith(const std::string& text, std::size_t at, const char* word) {
  const std::size_t length = std::strlen(word);
  // The min keeps an `at` past the end from wrapping; e.g. size 10, at 8, "<meta" (5): 2 < 5,
  // false.
  if (text.size() - std::min(at, text.size()) < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// One attribute of a tag, read from *at: false at the tag's end.
bool nextAttribute(const std::string& text, std::size_t* at, std::string* name,
                   std::string* value) {
  std::size_t i = *at;
  while (i < text.size() && (isSpace(text[i]) || text[i] == '/')) ++i;
  if (i >= text.size() || text[i] == '>') return false;
  name->clear();
  value->clear();
  // The name runs to a blank, '=', '>' or '/', folded to lower case so metaLabel's comparisons
  // ignore case.
  while (i < text.size() && !isSpace(text[i]) && text[i] != '=' &&
         text[i] != '>' && (text[i] != '/' || name->empty())) {
    name->push_back(lower(text[i++]));
  }
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '=') {
    ++i;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const std::size_t end = text.find(text[i], i + 1);
      // *at is left before this attribute, so the caller resumes its search for '<' from there.
      if (end == std::string::npos) return false;  // cut off: no value
      value->assign(text, i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < text.size() && !isSpace(text[i]) && text[i] != '>') {
        value->push_back(text[i++]);
      }
    }
  }
  *at = i;
  // A name with no '=' still counts, with an empty value.
  return true;
}

// The charset label that the <meta> whose attributes start at *at
// declares, or empty; *at ends past the tag.
std::string metaLabel(const std::string& text, std::size_t* at) {
  std::string name;
  std::string value;
  std::string charset;
  std::string content;
  bool pragma = false;
  while (nextAttribute(text, at, &name, &value)) {
    // The first charset and the first content win over later repeats, while each http-equiv
    // replaces the last one seen.
    if (name == "charset" && charset.empty()) charset = value;
    if (name == "content" && content.empty()) content = value;
    if (name == "http-equiv") pragma = lowered(value) == "content-type";
  }
  // charset outranks http-equiv/content in any order; content="text/html;charset=EUC-JP" before
  // http-equiv=content-type still gives "EUC-JP", since content is kept until the loop ends.
  if (!charset.empty()) return charset;
  return pragma ? charsetParameter(content) : std::string();
}

// Skips the markup that starts at text[at] ('<'): answers where to look
// next, and *label, for a <meta>, the label it declares.
std::size_t skipMarkup(const std::string& text, std::size_t at,
                       std::string* label) {
  label->clear();
  // The search starts at at + 2, so "<!-->" closes at once (end 5). An unclosed comment takes the
  // rest of the head.
  if (startsWith(text, at, "<!--")) {
    const std::size_t end = text.find("-->", at + 2);
    return end == std::string::npos ? text.size() : end + 3;
  }
  // A blank or '/' must follow, so "<metadata" is no <meta>; at + 5 < size demands that byte
  // exist.
  if (startsWith(text, at, "<meta") && at + 5 < text.size() &&
      (isSpace(text[at + 5]) || text[at + 5] == '/')) {
    std::size_t next = at + 5;
    *label = metaLabel(text, &next);
    return next;
  }
  const bool tag = at + 1 < text.size() &&
                   (std::isalpha(static_cast<unsigned char>(text[at + 1])) ||
                    text[at + 1] == '/');
  // A '<' not before a letter or '/' is text: moving one byte keeps "a < b" from hiding a later
  // tag.
  if (!tag) return at + 1;
  // Another tag: its attributes, whose values may hold "<meta".
  std::size_t next = at + 1;
  // The tag's name is skipped, then its attributes are read, so a quoted value such as
  // title='<meta charset=utf-8>' is passed whole and never searched for '<'.
  while (next < text.size() && !isSpace(text[next]) && text[next] != '>') {
    ++next;
  }
  std::string name;
  std::string value;
  while (nextAttribute(text, &next, &name, &value)) {
  }
  return next;
}

// Whether page starts with a UTF-8 byte-order mark.
bool utf8Mark(const unsigned char* bytes, std::size_t count) {
  return count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

// The guess, over kGuessBytes from the page's first byte above 0x7F (head
// holds its first bytes; the rest is read from page).
PageCharset guessed(std::FILE* page, std::vector<unsigned char> head) {
  std::vector<unsigned char> window;
  // The window stays empty until a chunk holds a byte of 0x80 or more; it then starts there, and
  // later chunks are appended whole.
  std::vector<unsigned char> chunk = std::move(head);
  for (;;) {
    if (window.empty()) {
      const auto high = std::find_if(chunk.begin(), chunk.end(),
                                     [](unsigned char b) { return b >= 0x80; });
      window.assign(high, chunk.end());
    } else {
      window.insert(window.end(), chunk.begin(), chunk.end());
    }
    if (window.size() >= kGuessBytes) break;
    chunk.resize(kGuessBytes);
    // Reads on from where the last fread stopped; a read of zero bytes ends the loop.
    chunk.resize(std::fread(chunk.data(), 1, chunk.size(), page));
    if (chunk.empty()) break;
  }
  // The window can overshoot by up to a chunk; it is cut to kGuessBytes.
  window.resize(std::min(window.size(), kGuessBytes));
  switch (guessEncoding(window.data(), window.size())) {
    case Encoding::kUtf8: return PageCharset::kUtf8;
    case Encoding::kEucJp: return PageCharset::kEucJp;
    case Encoding::kAscii:
    case Encoding::kShiftJis:
    // ASCII, Shift_JIS and unknown all fall through to Shift_JIS.
    case Encoding::kUnknown: break;
  }
  return PageCharset::kShiftJis;
}

}  // namespace

std::optional<PageCharset> charsetNamed(const std::string& label) {
  std::size_t first = 0;
  std::size_t last = label.size();
  while (first < last && isSpace(label[first])) ++first;
  while (last > first && isSpace(label[last - 1])) --last;
  // Blanks are trimmed, then folded: " x-SJIS " becomes "x-sjis".
  const std::string name = lowered(label.substr(first, last - first));
  for (const char* utf8 : {"utf-8", "utf8", "unicode-1-1-utf-8"}) {
    if (name == utf8) return PageCharset::kUtf8;
  }
  for (const char* euc : {"euc-jp", "x-euc-jp", "cseucpkdfmtjapanese"}) {
    if (name == euc) return PageCharset::kEucJp;
  }
  for (const char* sjis :
       {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932",
        "ms932", "ms_kanji", "csshiftjis", "cswindows31j"}) {
    if (name == sjis) return PageCharset::kShiftJis;
  }
  return std::nullopt;
}

std::string charsetParameter(const std::string& text) {
  // The folded copy is searched while values are read from the original so the label keeps its
  // case; lower maps byte to byte, so positions match.
  const std::string folded = lowered(text);
  for (std::size_t at = 0;
       (at = folded.find("charset", at)) != std::string::npos;) {
    at += 7;
    std::size_t i = at;
    while (i < text.size() && isSpace(text[i])) ++i;
    // "charset" not followed by '=' moves on to the next sighting; at is already past it.
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const std::size_t end = text.find(text[i], i + 1);
      // An unclosed quote gives empty rather than a later match.
      if (end == std::string::npos) return std::string();
      return text.substr(i + 1, end - i - 1);
    }
    std::size_t end = i;
    while (end < text.size() && !isSpace(text[end]) && text[end] != ';') ++end;
    return text.substr(i, end - i);
  }
  return std::string();
}

std::string metaCharset(const unsigned char* bytes, std::size_t count,
                        std::string* passedOver) {
  const std::string text(reinterpret_cast<const char*>(bytes), count);
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    std::string label;
    // skipMarkup returns at least at + 1, so the loop always advances.
    at = skipMarkup(text, at, &label);
    if (label.empty()) continue;
    if (charsetNamed(label)) return label;
    // Only an empty *passedOver is filled, so a header label already put there by
    // decidePageEncoding is kept.
    if (passedOver->empty()) *passedOver = label.substr(0, kMostQuotedBytes);
  }
  return std::string();
}

PageEncoding decidePageEncoding(std::FILE* page,
                                const std::string& httpCharset) {
  PageEncoding encoding;
  // A page shorter than kMetaBytes shrinks head to what was read.
  std::vector<unsigned char> head(kMetaBytes);
  head.resize(std::fread(head.data(), 1, head.size(), page));
  if (utf8Mark(head.data(), head.size())) {
    encoding.charset = PageCharset::kUtf8;
    encoding.source = CharsetSource::kByteOrderMark;
    encoding.skip = 3;
    return encoding;
  }
  std::optional<PageCharset> declared;
  if (!httpCharset.empty()) {
    declared = charsetNamed(httpCharset);
    encoding.source = CharsetSource::kHttpHeader;
    // An unreadable header label leaves declared empty, so the <meta> is tried next.
    if (!declared)
      encoding.passedOver = httpCharset.substr(0, kMostQuotedBytes);
  }
  if (!declared) {
    declared = charsetNamed(
        metaCharset(head.data(), head.size(), &encoding.passedOver));
    // Set even when the <meta> gives nothing; the guess overwrites it below.
    encoding.source = CharsetSource::kMeta;
  }
  if (declared) {
    encoding.charset = *declared;
    return encoding;
  }
  encoding.source = CharsetSource::kGuess;
  // The file stands just after head, which guessed scans before reading on.
  encoding.charset = guessed(page, std::move(head));
  return encoding;
}

const char* charsetName(PageCharset charset) {
  switch (charset) {
    case PageCharset::kUtf8: return "UTF-8";
    case PageCharset::kEucJp: return "EUC-JP";
    case PageCharset::kShiftJis: break;
  }
  return "Shift_JIS";
}

const char* sourcePhrase(CharsetSource source) {
  switch (source) {
    case CharsetSource::kByteOrderMark: return "by its byte-order mark";
    case CharsetSource::kHttpHeader: return "by its HTTP Content-Type";
    case CharsetSource::kMeta: return "by its <meta> charset";
    case CharsetSource::kGuess: break;
  }
  return "by the host's guess";
}

}  // namespace vantoki
