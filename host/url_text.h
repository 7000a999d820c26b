// What the host reads of a URL's text, before any library parses it: its
// scheme, whether the host downloads it, and how it is shown without its
// password. The one home of these rules, for the command line, the
// download's decisions about redirects, and every message.
#ifndef VANTOKI_HOST_URL_TEXT_H_
#define VANTOKI_HOST_URL_TEXT_H_

#include <string>

namespace vantoki {

// The scheme that text starts with (a letter, then letters, digits, "+",
// "-" or ".", then ":"), in lower case; empty when it starts with none.
std::string schemeOf(const std::string& text);

// Whether text is a web address the host downloads: it starts with
// "http://" or "https://" (the scheme in any case).
bool isWebAddress(const std::string& text);

// Whether text names a URL of another scheme than http and https: a scheme
// of two letters or more (one is a Windows drive) and "://", as in
// "ftp://host/x". The host refuses such a page.
bool isOtherUrl(const std::string& text);

// Whether text, which is no URL, reads like a web address written without
// its scheme, so that a page file of that name that does not exist is
// likely a URL that lacks "http://": a host, then a ":" and a port, or a
// host that is an IPv4 address or a name of two labels or more ending in
// two letters or more, then a "/" ("127.0.0.1:8080/news.html",
// "example.jp/news", "localhost:8080"). A file's path such as
// "pages/news.html" or "news.html" does not.
bool looksLikeAddressWithoutScheme(const std::string& text);

// Whether the host part of url (between "//" and the next "/", "?" or
// "#") is ASCII; an international host name is not.
bool isAsciiHost(const std::string& url);

// Whether text is a web address that the host may store and follow: a
// web address (isWebAddress) of URL text (isUrlText in
// host/system/url_resolve.h: printable ASCII, at most kMostUrlBytes). The
// one rule for a page's address, an article's link and a redirect target
// alike, applied where such text is made and where the state is read, so
// that the host never writes an address that it would refuse to read.
bool isStorableAddress(const std::string& text);

// url as the host asks for it: each byte of 0x80 and above after the host
// part (in the path, the query and the fragment) percent-encoded ("ñ", the
// UTF-8 bytes C3 B1, as "%C3%B1"), as RFC 3986 has it for an
// international address; the host part stays as it is, for the system's
// IDNA conversion. The same on every system, whatever its code page.
std::string requestUrl(const std::string& url);

// The server that a web address names, as one text for counting the
// downloads to each: the host and port (between "//" and the next "/", "?"
// or "#", without any user information), in lower case. Empty for text
// that is no web address.
std::string serverOf(const std::string& url);

// url with the password of its user information replaced by "***":
// "http://alice:s3cret@host/" shows as "http://alice:***@host/". Read as
// the HTTP libraries read it, and then some: after any number of slashes
// ("http:///alice:s3cret@host/"), and with a password that holds a raw
// "/", "?" or "#" (a colon in the authority that no port follows runs to
// the next "@"). Text that is no URL with a password is answered as it is.
std::string redactedUrl(const std::string& url);

// text with every URL in it (a scheme, "://", and what follows up to a
// blank, a quote or an angle bracket) redacted as redactedUrl does: for a
// library's words, which may quote a URL with its password, such as a
// proxy's from the environment.
std::string redactedUrlsIn(const std::string& text);

}  // namespace vantoki

#endif  // VANTOKI_HOST_URL_TEXT_H_
