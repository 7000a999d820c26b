#include "host/page/html_text.h"

#include <cstdlib>
#include <cstring>

#include "headline/extract_headline.h"
#include "host/hex.h"
#include "host/system/url_resolve.h"

namespace vantoki {
namespace {

struct NamedReference {
  const char* name;
  uint32_t codePoint;
};

// The named references decoded, by name (case matters, as in HTML).
constexpr NamedReference kNamed[] = {
    {"AMP", 0x26},      {"COPY", 0xA9},     {"Dagger", 0x2021},
    {"GT", 0x3E},       {"LT", 0x3C},       {"Prime", 0x2033},
    {"QUOT", 0x22},     {"REG", 0xAE},      {"acute", 0xB4},
    {"amp", 0x26},      {"apos", 0x27},     {"bdquo", 0x201E},
    {"brvbar", 0xA6},   {"bull", 0x2022},   {"cedil", 0xB8},
    {"cent", 0xA2},     {"circ", 0x2C6},    {"clubs", 0x2663},
    {"copy", 0xA9},     {"curren", 0xA4},   {"dArr", 0x21D3},
    {"dagger", 0x2020}, {"darr", 0x2193},   {"deg", 0xB0},
    {"diams", 0x2666},  {"divide", 0xF7},   {"emsp", 0x2003},
    {"ensp", 0x2002},   {"euro", 0x20AC},   {"frac12", 0xBD},
    {"frac14", 0xBC},   {"frac34", 0xBE},   {"ge", 0x2265},
    {"gt", 0x3E},       {"hArr", 0x21D4},   {"harr", 0x2194},
    {"hearts", 0x2665}, {"hellip", 0x2026}, {"iexcl", 0xA1},
    {"infin", 0x221E},  {"iquest", 0xBF},   {"lArr", 0x21D0},
    {"laquo", 0xAB},    {"larr", 0x2190},   {"ldquo", 0x201C},
    {"le", 0x2264},     {"loz", 0x25CA},    {"lrm", 0x200E},
    {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", 0x3C},
    {"macr", 0xAF},     {"mdash", 0x2014},  {"micro", 0xB5},
    {"middot", 0xB7},   {"minus", 0x2212},  {"nbsp", 0xA0},
    {"ndash", 0x2013},  {"ne", 0x2260},     {"not", 0xAC},
    {"oline", 0x203E},  {"ordf", 0xAA},     {"ordm", 0xBA},
    {"para", 0xB6},     {"permil", 0x2030}, {"plusmn", 0xB1},
    {"pound", 0xA3},    {"prime", 0x2032},  {"quot", 0x22},
    {"rArr", 0x21D2},   {"raquo", 0xBB},    {"rarr", 0x2192},
    {"rdquo", 0x201D},  {"reg", 0xAE},      {"rlm", 0x200F},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"sect", 0xA7},     {"shy", 0xAD},      {"spades", 0x2660},
    {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},
    {"thinsp", 0x2009}, {"tilde", 0x2DC},   {"times", 0xD7},
    {"trade", 0x2122},  {"uArr", 0x21D1},   {"uarr", 0x2191},
    {"uml", 0xA8},      {"yen", 0xA5},      {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// What HTML makes of the references &#128; to &#159;: the characters of
// Windows-1252 there, and the code point itself where it has none.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
    0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

constexpr uint32_t kNoReference = 0xFFFFFFFF;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point that a numeric reference's value stands for.
uint32_t numericCodePoint(uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacementCharacter;
  }
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return value;
}

// The numeric reference at text[at] ("&#..."), moving *end past it; or
// kNoReference when no digit follows.
uint32_t numericReference(const std::string& text, std::size_t at,
                          std::size_t* end) {
  std::size_t next = at + 2;
  const bool hex =
      next < text.size() && (text[next] == 'x' || text[next] == 'X');
  if (hex) ++next;
  const int base = hex ? 16 : 10;
  uint32_t value = 0;
  const std::size_t first = next;
  for (; next < text.size(); ++next) {
    const int digit = hexValue(text[next]);
    if (digit < 0 || digit >= base) break;
    // Past U+10FFFF the value only needs to stay past it.
    if (value <= 0x10FFFF) value = value * base + static_cast<uint32_t>(digit);
  }
  if (next == first) return kNoReference;
  if (next < text.size() && text[next] == ';') ++next;
  *end = next;
  return numericCodePoint(value);
}

// The named reference at text[at] ("&name;"), moving *end past it; or
// kNoReference for a name not in the table or without its ";".
uint32_t namedReference(const std::string& text, std::size_t at,
                        std::size_t* end) {
  const std::size_t semicolon = text.find(';', at + 1);
  // The longest name in the table has six letters.
  if (semicolon == std::string::npos || semicolon - at - 1 > 6) {
    return kNoReference;
  }
  const std::string name = text.substr(at + 1, semicolon - at - 1);
  for (const NamedReference& entry : kNamed) {
    if (name == entry.name) {
      *end = semicolon + 1;
      return entry.codePoint;
    }
  }
  return kNoReference;
}

// Whether c stands in a URL reference as it is (printable ASCII but the
// characters that a URL encodes).
bool keptInUrl(unsigned char c) {
  return c > 0x20 && c < 0x7F && std::strchr("\"<>`{|}^\\%#", c) == nullptr;
}

void appendEncoded(unsigned char c, std::string* out) {
  out->push_back('%');
  appendHex(c, HexCase::kUpper, out);
}

// Appends c, of a URL reference whose query or fragment has (in query,
// fragment) or has not begun, to *out as a URL holds it.
void appendUrlByte(const std::string& value, std::size_t at, bool* inQuery,
                   bool* inFragment, std::string* out) {
  const unsigned char c = static_cast<unsigned char>(value[at]);
  if (keptInUrl(c)) {
    if (c == '?') *inQuery = true;
    out->push_back(static_cast<char>(c));
  } else if (c == '\\' && !*inQuery && !*inFragment) {
    out->push_back('/');
  } else if (c == '#' && !*inFragment) {
    *inFragment = true;
    out->push_back('#');
  } else if (c == '%' && at + 2 < value.size() &&
             hexValue(value[at + 1]) >= 0 && hexValue(value[at + 2]) >= 0) {
    out->push_back('%');
  } else {
    appendEncoded(c, out);
  }
}

}  // namespace

std::string decodeReferences(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string::npos || amp + 1 >= text.size()) break;
    out.append(text, at, amp - at);
    std::size_t end = amp + 1;
    const uint32_t codePoint = text[amp + 1] == '#'
                                   ? numericReference(text, amp, &end)
                                   : namedReference(text, amp, &end);
    if (codePoint == kNoReference) {
      out.push_back('&');
      at = amp + 1;
    } else {
      appendUtf8(codePoint, &out);
      at = end;
    }
  }
  if (at < text.size()) out.append(text, at, std::string::npos);
  return out;
}

