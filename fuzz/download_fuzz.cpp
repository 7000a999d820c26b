// Fuzzes the download's decisions (downloadPage) over a fake HttpClient
// whose answers the input writes: for each request, one record of four
// lines,
//   control bytes: [0] how the exchange ends (below 0x80: whole; else an
//                  error), [1] the status (an index into kStatuses), [2]
//                  bit 0: the sink is asked to stop (the caller's stop
//                  answers true), bit 1: the body is larger than the size
//                  bound, bit 2: the body's length is announced
//   the Location as sent (made absolute against the request, as the real
//   client does, where it can be)
//   the library's error text
//   the ETag
// and a first line that gives the URL asked for and the previous
// validators' URL. Whatever the server answers:
//   - at most kMostRedirects + 1 requests, each for a web address, each
//     after the first for the Location that the one before answered, of
//     URL bytes (no blank, no control), never from https to http;
//   - each request's time bound within the download's, and a conditional
//     request only for the previous validators' URL;
//   - a page only from a 200 response, with the URL that gave it and only
//     well-formed validators; not-modified only from a 304 to a
//     conditional request; a failure always said;
//   - the failure bounded: the words of a server or the library in it cut
//     to their bound.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/display_text.h"
#include "host/system/http_client.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"
#include "host/web/download.h"

namespace vantoki {

namespace {

void check(bool condition, const char* what) {
  fuzz::check(condition, "download fuzzer", what);
}

constexpr long kStatuses[] = {200, 301, 302, 303, 307, 308, 304, 404,
                              500, 0,   100, 300, 305, 999, 206, 201};
constexpr double kTimeout = 30;
constexpr uint64_t kMaxBytes = 16;

// The input, read a line at a time.
struct Script {
  std::string input;
  std::size_t at = 0;
  bool more() const { return at < input.size(); }
  std::string line() {
    if (at >= input.size()) return std::string();
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string text = input.substr(at, end - at);
    at = end + 1;
    return text;
  }
};

// What the requests so far were, for the checks of the next.
struct Seen {
  int requests = 0;
  std::string lastUrl;
  std::string lastLocation;  // the location answered to the last request
  Validators previous;
};

Script* current = nullptr;
Seen* history = nullptr;

void checkRequest(const HttpRequest& request) {
  ++history->requests;
  check(history->requests <= kMostRedirects + 1,
        "more requests than redirects");
  check(isWebAddress(request.url), "a request for no web address");
  if (history->requests > 1) {
    for (char c : request.url) {
      check(static_cast<unsigned char>(c) > 0x20 && c != 0x7F,
            "a redirect to a URL with a blank or control followed");
    }
    check(request.url == history->lastLocation,
          "a request for another URL than the Location");
    check(!(schemeOf(history->lastUrl) == "https" &&
            schemeOf(request.url) == "http"),
          "a redirect from https to http followed");
  }
  check(request.timeoutSeconds > 0 && request.timeoutSeconds <= kTimeout,
        "a request's time bound outside the download's");
  const bool conditional =
      !request.ifNoneMatch.empty() || !request.ifModifiedSince.empty();
  check(!conditional || request.url == history->previous.url,
        "validators sent to another URL than theirs");
  history->lastUrl = request.url;
}

}  // namespace

struct HttpClient::Session {};

HttpClient::HttpClient() : session_(new Session) {}
HttpClient::~HttpClient() { delete session_; }
bool HttpClient::ready(std::string*) const { return true; }

HttpResponse HttpClient::get(const HttpRequest& request, HttpSink* sink) {
  checkRequest(request);
  HttpResponse response;
  if (!current->more()) {
    response.error = HttpError::kConnect;
    response.why = "the script has ended";
    return response;
  }
  const std::string control = current->line() + std::string(3, '\0');
  response.locationSent = current->line();
  response.why = current->line();
  response.etag = current->line();
  const unsigned char how = static_cast<unsigned char>(control[0]);
  response.status = kStatuses[static_cast<unsigned char>(control[1]) % 16];
  const std::optional<std::string> absolute =
      resolveUrl(request.url, response.locationSent);
  response.location = absolute ? *absolute : response.locationSent;
  history->lastLocation = response.location;
  if (how >= 0x80) {
    // An error of the library or the system (kStopped comes from the sink
    // alone), always with words, as both clients give it.
    response.error = static_cast<HttpError>(2 + how % 8);
    if (response.why.empty()) response.why = "no words";
    response.status = 0;
    return response;
  }
  if ((control[2] & 1) != 0 && sink->stop()) {
    response.error = HttpError::kStopped;
    return response;
  }
  if (response.status == 200) {
    const std::string body((control[2] & 2) != 0 ? kMaxBytes + 1 : 4, 'x');
    const bool announce = (control[2] & 4) != 0;
    if (!sink->begin(announce ? static_cast<int64_t>(body.size()) : -1) ||
        !sink->body(body.data(), body.size())) {
      response.error = HttpError::kStopped;
    }
  }
  return response;
}

namespace {

// The pacer's time: a clock of the harness's own that a pause moves on at
// once, so that a redirect back to a URL just asked for costs no second.
RequestPacer::Clock::time_point pacerTime{std::chrono::hours(1)};

RequestPacer::Clock::time_point pacerNow() { return pacerTime; }

bool noPause(double seconds) {
  pacerTime += std::chrono::duration_cast<RequestPacer::Clock::duration>(
      std::chrono::duration<double>(seconds));
  return true;
}

void fuzzOne(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "wb");
  Script script{std::string(reinterpret_cast<const char*>(data), size)};
  Seen seen;
  current = &script;
  history = &seen;
  // The first line: the URL, a blank, and the previous validators' URL.
  const std::string first = script.line();
  const std::size_t blank = first.find(' ');
  const std::string url = first.substr(0, blank);
  if (!isWebAddress(url)) return;  // the caller's check
  seen.previous.url =
      blank == std::string::npos ? url : first.substr(blank + 1);
  seen.previous.etag = "\"1\"";
  seen.previous.lastModified = "Tue, 15 Dec 2026 03:44:40 GMT";

  HttpClient client;
  RequestPacer pacer(noPause, pacerNow);
  DownloadSettings settings;
  settings.timeoutSeconds = kTimeout;
  settings.maxBytes = kMaxBytes;
  const DownloadResult result = downloadPage(
      &client, &pacer, url, settings, seen.previous, sink, [] { return true; });

  check(seen.requests >= 1, "no request");
  switch (result.outcome) {
    case Fetch::kPage:
      check(result.status == 200, "a page from another status than 200");
      check(result.url == seen.lastUrl, "a page's URL is not the last asked");
      check(result.validators.url == result.url, "validators of another URL");
      check(result.validators.etag.empty() ||
                isWellFormedEtag(result.validators.etag),
            "an ETag kept that is not well formed");
      break;
    case Fetch::kNotModified:
      check(result.status == 304 && seen.lastUrl == seen.previous.url,
            "not modified without a 304 to a conditional request");
      break;
    case Fetch::kFailed:
      check(!result.why.empty(), "a failure that says nothing");
      break;
    case Fetch::kInterrupted: break;
  }
  // The server's and the library's words in it are cut to their bound;
  // each output escapes them at its edge.
  check(result.why.size() <= 2 * kMostServerTextShown + 300,
        "an unbounded failure");
  current = nullptr;
  history = nullptr;
}

}  // namespace
}  // namespace vantoki

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantoki::fuzzOne(data, size);
  return 0;
}
