// The validators of a page: what a later request for the same URL sends
// (If-None-Match, If-Modified-Since) to learn whether the page changed.
// They are taken only from the header block of a 200 response, only when
// well formed, and sent only to the URL whose response gave them, so a
// server cannot make the host send it (or another server) bytes of its
// choosing. Also the one reader of HTTP dates, for Last-Modified and for
// Retry-After (host/web/retry_after.h).
#ifndef VANTOKI_HOST_WEB_VALIDATORS_H_
#define VANTOKI_HOST_WEB_VALIDATORS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantoki {

// The longest ETag the host keeps; a longer one is dropped.
constexpr std::size_t kMostEtagBytes = 256;

struct Validators {
  std::string url;           // the URL whose response gave them
  std::string etag;          // sent as If-None-Match, when not empty
  std::string lastModified;  // sent as If-Modified-Since, when not empty

  // Whether a request for url asks conditionally: it is the URL they came
  // from, and one of them is kept.
  bool applyTo(const std::string& requestUrl) const {
    return requestUrl == url && (!etag.empty() || !lastModified.empty());
  }
};

// Whether text is an entity tag as HTTP writes it: an optional "W/", then
// a quoted string of printable ASCII (no quote, no blank, no control)
// inside double quotes; at most kMostEtagBytes long.
bool isWellFormedEtag(const std::string& text);

// Whether text is an HTTP date in its one preferred form (IMF-fixdate),
// "Sun, 06 Nov 1994 08:49:37 GMT", with real days, months and times: a day
// that its month does not have in that year (31 Feb, 29 Feb 2026) or an
// hour past 23 is no date. (The day of the week is not checked against
// the date.)
bool isHttpDate(const std::string& text);

// The time (UTC, seconds since 1970) of an HTTP date in any of the three
// forms that HTTP has recipients take: IMF-fixdate (as isHttpDate), the
// obsolete RFC 850 form "Sunday, 06-Nov-94 08:49:37 GMT" and C's asctime
// form "Sun Nov  6 08:49:37 1994" (or "Nov 06"), with names in their case,
// real days and times as above; none for other text. RFC 850's two-digit
// year is the one within 50 years of now's year (the later one at 50
// exactly; now's year taken between 0 and 9999), so that a date never
// seems more than 50 years ahead. A leap second reads as the second
// before it.
std::optional<std::int64_t> httpDateSeconds(const std::string& text,
                                            std::int64_t now);

// The validators of a 200 response for url: its ETag and Last-Modified as
// they came, each kept only when well formed.
Validators validatorsOf(const std::string& url, const std::string& etag,
                        const std::string& lastModified);

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_VALIDATORS_H_
