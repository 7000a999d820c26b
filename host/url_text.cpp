#include "host/url_text.h"

#include <algorithm>
#include <vector>

#include "host/hex.h"
#include "host/system/url_resolve.h"

namespace vantoki {
namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool followedBySlashes(const std::string& text, std::size_t colon) {
  return text.compare(colon, 3, "://") == 0;
}

// Whether text[begin, end) is a port: digits alone. An empty one is taken
// for a password's start: a raw "/" may begin one.
bool isPort(const std::string& text, std::size_t begin, std::size_t end) {
  if (begin >= end) return false;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The "@" that ends a password holding a raw "/", "?" or "#", for a URL
// whose authority, text[authority, end), holds no "@": a parser ends the
// authority at that byte, but when a colon and no port follow the host
// such a password runs to the next "@". Up to the last "@" of what then
// reads as the authority, as a second look at the redacted text reads it.
// npos when there is none.
std::size_t atAfterRawPassword(const std::string& url, std::size_t authority,
                               std::size_t end) {
  // A host given as an IPv6 address holds colons of its own.
  const std::size_t bracket =
      url[authority] == '[' ? url.find(']', authority) : authority;
  const std::size_t colon =
      bracket == std::string::npos ? end : url.find(':', bracket);
  if (colon >= end || isPort(url, colon + 1, end)) return std::string::npos;
  const std::size_t at = url.find('@', end);
  if (at == std::string::npos) return at;
  return url.rfind('@', std::min(url.find_first_of("/?#", at), url.size()) - 1);
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The labels of a host name or an IPv4 address, split at its dots; empty
// when host is none (an empty label, a byte other than a letter, a digit
// or "-").
std::vector<std::string> hostLabels(const std::string& host) {
  std::vector<std::string> labels(1);
  for (char c : host) {
    if (c == '.') {
      if (labels.back().empty()) return {};
      labels.emplace_back();
    } else if (isAsciiLetter(c) || isAsciiDigit(c) || c == '-') {
      labels.back() += c;
    } else {
      return {};
    }
  }
  if (labels.back().empty()) return {};
  return labels;
}

// Whether labels end in a top-level domain's name (two letters or more),
// or are the four numbers of an IPv4 address.
bool namesAServer(const std::vector<std::string>& labels) {
  if (labels.size() < 2) return false;
  const std::string& last = labels.back();
  if (last.size() >= 2 &&
      std::all_of(last.begin(), last.end(), isAsciiLetter)) {
    return true;
  }
  return labels.size() == 4 &&
         std::all_of(labels.begin(), labels.end(), [](const std::string& l) {
           return l.size() <= 3 &&
                  std::all_of(l.begin(), l.end(), isAsciiDigit);
         });
}

}  // namespace

bool looksLikeAddressWithoutScheme(const std::string& text) {
  if (!schemeOf(text).empty() && text.find("://") != std::string::npos) {
    return false;
  }
  const std::size_t slash = text.find('/');
  const std::string authority = text.substr(0, slash);
  const std::size_t colon = authority.find(':');
  const std::vector<std::string> labels =
      hostLabels(authority.substr(0, colon));
  if (labels.empty()) return false;
  if (colon != std::string::npos) {
    return colon + 1 < authority.size() && authority.size() - colon <= 6 &&
           std::all_of(authority.begin() + colon + 1, authority.end(),
                       isAsciiDigit);
  }
  return slash != std::string::npos && namesAServer(labels);
}

std::string schemeOf(const std::string& text) {
  if (text.empty() || !isAsciiLetter(text[0])) return std::string();
  std::string scheme;
  for (char c : text) {
    if (c == ':') return scheme;
    if (!isSchemeCharacter(c)) break;
    scheme += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::string();
}

bool isWebAddress(const std::string& text) {
  const std::string scheme = schemeOf(text);
  return (scheme == "http" || scheme == "https") &&
         followedBySlashes(text, scheme.size());
}

bool isOtherUrl(const std::string& text) {
  const std::string scheme = schemeOf(text);
  return scheme.size() >= 2 && followedBySlashes(text, scheme.size()) &&
         !isWebAddress(text);
}

bool isAsciiHost(const std::string& url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string::npos) return true;
  const std::size_t end = url.find_first_of("/?#", slashes + 2);
  for (std::size_t i = slashes + 2; i < url.size() && i < end; ++i) {
    if (static_cast<unsigned char>(url[i]) >= 0x80) return false;
  }
  return true;
}

bool isStorableAddress(const std::string& text) {
  return isWebAddress(text) && isUrlText(text);
}

std::string requestUrl(const std::string& url) {
  const std::size_t slashes = url.find("//");
  const std::size_t path =
      slashes == std::string::npos ? 0 : url.find_first_of("/?#", slashes + 2);
  if (path == std::string::npos) return url;
  std::string out = url.substr(0, path);
  for (std::size_t i = path; i < url.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(url[i]);
    if (byte < 0x80) {
      out.push_back(url[i]);
    } else {
      out.push_back('%');
      appendHex(byte, HexCase::kUpper, &out);
    }
  }
  return out;
}

std::string serverOf(const std::string& url) {
  if (!isWebAddress(url)) return std::string();
  const std::size_t authority = url.find("//") + 2;
  const std::size_t end = url.find_first_of("/?#", authority);
  std::string server =
      url.substr(authority, end == std::string::npos ? std::string::npos
                                                     : end - authority);
  const std::size_t at = server.rfind('@');
  if (at != std::string::npos) server.erase(0, at + 1);
  for (char& c : server) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return server;
}

std::string redactedUrl(const std::string& url) {
  const std::string scheme = schemeOf(url);
  if (scheme.empty() || !followedBySlashes(url, scheme.size())) return url;
  // The HTTP libraries take any number of slashes after the scheme:
  // "http:///alice:pw@host/" is alice's password for host.
  const std::size_t authority = url.find_first_not_of("/\\", scheme.size() + 1);
  if (authority == std::string::npos) return url;
  const std::size_t end =
      std::min(url.find_first_of("/?#", authority), url.size());
  std::size_t at = url.rfind('@', end - 1);
  if (at == std::string::npos || at < authority) {
    at = atAfterRawPassword(url, authority, end);
    if (at == std::string::npos) return url;
  }
  // The user information splits at its first colon, and the redacted text
  // holds the "@" in its authority: so a second look finds the same colon
  // and the same "@", and redacting twice changes nothing.
  const std::size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

std::string redactedUrlsIn(const std::string& text) {
  std::string out;
  std::size_t done = 0;  // text up to here is in out
  std::size_t next = 0;
  for (std::size_t slashes = text.find("://"); slashes != std::string::npos;
       slashes = text.find("://", next)) {
    std::size_t begin = slashes;
    while (begin > done && isSchemeCharacter(text[begin - 1])) --begin;
    next = slashes + 3;
    if (begin == slashes) continue;
    // A URL in a sentence ends at a blank, a quote or an angle bracket.
    const std::size_t end =
        std::min(text.find_first_of(" \t\r\n'\"<>`", slashes), text.size());
    out += text.substr(done, begin - done);
    out += redactedUrl(text.substr(begin, end - begin));
    done = next = end;
  }
  return out + text.substr(done);
}

}  // namespace vantoki
