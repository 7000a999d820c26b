// Downloading a page: a URL fetched into a file over HttpClient, following
// at most kMostRedirects redirects, across http and https only, within one
// time bound and one size bound. The bounds, the file and every decision
// about the bytes are made here, once, whatever the HTTP backend.
#ifndef VANTOKI_HOST_DOWNLOAD_H_
#define VANTOKI_HOST_DOWNLOAD_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/system/http_client.h"

namespace vantoki {

constexpr int kMostRedirects = 5;
constexpr double kDefaultTimeoutSeconds = 30;
constexpr uint64_t kDefaultMaxBytes = 64ull << 20;  // 64 MiB

// Whether text is a web address the host downloads: it starts with
// "http://" or "https://" (the scheme in any case).
bool isWebAddress(const std::string& text);

// What a later request sends to ask whether the page changed: the ETag and
// Last-Modified of the last page that came.
struct Validators {
  std::string etag;
  std::string lastModified;
};

struct DownloadSettings {
  double timeoutSeconds = kDefaultTimeoutSeconds;  // the whole download
  uint64_t maxBytes = kDefaultMaxBytes;            // a larger body is abandoned
  std::string userAgent;
};

enum class Fetch {
  kPage,         // a 200 response: its body is in the file
  kNotModified,  // a 304 response to a conditional request
  kFailed,       // anything else but an interrupt
  kInterrupted,  // stop answered true
};

struct DownloadResult {
  Fetch outcome = Fetch::kFailed;
  long status = 0;        // the last HTTP status, 0 when none came
  std::string failure;    // what failed, one phrase, for kFailed
  Validators validators;  // the page's, for kPage
};

// Downloads url into out. A conditional request is made when previous
// holds a validator. stop is asked at least every second.
DownloadResult downloadPage(HttpClient* client, const std::string& url,
                            const DownloadSettings& settings,
                            const Validators& previous, std::FILE* out,
                            bool (*stop)());

}  // namespace vantoki

#endif  // VANTOKI_HOST_DOWNLOAD_H_
