// Text that a page, a server or the command line chose, made fit for a
// terminal: the one home of the host's escaping. Every place that prints a
// page's name, a URL, a server's words or a headline for people (the text
// output, the notes and failure lines on stderr) goes through it; --json
// escapes by JSON's rules instead; --raw passes the plug-in's bytes
// unchanged. (A URL's password is left out by host/url_text.h.)
//
// The escaping is that of less: a C0 control other than TAB shows as a
// caret and a letter (ESC as "^[", BEL as "^G"), DEL as "^?", a C1 control
// (U+0080 to U+009F) as "<U+0085>", and a byte that is not part of valid
// UTF-8 as "<9B>". Everything else, TAB and all of UTF-8 included, stays as
// it is. So no byte of the result is 0x00-0x08, 0x0A-0x1F or 0x7F, no
// character is U+0080-U+009F, and the result is valid UTF-8; escaping it
// again changes nothing.
#ifndef VANTOKI_HOST_DISPLAY_TEXT_H_
#define VANTOKI_HOST_DISPLAY_TEXT_H_

#include <cstddef>
#include <string>

namespace vantoki {

// The most bytes of a server's text (a Location, a header) that a message
// shows, before it is escaped.
constexpr std::size_t kMostServerTextShown = 200;

// text (UTF-8) escaped for a terminal, as above.
std::string terminalText(const std::string& text);

// A server's text for a message: its first kMostServerTextShown bytes (cut
// at a character's start), then "... (N bytes)" when it is longer, escaped.
std::string serverText(const std::string& text);

// A number of seconds as the host writes it everywhere (the usage text,
// messages): the shortest decimal that holds it to 15 digits, "30", "0.5".
std::string secondsText(double seconds);

// A page as messages and headings show it: the command line's text in
// UTF-8 (see argumentToUtf8), a URL's password redacted, escaped.
std::string displayedPage(const std::string& page);

}  // namespace vantoki

#endif  // VANTOKI_HOST_DISPLAY_TEXT_H_
