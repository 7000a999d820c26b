// What the text of an HTML page says, as the host shows it elsewhere (in a
// feed, say): its character references decoded, its blanks collapsed, its
// links made into URL references; and the UTF-8 that all of it is in.
//
// The plug-in's answers are never touched: these helpers serve what the
// host itself reads of a page (host/page/page_scan.h) and what it makes of the
// plug-in's headlines for a feed.
#ifndef VANTOKI_HOST_PAGE_HTML_TEXT_H_
#define VANTOKI_HOST_PAGE_HTML_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/utf8.h"

namespace vantoki {

// text (UTF-8) with its character references decoded, as HTML reads them
// in text and in attribute values alike:
//   - "&#" decimal digits or "&#x" hex digits, the ";" optional: the code
//     point, where 0, a surrogate or a value past U+10FFFF gives U+FFFD,
//     and 0x80 to 0x9F the Windows-1252 character that HTML maps them to
//     (&#150; is "–");
//   - "&" name ";" for the named references that Japanese news pages use
//     (amp, lt, gt, quot, apos, nbsp, copy, reg, trade, hellip, mdash,
//     ndash, laquo, raquo, yen, middot, bull, the quotation marks, arrows,
//     signs and fractions: about ninety names, and AMP, LT, GT, QUOT,
//     COPY, REG);
//   - anything else, an unknown name or a name without its ";", as written
//     (so "?a=1&copy=2" in a link stays a query).
// The result is text, never markup: "&lt;b&gt;" becomes "<b>", which a
// caller escapes again wherever markup is made of it.
std::string decodeReferences(const std::string& text);

// Bytes of a page (Shift_JIS) as one line of text: converted as toUtf8
// does, references decoded, each run of blanks (space, TAB, LF, FF, CR)
// made one space, none at either end. Answers false as toUtf8 does.
bool pageText(const std::string& bytes, std::string* text, std::string* why);

// A headline of the plug-in's answer (Shift_JIS, without its bullet) as a
// reader reads it, in the text output, --json and the feed: converted as
// toUtf8 does, its references decoded, the blanks at its end (the one
// that the cleaner leaves there) dropped; except before the mark of the
// plug-in's cut ("‥‥", after a headline it cut: the cut counts bytes,
// "&#134071;" nine of them): a numeric reference without its ';' there
// ("&#1340‥‥", "&#‥‥", "&‥‥") stays as written, never read as a shorter
// number's character. The state and the feed's ids keep the plug-in's own
// bytes. Answers false as toUtf8 does.
bool headlineText(const std::string& headline, std::string* text,
                  std::string* why);

// text with each run of blanks (space, TAB, LF, FF, CR) made one space,
// none at either end.
std::string oneLine(const std::string& text);

// An href's value (UTF-8, references decoded) as the URL reference a
// browser follows, ready for resolveUrl (host/system/url_resolve.h): blanks
// at either end dropped, TAB, LF and CR inside dropped, "\" before the
// query made "/", and every byte that a URL does not hold as it is (space,
// non-ASCII, '"', '<', '>', '`', '{', '|', '}', '^', a second '#', a '%'
// not followed by two hex digits, "\" in the query) percent-encoded.
// Answers the empty text when the value holds another control character,
// or when the reference would be longer than kMostUrlBytes.
std::string urlReference(const std::string& value);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_HTML_TEXT_H_
