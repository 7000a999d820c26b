#include "host/web/download.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/display_text.h"
#include "host/system/url_resolve.h"
#include "host/system/utc_clock.h"
#include "host/url_text.h"
#include "host/web/retry_after.h"

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

// The most of a Content-Type kept: its charset is near its start.
constexpr std::size_t kMostContentTypeBytes = 256;

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

Clock::duration asDuration(const DownloadSettings& settings) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings.timeoutSeconds));
}

// One turn of the pacer for one request: it ends when the request goes
// out, or else when the exchange ends.
class PacedTurn {
 public:
  PacedTurn(RequestPacer* pacer, const std::string& url)
      : pacer_(pacer), url_(url) {}
  ~PacedTurn() { end(); }
  PacedTurn(const PacedTurn&) = delete;
  PacedTurn& operator=(const PacedTurn&) = delete;

  void end() {
    if (ended_) return;
    ended_ = true;
    pacer_->sent(url_);
  }

 private:
  RequestPacer* pacer_;
  const std::string url_;
  bool ended_ = false;
};

// The body of a page, written to a file within the size bound. Whatever
// ends the exchange early is remembered, for the one phrase that says so.
class FileSink : public HttpSink {
 public:
  enum class End {
    kNone,
    kTooLarge,
    kWriteFailed,
    kInterrupted
  };

  FileSink(std::FILE* out, uint64_t maxBytes, const std::function<bool()>& stop,
           PacedTurn* turn)
      : out_(out), maxBytes_(maxBytes), stop_(stop), turn_(turn) {}

  void sending() override { turn_->end(); }

  // A page that announces more than the bound is refused before any of
  // it comes; one that announces nothing is held to the bound as it comes.
  bool begin(int64_t announced) override {
    if (announced >= 0 && static_cast<uint64_t>(announced) > maxBytes_) {
      end_ = End::kTooLarge;
      return false;
    }
    return true;
  }

  bool body(const char* bytes, std::size_t count) override {
    if (count > maxBytes_ - written_) {
      end_ = End::kTooLarge;
      return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, out_) != count) {
      writeError_ = errno != 0 ? errno : EIO;
      end_ = End::kWriteFailed;
      return false;
    }
    written_ += count;
    return true;
  }

  bool stop() override {
    if (!stop_ || !stop_()) return false;
    end_ = End::kInterrupted;
    return true;
  }

  End end() const { return end_; }
  int writeError() const { return writeError_; }

 private:
  std::FILE* out_;
  uint64_t maxBytes_;
  const std::function<bool()>& stop_;
  PacedTurn* turn_;
  uint64_t written_ = 0;
  End end_ = End::kNone;
  int writeError_ = 0;
};

// Why an exchange failed, as one phrase for a message. The library's words
// may quote the server's: they are shown as a server's text.
std::string whyExchangeFailed(const std::string& url,
                              const HttpResponse& response,
                              const FileSink& sink,
                              const DownloadSettings& settings) {
  const std::string said = serverText(redactedUrlsIn(response.why));
  switch (response.error) {
    case HttpError::kResolve: return "the host name could not be resolved";
    case HttpError::kRefused: return "cannot connect: connection refused";
    case HttpError::kConnect: return "cannot connect (" + said + ")";
    case HttpError::kTimeout:
      return "timed out after " + secondsText(settings.timeoutSeconds) +
             " seconds";
    case HttpError::kTls: return "TLS failure: " + said;
    case HttpError::kHeaderTooLong:
      return "the server's header is too long (over " +
             std::to_string(kMostHeaderBytes / 1024) + " KiB)";
    case HttpError::kBadUrl:
      if (!isAsciiHost(url)) {
        return "the international host name cannot be converted (it is "
               "read in the locale's character set, which must be UTF-8): " +
               said;
      }
      return "the URL is not valid: " + said;
    case HttpError::kStopped: break;
    case HttpError::kOther:
    case HttpError::kNone: return said;
  }
  switch (sink.end()) {
    case FileSink::End::kTooLarge:
      return "the page is larger than " + std::to_string(settings.maxBytes) +
             " bytes";
    case FileSink::End::kWriteFailed:
      return std::string("cannot write the temporary file: ") +
             std::strerror(sink.writeError());
    case FileSink::End::kInterrupted: return "interrupted";
    case FileSink::End::kNone: break;
  }
  return said;
}