std::string oneLine(const std::string& text) {
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (isBlank(c)) {
      blank = !line.empty();
      continue;
    }
    if (blank) line.push_back(' ');
    blank = false;
    line.push_back(c);
  }
  return line;
}

namespace {

// Where a numeric reference that end cuts off ("&#1340", "&#x", "&")
// starts in text, or end when none does. Without its ';' a reference
// before a cut cannot tell whether the cut took digits from it.
std::size_t cutReferenceAt(const std::string& text, std::size_t end) {
  const std::size_t amp = text.rfind('&', end == 0 ? 0 : end - 1);
  if (amp == std::string::npos || end == 0) return end;
  std::size_t at = amp + 1;
  if (at < end && text[at] == '#') {
    ++at;
    const bool hex = at < end && (text[at] == 'x' || text[at] == 'X');
    if (hex) ++at;
    while (at < end && (hex ? hexValue(text[at]) >= 0
                            : text[at] >= '0' && text[at] <= '9')) {
      ++at;
    }
  }
  return at == end ? amp : end;
}

}  // namespace

bool pageText(const std::string& bytes, std::string* text, std::string* why) {
  std::string utf8;
  if (!toUtf8(bytes, &utf8, why)) {
    text->clear();
    return false;
  }
  *text = oneLine(decodeReferences(utf8));
  return true;
}

bool headlineText(const std::string& headline, std::string* text,
                  std::string* why) {
  // The bytes before a cut, and the broken reference and the cut's mark,
  // which are shown as written. A byte of '&', '#' or a digit is never a
  // Shift_JIS trail byte: the search for them needs no decoding.
  std::string head = headline;
  std::string written;
  const std::size_t mark = sizeof cutMark - 1;
  while (!head.empty() && isBlank(head.back())) head.pop_back();
  if (head.size() >= mark &&
      head.compare(head.size() - mark, mark, cutMark) == 0) {
    head.resize(head.size() - mark);
    const std::size_t cut = cutReferenceAt(head, head.size());
    written = head.substr(cut) + cutMark;
    head.resize(cut);
  }
  std::string utf8;
  std::string utf8Written;
  if (!toUtf8(head, &utf8, why) || !toUtf8(written, &utf8Written, why)) {
    text->clear();
    return false;
  }
  *text = decodeReferences(utf8) + utf8Written;
  while (!text->empty() && isBlank(text->back())) text->pop_back();
  return true;
}

std::string urlReference(const std::string& value) {
  std::size_t first = 0;
  std::size_t last = value.size();
  while (first < last && isBlank(value[first])) ++first;
  while (last > first && isBlank(value[last - 1])) --last;
  std::string out;
  bool inQuery = false;
  bool inFragment = false;
  for (std::size_t at = first; at < last; ++at) {
    const unsigned char c = static_cast<unsigned char>(value[at]);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c < 0x20 || c == 0x7F) return std::string();
    appendUrlByte(value, at, &inQuery, &inFragment, &out);
    if (out.size() > kMostUrlBytes) return std::string();
  }
  return out;
}

}  // namespace vantoki
