// The host's messages: every line it writes on stderr, "vantoki-host: "
// and the message, from this one home. A message may quote a page's name,
// a URL, a path, a server's or a library's words; they reach it as they
// came (a server's cut to a bound, see serverText) and are escaped here, at
// the edge, for a terminal (host/display_text.h), and nowhere before.
//
// The host's failures travel to these lines as one text, named `why`
// wherever it goes, in one of three shapes: a function that answers
// whether it succeeded, with *why when it did not (`bool f(..., why)`); a
// function that answers one of its outcomes, with *why for those that
// fail (`Outcome f(..., why)`); or a record of what came of something,
// with an outcome and a `why` field (DownloadResult, PageFile, PageReport).
//
// Texts are UTF-8, the command line's included. Each line goes out in one
// piece through writeText (host/system/standard_streams.h): a Windows console
// shows every character of it, whatever its code page.
#ifndef VANTOKI_HOST_MESSAGES_H_
#define VANTOKI_HOST_MESSAGES_H_

#include <string>

namespace vantoki {

// "vantoki-host: WHY": a line about the run.
void say(const std::string& why);

// "vantoki-host: PAGE: WHY": a line about a page, shown as displayedPage
// shows it (its URL's password left out).
void sayAbout(const std::string& page, const std::string& why);

// "vantoki-host: WHY" and then the host's own hint, as it is, on a line of
// its own (a usage error and where to find the usage).
void sayWithHint(const std::string& why, const char* hint);

}  // namespace vantoki

#endif  // VANTOKI_HOST_MESSAGES_H_
