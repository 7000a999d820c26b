// How the host decides the encoding of a page, before the plug-in reads
// it, as a browser does: a byte-order mark; else the charset of the HTTP
// Content-Type; else a <meta charset> or <meta http-equiv="Content-Type"
// content="...charset=..."> within the page's first kMetaBytes bytes;
// else the host's own guess (host/page/encoding_guess.h). A declaration
// that names an encoding the host does not read (ISO-8859-1, say, which
// servers of Japanese pages often send by mistake) is passed over for the
// next one.
#ifndef VANTOKI_HOST_PAGE_PAGE_ENCODING_H_
#define VANTOKI_HOST_PAGE_PAGE_ENCODING_H_

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace vantoki {

// The encodings the host reads.
enum class PageCharset {
  kShiftJis,  // code page 932, which the plug-in reads as it is
  kUtf8,
  kEucJp,
};

// What decided a page's encoding.
enum class CharsetSource {
  kByteOrderMark,
  kHttpHeader,
  kMeta,
  kGuess,
};

// The bytes at a page's start in which a <meta> declaration counts.
constexpr std::size_t kMetaBytes = 1024;

struct PageEncoding {
  PageCharset charset = PageCharset::kShiftJis;
  CharsetSource source = CharsetSource::kGuess;
  std::size_t skip = 0;  // the byte-order mark's bytes, left out of a copy
  // The first declaration passed over (as declared, cut to 40 bytes), or
  // empty.
  std::string passedOver;
};

// The encoding that a charset label names (any case, blanks around it):
// UTF-8 ("utf-8", "utf8", "unicode-1-1-utf-8"), EUC-JP ("euc-jp",
// "x-euc-jp", "cseucpkdfmtjapanese") or Shift_JIS ("shift_jis",
// "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932", "ms932",
// "ms_kanji", "csshiftjis", "cswindows31j"); none for any other.
std::optional<PageCharset> charsetNamed(const std::string& label);

// The value of the charset parameter in text (a Content-Type value, or a
// <meta> content attribute's), quotes taken off; empty when there is none.
std::string charsetParameter(const std::string& text);

// The first charset label, among those that the <meta> elements in count
// bytes (a page's start) declare, that names an encoding the host reads
// (charsetNamed), or empty; *passedOver receives the first label before it
// that names none (or stays as it is). Comments are skipped, and a <meta>
// inside another tag's attribute value is no <meta>.
std::string metaCharset(const unsigned char* bytes, std::size_t count,
                        std::string* passedOver);

// Decides the encoding of the page read from page (from its start; the
// position is left anywhere), given the charset of its HTTP Content-Type
// (empty when none came). The guess looks at kGuessBytes from the first
// byte above 0x7F, so that a long ASCII head does not hide the page's
// text; a page without such a byte, or one the guess cannot tell, is
// taken as Shift_JIS, as it is.
PageEncoding decidePageEncoding(std::FILE* page,
                                const std::string& httpCharset);

// The encoding as a message names it: "UTF-8", "EUC-JP", "Shift_JIS".
const char* charsetName(PageCharset charset);

// What decided it, as a message says it: "by its byte-order mark", "by its
// HTTP Content-Type", "by its <meta> charset", "by the host's guess".
const char* sourcePhrase(CharsetSource source);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_PAGE_ENCODING_H_
