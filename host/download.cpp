#include "host/download.h"

#include <chrono>

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

bool startsWithInAnyCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The phrase for a failed request.
std::string phrase(const HttpResponse& response,
                   const DownloadSettings& settings) {
  switch (response.error) {
    case HttpError::kResolve: return "the host name could not be resolved";
    case HttpError::kRefused: return "cannot connect: connection refused";
    case HttpError::kConnect:
      return "cannot connect (" + response.errorText + ")";
    case HttpError::kTimeout:
      return "timed out after " + seconds(settings.timeoutSeconds) + " seconds";
    case HttpError::kTls: return "TLS failure: " + response.errorText;
    case HttpError::kTooLarge:
      return "the page is larger than " + std::to_string(settings.maxBytes) +
             " bytes";
    case HttpError::kWrite:
      return "cannot write the temporary file: " + response.errorText;
    case HttpError::kInterrupted: return "interrupted";
    case HttpError::kOther:
    case HttpError::kNone: break;
  }
  return response.errorText;
}

}  // namespace

bool isWebAddress(const std::string& text) {
  return startsWithInAnyCase(text, "http://") ||
         startsWithInAnyCase(text, "https://");
}

DownloadResult downloadPage(HttpClient* client, const std::string& url,
                            const DownloadSettings& settings,
                            const Validators& previous, std::FILE* out,
                            bool (*stop)()) {
  DownloadResult result;
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(settings.timeoutSeconds));
  HttpRequest request;
  request.url = url;
  request.userAgent = settings.userAgent;
  request.ifNoneMatch = previous.etag;
  request.ifModifiedSince = previous.lastModified;
  request.maxBytes = settings.maxBytes;
  const bool conditional =
      !previous.etag.empty() || !previous.lastModified.empty();
  for (int redirects = 0;; ++redirects) {
    request.timeoutSeconds =
        std::chrono::duration<double>(deadline - Clock::now()).count();
    if (request.timeoutSeconds <= 0) {
      result.failure =
          "timed out after " + seconds(settings.timeoutSeconds) + " seconds";
      return result;
    }
    const HttpResponse response = client->get(request, out, stop);
    result.status = response.status;
    if (response.error != HttpError::kNone) {
      result.failure = phrase(response, settings);
      result.interrupted = response.error == HttpError::kInterrupted;
      return result;
    }
    if (response.status == 200) {
      result.outcome = Fetch::kPage;
      result.validators.etag = response.etag;
      result.validators.lastModified = response.lastModified;
      return result;
    }
    if (response.status == 304 && conditional) {
      result.outcome = Fetch::kNotModified;
      return result;
    }
    if (!isRedirect(response.status)) {
      result.failure = "HTTP status " + std::to_string(response.status);
      return result;
    }
    if (response.location.empty()) {
      result.failure = "HTTP status " + std::to_string(response.status) +
                       " without a usable Location";
      return result;
    }
    if (!isWebAddress(response.location)) {
      result.failure = "redirect to a refused scheme: " + response.location;
      return result;
    }
    if (redirects == kMostRedirects) {
      result.failure =
          "more than " + std::to_string(kMostRedirects) + " redirects";
      return result;
    }
    request.url = response.location;
  }
}

}  // namespace vantoki
