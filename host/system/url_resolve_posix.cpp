#include "host/system/url_resolve.h"

#include <curl/curl.h>

#include <cstring>

namespace vantoki {
namespace {

// Whether the handle's scheme is http or https (libcurl gives it in lower
// case).
bool isWebScheme(CURLU* url) {
  char* scheme = nullptr;
  if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    return false;
  }
  const bool web =
      std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
  curl_free(scheme);
  return web;
}

// The handle's URL without user name, password and login options, when it
// is a web address with a host.
std::optional<std::string> webAddress(CURLU* url) {
  char* host = nullptr;
  if (!isWebScheme(url) ||
      curl_url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const bool hasHost = host[0] != '\0';
  curl_free(host);
  if (!hasHost) return std::nullopt;
  curl_url_set(url, CURLUPART_USER, nullptr, 0);
  curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(url, CURLUPART_OPTIONS, nullptr, 0);
  // The parser decodes a percent-encoded host ("%E3%81%BF.example"):
  // such a host comes out in punycode, and one that is no name at all
  // ("%FF") not at all.
  char* text = nullptr;
  if (curl_url_get(url, CURLUPART_URL, &text, CURLU_PUNYCODE) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string address = text;
  curl_free(text);
  if (!isUrlText(address)) return std::nullopt;
  return address;
}

// reference resolved against base (none: reference alone) by one parse,
// as resolveUrl answers it but for the parser's own normal form.
std::optional<std::string> resolvedOnce(const std::string& base,
                                        const std::string& reference) {
  CURLU* url = curl_url();
  if (url == nullptr) return std::nullopt;
  std::optional<std::string> address;
  // A second URL set on a handle that holds one is resolved against it;
  // but libcurl (7.88) takes a reference of a fragment alone for a path,
  // so that one replaces the base's fragment instead.
  const bool fragment = reference[0] == '#';
  if ((base.empty() ||
       (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        isWebScheme(url))) &&
      curl_url_set(url, fragment ? CURLUPART_FRAGMENT : CURLUPART_URL,
                   reference.c_str() + (fragment ? 1 : 0), 0) == CURLUE_OK) {
    address = webAddress(url);
  }
  curl_url_cleanup(url);
  return address;
}

}  // namespace

std::optional<std::string> resolveUrl(const std::string& base,
                                      const std::string& reference) {
  if (!isUrlText(reference) || (!base.empty() && !isUrlText(base))) {
    return std::nullopt;
  }
  // libcurl writes some parts in a form that it reads otherwise: an empty
  // fragment as a bare "#" that it drops when parsing, a host decoded from
  // "%32" as "2" that it parses as the address "0.0.0.2". The answer is
  // the text as the parser reads it on its own, and only when reading it
  // once more changes nothing: so that a link is stored, compared and
  // asked for in one form.
  const std::optional<std::string> once = resolvedOnce(base, reference);
  if (!once) return std::nullopt;
  const std::optional<std::string> address = resolvedOnce("", *once);
  if (!address || resolvedOnce("", *address) != address) return std::nullopt;
  return address;
}

}  // namespace vantoki
