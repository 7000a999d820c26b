// Text that a page, a server or the command line chose, made fit for where
// it is written: the one home of the host's escaping. Such text travels
// through the host as it came (a server's words only cut to a bound, see
// serverText) and is escaped once, at the output's edge, by the rules of
// what it goes into: the text output and every message on stderr
// (host/messages.h) escape it for a terminal, as below; --json by JSON's
// rules (jsonLine); the Atom feed by XML's (host/follow/atom_feed.h);
// --raw passes the plug-in's bytes unchanged. (A URL's password is left
// out by host/url_text.h.)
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

// A server's or a library's text for a message: its first
// kMostServerTextShown bytes (cut at a character's start), then
// "... (N bytes)" when it is longer. Not escaped: the output escapes it.
std::string serverText(const std::string& text);

// A number of seconds as the host writes it everywhere (the usage text,
// messages): the shortest decimal that holds it to 15 digits, "30", "0.5".
std::string secondsText(double seconds);

// A JSON text (valid UTF-8, as the JSON library writes it) made fit to be
// one line for any reader: besides the controls that JSON escapes, DEL,
// the C1 controls (U+0080 to U+009F, U+0085 among them), U+2028 and U+2029,
// which many readers take for line ends and terminals for commands, are
// written as \u escapes. They can stand only inside strings, so the JSON
// means what it meant.
std::string jsonLine(const std::string& json);

// A page as messages and headings show it: as the user gave it, a URL's
// password redacted, escaped.
std::string displayedPage(const std::string& page);

}  // namespace vantoki

#endif  // VANTOKI_HOST_DISPLAY_TEXT_H_
