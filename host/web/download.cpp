#include "host/web/download.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/display_text.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

using Clock = std::chrono::steady_clock;

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

Clock::duration asDuration(const DownloadSettings& settings) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings.timeoutSeconds));
}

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

  FileSink(std::FILE* out, uint64_t maxBytes, const std::function<bool()>& stop)
      : out_(out), maxBytes_(maxBytes), stop_(stop) {}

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
  uint64_t written_ = 0;
  End end_ = End::kNone;
  int writeError_ = 0;
};

// The phrase for a failed exchange. The library's words may quote the
// server's: they are shown as a server's text.
std::string phrase(const std::string& url, const HttpResponse& response,
                   const FileSink& sink, const DownloadSettings& settings) {
  const std::string said = serverText(response.why);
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

// What a response that came whole means: a page, an unchanged page, a
// redirect to follow (true, with its target in *url), or a failure.
bool judge(const HttpResponse& response, bool conditional, std::string* url,
           DownloadResult* result) {
  if (response.status == 200) {
    result->outcome = Fetch::kPage;
    result->url = *url;
    result->validators =
        validatorsOf(*url, response.etag, response.lastModified);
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
  Clock::time_point turn;
  {
    // The turn is taken under the lock, before the wait: a thread that
    // asks for the same URL meanwhile gets the turn a gap after it.
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (auto it = asked_.begin(); it != asked_.end();) {
      it = now - it->second >= gap ? asked_.erase(it) : std::next(it);
    }
    const auto last = asked_.find(url);
    turn = last != asked_.end() ? std::max(now, last->second + gap) : now;
    asked_[url] = turn;
  }
  const double wait =
      std::chrono::duration<double>(turn - Clock::now()).count();
  return wait <= 0 || pause_(wait);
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
    FileSink sink(out, settings.maxBytes, stop);
    const HttpResponse response = client->get(request, &sink);
    result.status = response.status;
    if (response.error != HttpError::kNone) {
      result.outcome = sink.end() == FileSink::End::kInterrupted
                           ? Fetch::kInterrupted
                           : Fetch::kFailed;
      result.why = phrase(request.url, response, sink, settings);
      return result;
    }
    if (!judge(response, conditional, &request.url, &result)) return result;
    if (redirects == kMostRedirects) {
      result.why = "more than " + std::to_string(kMostRedirects) + " redirects";
      return result;
    }
  }
}

}  // namespace vantoki
