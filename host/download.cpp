/*
 * Fetches one URL into an open file through an HttpClient, following redirects itself under one
 * deadline for the whole download and one byte bound for each response. downloadPage builds a
 * single HttpRequest whose conditional headers come from the previous validators. For each hop it
 * makes a fresh FileSink, which refuses oversized bodies, records write errors and asks the stop
 * callback. A response with a transport error becomes one phrase through phrase, which puts the
 * client's error first and then what the sink recorded. A whole response is passed to judge, which
 * decides between page, not modified, redirect and failure.
 */
#include "host/download.h"

#include <cerrno>
#include <chrono>
#include <cstring>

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

// Only these five statuses are followed; any other 3xx, such as 300 or a 304 to an unconditional
// request, becomes a failure in judge.
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

// %g drops trailing zeros, so a timeout of 30 reads "30 seconds" and 2.5 reads "2.5 seconds".
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The body of a page, written to a file within the size bound. Whatever
// ends the exchange early is remembered, for the one phrase that says so.
class FileSink : public HttpSink {
 public:
  // Which of the sink's own refusals ended the exchange; kNone when the sink never refused.
  enum class End {
    kNone,
    kTooLarge,
    kWriteFailed,
    kInterrupted
  };

  FileSink(std::FILE* out, uint64_t maxBytes, bool (*stop)())
      : out_(out), maxBytes_(maxBytes), stop_(stop) {}

  // A page that announces more than the bound is refused before any of
  // it comes; one that announces nothing is held to the bound as it comes.
  bool begin(int64_t announced) override {
    // A negative announcement means the length is unknown and is let through. With a bound of 100,
    // an announced 101 is refused and -1 is accepted.
    if (announced >= 0 && static_cast<uint64_t>(announced) > maxBytes_) {
      end_ = End::kTooLarge;
      return false;
    }
    return true;
  }

  bool body(const char* bytes, std::size_t count) override {
    // written_ only grows by counts that passed this test, so it never exceeds maxBytes_ and the
    // subtraction cannot wrap, where written_ + count could overflow. With a bound of 100 and 90
    // written, a chunk of 11 is refused whole, before any of it is written.
    if (count > maxBytes_ - written_) {
      end_ = End::kTooLarge;
      return false;
    }
    // errno is cleared so that a stale value is not reported; a short write that sets no errno is
    // reported as EIO.
    errno = 0;
    if (std::fwrite(bytes, 1, count, out_) != count) {
      writeError_ = errno != 0 ? errno : EIO;
      end_ = End::kWriteFailed;
      return false;
    }
    written_ += count;
    return true;
  }

  // Answers true only when a callback exists and says so, and records the interrupt so that
  // downloadPage reports kInterrupted rather than kFailed.
  bool stop() override {
    if (stop_ == nullptr || !stop_()) return false;
    end_ = End::kInterrupted;
    return true;
  }

  End end() const { return end_; }
  int writeError() const { return writeError_; }

 private:
  std::FILE* out_;
  uint64_t maxBytes_;
  bool (*stop_)();
  uint64_t written_ = 0;
  End end_ = End::kNone;
  int writeError_ = 0;
};

// The phrase for a failed exchange.
std::string phrase(const HttpResponse& response, const FileSink& sink,
                   const DownloadSettings& settings) {
  // The client's own category wins; only kStopped falls through to the sink's record of why it
  // refused.
  switch (response.error) {
    case HttpError::kResolve: return "the host name could not be resolved";
    case HttpError::kRefused: return "cannot connect: connection refused";
    case HttpError::kConnect:
      return "cannot connect (" + response.errorText + ")";
    case HttpError::kTimeout:
      return "timed out after " + seconds(settings.timeoutSeconds) + " seconds";
    case HttpError::kTls: return "TLS failure: " + response.errorText;
    case HttpError::kStopped: break;
    case HttpError::kOther:
    case HttpError::kNone: return response.errorText;
  }
  // When the sink recorded nothing either, the client's text is all there is.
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
  return response.errorText;
}

// What a response that came whole means: a page, an unchanged page, a
// redirect to follow (true, with its target in *next), or a failure.
bool judge(const HttpResponse& response, bool conditional,
           DownloadResult* result, std::string* next) {
  // A 200 keeps the validators, for a later conditional request.
  if (response.status == 200) {
    result->outcome = Fetch::kPage;
    result->validators.etag = response.etag;
    result->validators.lastModified = response.lastModified;
    return false;
  }
  // A 304 counts only when the request carried a validator; otherwise it fails like any other
  // status that is not a redirect.
  if (response.status == 304 && conditional) {
    result->outcome = Fetch::kNotModified;
    return false;
  }
  const std::string status = "HTTP status " + std::to_string(response.status);
  // The Location is taken as it comes, so a relative one such as "/next" fails isWebAddress and is
  // reported as a refused scheme.
  if (!isRedirect(response.status)) {
    result->failure = status;
  } else if (response.location.empty()) {
    result->failure = status + " without a usable Location";
  } else if (!isWebAddress(response.location)) {
    result->failure = "redirect to a refused scheme: " + response.location;
  } else {
    *next = response.location;
    return true;
  }
  return false;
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
  // The deadline is fixed once, so every redirect hop spends from the same budget.
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(settings.timeoutSeconds));
  HttpRequest request;
  request.url = url;
  request.userAgent = settings.userAgent;
  request.ifNoneMatch = previous.etag;
  request.ifModifiedSince = previous.lastModified;
  // Either validator makes the request conditional; because request is reused, the headers go with
  // every hop.
  const bool conditional =
      !previous.etag.empty() || !previous.lastModified.empty();
  for (int redirects = 0;; ++redirects) {
    // Each hop gets only what remains: with 30 seconds and a first hop of 12, the second may take
    // about 18.
    request.timeoutSeconds =
        std::chrono::duration<double>(deadline - Clock::now()).count();
    // The phrase names the configured timeout, not what remained, and outcome keeps its default
    // kFailed.
    if (request.timeoutSeconds <= 0) {
      result.failure =
          "timed out after " + seconds(settings.timeoutSeconds) + " seconds";
      return result;
    }
    // A new sink for each hop starts written_ and end_ afresh.
    FileSink sink(out, settings.maxBytes, stop);
    const HttpResponse response = client->get(request, &sink);
    result.status = response.status;
    // Interrupted only when the sink itself saw stop answer true; every other error is a failure.
    if (response.error != HttpError::kNone) {
      result.outcome = sink.end() == FileSink::End::kInterrupted
                           ? Fetch::kInterrupted
                           : Fetch::kFailed;
      result.failure = phrase(response, sink, settings);
      return result;
    }
    // judge answers true only for a redirect, after writing its target into request.url for the
    // next hop.
    if (!judge(response, conditional, &result, &request.url)) return result;
    // redirects is 0 on the first request, so with kMostRedirects at 5, five redirects are
    // followed and a sixth is refused.
    if (redirects == kMostRedirects) {
      result.failure =
          "more than " + std::to_string(kMostRedirects) + " redirects";
      return result;
    }
  }
}

}  // namespace vantoki
