// host/web/: the web (downloads, downloads side by side, a fetched page's
// temporary file, validators).
//
// Downloading a page: a URL fetched into a file over HttpClient, following
// at most kMostRedirects redirects, across http and https only (never from
// https back to http), within one time bound and one size bound, and never
// two requests for one URL within kLeastRequestGapSeconds. The bounds, the
// file and every decision about the bytes and the server's words (which
// redirect to follow, which validators to keep, how a failure is said) are
// made here, once, whatever the HTTP backend.
#ifndef VANTOKI_HOST_WEB_DOWNLOAD_H_
#define VANTOKI_HOST_WEB_DOWNLOAD_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/system/http_client.h"
#include "host/web/validators.h"

namespace vantoki {

constexpr int kMostRedirects = 5;
constexpr double kDefaultTimeoutSeconds = 30;
constexpr uint64_t kDefaultMaxBytes = 64ull << 20;  // 64 MiB
// The least time from one request for a URL to the next, whatever the
// options say: a politeness floor.
constexpr double kLeastRequestGapSeconds = 1;

struct DownloadSettings {
  double timeoutSeconds = kDefaultTimeoutSeconds;  // the whole download
  uint64_t maxBytes = kDefaultMaxBytes;            // a larger body is abandoned
  std::string userAgent;
  std::string caFile;  // PEM certificates trusted besides the system's
};

// Keeps two requests for one URL at least kLeastRequestGapSeconds apart,
// measured from when each went out, over all the rounds and redirects of a
// run, also when downloads run side by side: one pacer serves every
// thread. A request that goes out late (a slow connection or handshake, a
// thread the machine runs late) moves the next one later with it. The
// pacer remembers only the URLs asked for within the last gap and those
// whose request is about to go out, so it stays small however long a run
// polls and wherever servers redirect it.
class RequestPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // pause waits seconds and answers false when an interrupt cut it short;
  // several threads may pause at once. now tells the time the gaps are
  // measured in: the steady clock, or a test's own that its pause moves on.
  explicit RequestPacer(bool (*pause)(double seconds),
                        Clock::time_point (*now)() = Clock::now)
      : pause_(pause), now_(now) {}

  // Waits until url may be asked for: until no other turn for it is taken
  // and not yet sent, and the last request for it went out at least the
  // gap ago; then takes the turn. Every turn taken must end with sent.
  // False, with no turn taken, when the wait was interrupted.
  bool waitTurn(const std::string& url);

  // Ends the turn taken for url: its request goes out now, or will not go
  // out at all. The next turn for url comes the gap after this call.
  void sent(const std::string& url);

 private:
  struct Turn {
    Clock::time_point sent;  // when the last request went out
    bool taken = false;      // a turn is taken and its request not yet sent
  };
  bool (*pause_)(double seconds);
  Clock::time_point (*now_)();
  std::mutex mutex_;                   // guards turns_
  std::map<std::string, Turn> turns_;  // by URL
};

enum class Fetch {
  kPage,         // a 200 response: its body is in the file
  kNotModified,  // a 304 response to a conditional request
  kFailed,       // anything else but an interrupt
  kInterrupted,  // stop answered true
};

struct DownloadResult {
  Fetch outcome = Fetch::kFailed;
  long status = 0;  // the last HTTP status, 0 when none came
  // What failed, one phrase; a server's or the library's words in it as
  // they came, cut to a bound (serverText), for the output to escape.
  std::string why;
  // For kPage: the URL that gave the page (after the redirects), and its
  // validators, the well-formed ones alone.
  std::string url;
  Validators validators;
  // For kPage: the response's Content-Type, as sent (cut to a bound).
  std::string contentType;
  // For a 429 or 503 with Retry-After: the time (UTC seconds) before which
  // the server asks not to be asked again (host/web/retry_after.h).
  std::optional<std::int64_t> restingUntil;
};

// Downloads url into out. A request is conditional when it goes to the URL
// that previous came from. stop is asked at least every second.
DownloadResult downloadPage(HttpClient* client, RequestPacer* pacer,
                            const std::string& url,
                            const DownloadSettings& settings,
                            const Validators& previous, std::FILE* out,
                            const std::function<bool()>& stop);

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_DOWNLOAD_H_
