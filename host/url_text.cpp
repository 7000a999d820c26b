#include "host/url_text.h"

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

}  // namespace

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

std::string requestUrl(const std::string& url) {
  const std::size_t slashes = url.find("//");
  const std::size_t path =
      slashes == std::string::npos ? 0 : url.find_first_of("/?#", slashes + 2);
  if (path == std::string::npos) return url;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = url.substr(0, path);
  for (std::size_t i = path; i < url.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(url[i]);
    if (byte < 0x80) {
      out.push_back(url[i]);
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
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
  const std::size_t authority = scheme.size() + 3;
  const std::size_t end = url.find_first_of("/?#", authority);
  const std::size_t at =
      url.rfind('@', end == std::string::npos ? url.size() : end - 1);
  if (at == std::string::npos || at < authority) return url;
  const std::size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace vantoki