// Whether text holds no control and no blank: a URL's bytes.
bool hasUrlBytes(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Why the redirect from `from` is not followed; empty when it is. Only a
// storable address (isStorableAddress: printable ASCII, at most
// kMostUrlBytes) is followed, as the state keeps and reads it back, and
// never from https to http, where anyone on the path could change the page.
// sent is the Location as it came, target the URL made of it.
std::string refusedRedirect(const std::string& from, const std::string& sent,
                            const std::string& target) {
  const std::string scheme = schemeOf(target);
  if (!scheme.empty() && scheme != "http" && scheme != "https") {
    return "redirect to a refused scheme: " + serverText(redactedUrl(target));
  }
  if (target.size() > kMostUrlBytes) {
    return "the redirect target is too long (" + std::to_string(target.size()) +
           " bytes)";
  }
  // A library may make a URL of a Location with blanks or controls in it
  // by dropping them: such a Location is refused whatever became of it.
  if (!isStorableAddress(target) || !hasUrlBytes(sent)) {
    return "the redirect target is not a valid URL: " +
           serverText(redactedUrl(sent.empty() ? target : sent));
  }
  if (schemeOf(from) == "https" && scheme == "http") {
    return "redirect from https to http refused: " +
           serverText(redactedUrl(target));
  }
  return std::string();
}

// Why the response's Content-Length cannot be trusted; empty when it can.
// Each must be a number of decimal digits alone, and all the same number:
// a library reads "+5", "4 0" or "10, 4682" as some number, and two
// different lengths as one of them, which would hand the plug-in a cut
// page as if it were whole.
std::string lengthFault(const std::vector<std::string>& lengths) {
  std::string number;  // the first, without its leading zeros
  for (const std::string& length : lengths) {
    if (length.empty() ||
        length.find_first_not_of("0123456789") != std::string::npos) {
      return "the server's Content-Length is not a number: " +
             serverText(length);
    }
    const std::size_t digits =
        std::min(length.find_first_not_of('0'), length.size() - 1);
    if (number.empty()) number = length.substr(digits);
    if (length.compare(digits, std::string::npos, number) != 0) {
      return "the server sent two different Content-Lengths";
    }
  }
  return std::string();
}

// Records in *result what a response that came whole means: a page, an
// unchanged page or a failure (false); or a redirect to follow (true, with
// its target in *url).
bool recordOutcomeOrRedirect(const HttpResponse& response, bool conditional,
                             std::string* url, DownloadResult* result) {
  if (response.status == 200) {
    result->outcome = Fetch::kPage;
    result->url = *url;
    result->validators =
        validatorsOf(*url, response.etag, response.lastModified);
    result->contentType = response.contentType.substr(0, kMostContentTypeBytes);
    return false;
  }
  if (response.status == 304 && conditional) {
    result->outcome = Fetch::kNotModified;
    return false;
  }
  const std::string status = "HTTP status " + std::to_string(response.status);
  if (!isRedirect(response.status)) {
    result->why = status;
    return false;
  }
  if (response.location.empty()) {
    result->why = status + " without a Location";
    return false;
  }
  result->why = refusedRedirect(*url, response.locationSent, response.location);
  if (!result->why.empty()) return false;
  *url = response.location;
  return true;
}

}  // namespace

bool RequestPacer::waitTurn(const std::string& url) {
  const auto gap = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(kLeastRequestGapSeconds));
  // How often a thread looks again while another's request for the URL is
  // about to go out: that takes a connection, not a gap.
  constexpr double kLookAgainSeconds = 0.02;
  for (;;) {
    double wait = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const Clock::time_point now = now_();
      for (auto it = turns_.begin(); it != turns_.end();) {
        const bool old = !it->second.taken && now - it->second.sent >= gap;
        it = old ? turns_.erase(it) : std::next(it);
      }
      Turn& turn = turns_[url];  // a new one is free, and not taken
      if (!turn.taken &&
          (turn.sent == Clock::time_point() || now - turn.sent >= gap)) {
        turn.taken = true;
        return true;
      }
      wait = turn.taken
                 ? kLookAgainSeconds
                 : std::chrono::duration<double>(turn.sent + gap - now).count();
    }
    if (!pause_(wait)) return false;
  }
}

void RequestPacer::sent(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  Turn& turn = turns_[url];
  turn.sent = now_();
  turn.taken = false;
}

DownloadResult downloadPage(HttpClient* client, RequestPacer* pacer,
                            const std::string& url,
                            const DownloadSettings& settings,
                            const Validators& previous, std::FILE* out,
                            const std::function<bool()>& stop) {
  DownloadResult result;
  HttpRequest request;
  request.url = url;
  request.userAgent = settings.userAgent;
  request.caFile = settings.caFile;
  Clock::time_point deadline;
  for (int redirects = 0;; ++redirects) {
    if (!pacer->waitTurn(request.url)) {
      result.outcome = Fetch::kInterrupted;
      return result;
    }
    PacedTurn turn(pacer, request.url);
    // The time bound starts once the first request may go.
    if (redirects == 0) deadline = Clock::now() + asDuration(settings);
    request.timeoutSeconds =
        std::chrono::duration<double>(deadline - Clock::now()).count();
    if (request.timeoutSeconds <= 0) {
      result.why = "timed out after " + secondsText(settings.timeoutSeconds) +
                   " seconds";
      return result;
    }
    const bool conditional = previous.applyTo(request.url);
    request.ifNoneMatch = conditional ? previous.etag : std::string();
    request.ifModifiedSince =
        conditional ? previous.lastModified : std::string();
    FileSink sink(out, settings.maxBytes, stop, &turn);
    const HttpResponse response = client->get(request, &sink);
    result.status = response.status;
    result.why = lengthFault(response.contentLengths);
    if (!result.why.empty() && sink.end() != FileSink::End::kInterrupted) {
      return result;
    }
    if (response.error != HttpError::kNone) {
      result.outcome = sink.end() == FileSink::End::kInterrupted
                           ? Fetch::kInterrupted
                           : Fetch::kFailed;
      result.why = whyExchangeFailed(request.url, response, sink, settings);
      return result;
    }
    if (!recordOutcomeOrRedirect(response, conditional, &request.url,
                                 &result)) {
      result.restingUntil =
          restingUntil(response.status, response.retryAfter, utcSeconds());
      return result;
    }
    if (redirects == kMostRedirects) {
      result.why = "more than " + std::to_string(kMostRedirects) + " redirects";
      return result;
    }
  }
}

}  // namespace vantoki
