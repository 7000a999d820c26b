// Resolving a link against the address of the page it stands on (RFC 3986,
// section 5.2), with the system's URL parser: libcurl's URL API on POSIX
// (url_resolve_posix.cpp), urlmon's IUri (CoInternetCombineUrlEx) and
// WinHttpCrackUrl on Windows (url_resolve_windows.cpp). (shlwapi's
// UrlCombineW follows the older RFC 2396, which resolves "?y" against
// "http://a/b/c/d;p?q" to "http://a/b/c/?y", another page.) Only a web address
// comes out: a link to anything else (javascript:, mailto:, file:, ftp:, ...)
// is dropped.
#ifndef VANTOKI_HOST_SYSTEM_URL_RESOLVE_H_
#define VANTOKI_HOST_SYSTEM_URL_RESOLVE_H_

#include <cstddef>
#include <optional>
#include <string>

namespace vantoki {

// The longest URL that resolveUrl takes or gives, in bytes.
constexpr std::size_t kMostUrlBytes = 8192;

// Whether text can go to resolveUrl: 1 to kMostUrlBytes bytes of printable
// ASCII (0x21 to 0x7E). A link from a page is made so first (see
// urlReference in host/page/html_text.h: blanks dropped, other bytes
// percent-encoded).
inline bool isUrlText(const std::string& text) {
  if (text.empty() || text.size() > kMostUrlBytes) return false;
  for (char c : text) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

// reference resolved against base, an absolute http or https URL (the
// page's address after redirects); with base empty, reference only when it
// is absolute itself. Answers the absolute URL when it is http or https,
// with a host, and URL text itself (above): a host that the parser decodes
// to other bytes is answered re-encoded (punycode) or not at all, so that
// what comes out can be shown, sent and stored as it is. Any user name and
// password are dropped from it, so that a password of the base never travels on
// in a link. Answers nothing when base or reference is not URL text (above),
// when either does not parse, and for any other scheme.
std::optional<std::string> resolveUrl(const std::string& base,
                                      const std::string& reference);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_URL_RESOLVE_H_
