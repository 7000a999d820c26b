// Fuzzes the host's handling of URLs: links resolved against a page's
// address, and URLs shown without their passwords. The input is a base, a
// LF, and a reference (no LF: a reference with no base).
//   - resolveUrl answers printable-ASCII text of a web address with a host
//     and no user information, at most kMostUrlBytes long, or nothing; and
//     its answer resolved on its own answers itself again.
//   - redactedUrl leaves no password that libcurl reads in the URL, parsed
//     as the download hands it to libcurl: whatever password libcurl finds
//     in the redacted text is "***".
#include <curl/curl.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "url fuzzer", what);
}

// The authority of a web address: between "//" and the next "/", "?" or
// "#".
std::string authorityOf(const std::string& url) {
  const std::size_t begin = url.find("//") + 2;
  return url.substr(begin, url.find_first_of("/?#", begin) - begin);
}

void checkResolved(const std::string& base, const std::string& reference) {
  const std::optional<std::string> url = vantoki::resolveUrl(base, reference);
  if (!url) return;
  check(vantoki::isUrlText(*url), "the answer is not printable ASCII");
  check(vantoki::isWebAddress(*url), "the answer is not a web address");
  const std::string authority = authorityOf(*url);
  check(authority.find('@') == std::string::npos,
        "user information survives resolution");
  check(!vantoki::serverOf(*url).empty(), "the answer has no host");
  check(vantoki::resolveUrl("", *url) == url,
        "the answer resolves to another URL on its own");
}

// The password that libcurl reads in text, parsed as a download's URL is
// (CURLOPT_URL); empty when it finds none or cannot parse text.
std::string curlPassword(const std::string& text) {
  CURLU* url = curl_url();
  if (url == nullptr) return std::string();
  std::string password;
  char* part = nullptr;
  if (curl_url_set(url, CURLUPART_URL, text.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
          CURLUE_OK &&
      curl_url_get(url, CURLUPART_PASSWORD, &part, 0) == CURLUE_OK) {
    password = part;
    curl_free(part);
  }
  curl_url_cleanup(url);
  return password;
}

void checkRedacted(const std::string& text) {
  // The download takes only web addresses, and libcurl only C text.
  if (!vantoki::isWebAddress(text) || text.find('\0') != std::string::npos) {
    return;
  }
  const std::string redacted = vantoki::redactedUrl(text);
  const std::string left = curlPassword(redacted);
  check(left.empty() || left == "***", "a password survives redaction");
  check(vantoki::redactedUrl(redacted) == redacted,
        "redacting twice changes the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string base =
      newline == std::string::npos ? std::string() : input.substr(0, newline);
  const std::string reference =
      newline == std::string::npos ? input : input.substr(newline + 1);
  checkResolved(base, reference);
  checkRedacted(base);
  checkRedacted(reference);
  return 0;
}
