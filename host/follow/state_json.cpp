/*
 * Parses one line of bytes as a single JSON value into an nlohmann::json tree by recursive
 * descent. parseJsonLine makes a LineParser, a cursor over the bytes, and whole() skips a leading
 * byte order mark and the white space around one value. value() picks object, array, string,
 * literal or number from the first byte. Containers recurse back through value() with a depth that
 * counts each container. Strings check escapes and UTF-8 as they copy. A failure at any level
 * returns false up the chain and leaves the tree partly built.
 */
#include "host/follow/state_json.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vantoki {
namespace {

using Json = nlohmann::json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hex digit, or -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// code (at most 0x10FFFF, no surrogate) in UTF-8 after *out.
void appendUtf8(unsigned long code, std::string* out) {
  // One to four bytes by the size of code; for example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then
  // 0x80|(0xE9&0x3F) = 0xA9.
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | code >> 18));
    out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The parse of one line: a cursor over its bytes.
class LineParser {
 public:
  LineParser(const char* at, const char* end, int mostDepth)
      : at_(at), end_(end), mostDepth_(mostDepth) {}

  bool whole(Json* out) {
    if (end_ - at_ >= 3 && at_[0] == '\xEF' && at_[1] == '\xBB' &&
        at_[2] == '\xBF') {
      at_ += 3;
    }
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    return at_ == end_ || *at_ == '\0';  // a NUL byte ends the input
  }

 private:
  void skipSpace() {
    while (at_ < end_ &&
           (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool word(const char* text, std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size ||
        std::memcmp(at_, text, size) != 0) {
      return false;
    }
    at_ += size;
    return true;
  }

  bool value(Json* out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      // The outermost container is depth 1, so mostDepth 8 admits eight levels; object and array
      // check the bound before they take the bracket.
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(&text)) return false;
        *out = std::move(text);
        return true;
      }
      // The value is set before the word is checked. "falsey" passes here on "false", and whole()
      // then refuses the "y" that is left.
      case 't': *out = true; return word("true", 4);
      case 'f': *out = false; return word("false", 5);
      case 'n': *out = nullptr; return word("null", 4);
      // Every other first byte lands here, and number refuses any that is neither '-' nor a digit.
      default: return number(out);
    }
  }

  bool object(Json* out, int depth) {
    if (depth > mostDepth_) return false;
    ++at_;
    *out = Json::object();
    Json::object_t& members = out->get_ref<Json::object_t&>();
    skipSpace();
    if (take('}')) return true;
    for (;;) {
      skipSpace();
      std::string name;
      // The quote is checked here because string() steps over its first byte without looking at
      // it.
      if (at_ == end_ || *at_ != '"' || !string(&name)) return false;
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      Json item;
      if (!value(&item, depth)) return false;
      members[std::move(name)] = std::move(item);  // the last one stands
      skipSpace();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array(Json* out, int depth) {
    if (depth > mostDepth_) return false;
    ++at_;
    *out = Json::array();
    Json::array_t& items = out->get_ref<Json::array_t&>();
    skipSpace();
    if (take(']')) return true;
    for (;;) {
      skipSpace();
      // Each element is parsed in place into a null appended first, so no tree is copied.
      items.emplace_back();
      if (!value(&items.back(), depth)) return false;
      skipSpace();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  // A string from its opening quote, into *out.
  bool string(std::string* out) {
    ++at_;
    for (;;) {
      const char* run = at_;
      while (at_ < end_) {
        const auto c = static_cast<unsigned char>(*at_);
        // Plain ASCII bytes are gathered into a run and appended with one call; the loop stops at
        // the quote, a backslash, a control byte or a non-ASCII byte.
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++at_;
      }
      out->append(run, at_);
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return true;
      }
      // A raw control byte must be escaped, so "\x01" inside a string is refused, while 0x7F is
      // plain.
      if (c < 0x20) return false;
      if (!(c == '\\' ? escape(out) : utf8(out))) return false;
    }
  }

  // Four hex digits after "\u", into *code.
  bool hex4(unsigned long* code) {
    if (end_ - at_ < 4) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(*at_++);
      if (digit < 0) return false;
      *code = *code << 4 | static_cast<unsigned long>(digit);
    }
    return true;
  }

  // An escape from its backslash, its character after *out.
  bool escape(std::string* out) {
    ++at_;
    if (at_ == end_) return false;
    const char c = *at_++;
    // Pairs of bytes: the letter after the backslash, then the byte it stands for; the loop steps
    // by two.
    static const char kPlain[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (const char* p = kPlain; *p != '\0'; p += 2) {
      if (c == p[0]) {
        out->push_back(p[1]);
        return true;
      }
    }
    unsigned long code = 0;
    if (c != 'u' || !hex4(&code)) return false;
    // A low surrogate alone is refused, and a high one needs a low one escaped right after it.
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned long low = 0;
      if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 ||
          low > 0xDFFF) {
        return false;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(code, out);
    return true;
  }

  // One character of two to four bytes, well formed UTF-8, after *out.
  bool utf8(std::string* out) {
    const auto lead = static_cast<unsigned char>(*at_);
    int size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the bounds of the second byte
    // Leads 0xC0, 0xC1 and 0xF5 and up are refused. The second-byte bounds refuse overlong forms
    // after 0xE0 and 0xF0, surrogates after 0xED, and code points past 0x10FFFF after 0xF4. For
    // example, "\xE0\x80\x80" fails on 0x80 < 0xA0.
    if (lead >= 0xC2 && lead <= 0xDF) {
      size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      size = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      size = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - at_ < size) return false;
    for (int i = 1; i < size; ++i) {
      const auto c = static_cast<unsigned char>(at_[i]);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
        return false;
      }
    }
    out->append(at_, static_cast<std::size_t>(size));
    at_ += size;
    return true;
  }

  bool digits() {
    if (at_ == end_ || !isDigit(*at_)) return false;
    while (at_ < end_ && isDigit(*at_)) ++at_;
    return true;
  }

  bool number(Json* out) {
    const char* start = at_;
    const bool negative = take('-');
    if (at_ == end_ || !isDigit(*at_)) return false;
    // A leading 0 is taken alone, so in "01" the "1" stays unread and whole() refuses it. The
    // result of digits() can be ignored because a digit is already known to be there.
    if (!take('0')) digits();
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (!digits()) return false;
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      integer = false;
      ++at_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    std::string text(start, at_);
    char* stop = nullptr;
    errno = 0;
    // Out-of-range integers set errno and fall through to strtod. For example,
    // "-9223372036854775809" and "18446744073709551616" both become doubles.
    if (integer && negative) {
      const long long got = std::strtoll(text.c_str(), &stop, 10);
      if (errno == 0) {
        *out = static_cast<Json::number_integer_t>(got);
        return true;
      }
    } else if (integer) {
      const unsigned long long got = std::strtoull(text.c_str(), &stop, 10);
      if (errno == 0) {
        *out = static_cast<Json::number_unsigned_t>(got);
        return true;
      }
    }
    // As strtod reads it where the decimal point is another character.
    const char point = *std::localeconv()->decimal_point;
    for (char& c : text) c = c == '.' ? point : c;
    const double got = std::strtod(text.c_str(), &stop);
    // "1e999" overflows to infinity and is refused.
    if (!std::isfinite(got)) return false;
    *out = got;
    return true;
  }

  const char* at_;
  const char* end_;
  int mostDepth_;
};

}  // namespace

bool parseJsonLine(const char* bytes, std::size_t size, int mostDepth,
                   Json* value) {
  return LineParser(bytes, bytes + size, mostDepth).whole(value);
}

}  // namespace vantoki
