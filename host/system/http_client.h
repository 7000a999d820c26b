// HttpClient: one HTTP or HTTPS GET at a time, through the system's HTTP
// library: libcurl on Linux (http_client_curl.cpp), WinHTTP on Windows
// (http_client_winhttp.cpp).
//
// The client only moves bytes. It speaks only http and https, and always
// verifies TLS certificates and host names against the system's trust
// store (and the request's extra certificates); nothing turns that off. It
// follows no redirect itself: it reports the Location, made absolute where
// it can be. It undoes the transfer encoding (chunked), asks for gzip
// (Accept-Encoding), and undoes a page's content codings or refuses the
// response (host/system/content_coding.h). It takes a response's header
// block up to kMostHeaderBytes. The body of a 200 response goes to the
// caller's HttpSink decoded, as it comes; every bound and every decision about
// the bytes (how many may come, where they go, whether to stop, which header
// values to trust and send back) is the caller's (see host/web/download.h).
//
// The downloads honour the proxy settings of the environment: libcurl's
// http_proxy, https_proxy (HTTPS_PROXY), ALL_PROXY (all_proxy) and
// NO_PROXY (no_proxy); WinHTTP's system proxy. SSLKEYLOGFILE, which would
// make libcurl write the TLS session keys to a file, is not honoured.
#ifndef VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_
#define VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantoki {

struct HttpRequest {
  std::string url;              // starts with http:// or https://
  std::string userAgent;        // sent as User-Agent
  std::string ifNoneMatch;      // sent as If-None-Match when not empty
  std::string ifModifiedSince;  // sent as If-Modified-Since when not empty
  double timeoutSeconds = 30;   // bounds the request, connecting included
  // A file of PEM certificates to trust besides the system's store; empty
  // for the system's alone.
  std::string caFile;
};

// The largest response header the client takes: the status lines and
// headers of every response of one exchange, informational (1xx) ones
// included, so that a flood of them ends too. A larger one ends the
// exchange with kHeaderTooLong.
constexpr std::size_t kMostHeaderBytes = 64 * 1024;

// The caller's side of one exchange. Any of its answers may end the
// exchange, which then ends with HttpError::kStopped.
class HttpSink {
 public:
  virtual ~HttpSink() = default;

  // Called once when the header block of a 200 response is complete,
  // before any of its body: announced is its Content-Length, or -1 when it
  // announces none or its body is encoded (the length then counts the
  // encoded bytes). Answers false to end the exchange.
  virtual bool begin(int64_t announced) = 0;

  // Called when the request goes out, its connection (and TLS handshake)
  // made: the moment that the time between two requests is measured from.
  virtual void sending() = 0;

  // The next count bytes of a 200 response's body, in order. Answers false
  // to end the exchange.
  virtual bool body(const char* bytes, std::size_t count) = 0;

  // Asked at least every second while the exchange runs. Answers true to
  // end it.
  virtual bool stop() = 0;
};

// How an exchange ended.
enum class HttpError {
  kNone,           // a response came whole (for a 200, its whole body)
  kStopped,        // the sink ended it
  kResolve,        // the host name could not be resolved
  kRefused,        // the connection was refused
  kConnect,        // no connection for another reason
  kTimeout,        // the request took longer than its timeout
  kTls,            // TLS failed: a certificate or host name did not verify
  kHeaderTooLong,  // the response's header block is over kMostHeaderBytes
  kBadUrl,         // the library cannot use the URL (said in why)
  kOther,          // any other failure, said in why
};

struct HttpResponse {
  HttpError error = HttpError::kNone;
  std::string why;  // the library's or the system's words
  long status = 0;  // the final HTTP status, 0 when no response came
  // A redirect's Location as it came (a value folded over lines unfolded,
  // each fold one space), and made absolute against the request's URL (as
  // it came when it cannot be made absolute).
  std::string locationSent;
  std::string location;
  // The ETag and Last-Modified headers of the final response's header
  // block, as sent: never an informational (1xx) response's, nor a chunked
  // body's trailer's.
  std::string etag;
  std::string lastModified;
  // The Retry-After header of the final response's header block, as sent.
  std::string retryAfter;
  // The Content-Type header of the final response's header block, as sent
  // (the page's charset may be declared in it).
  std::string contentType;
  // Every Content-Length header of the final response's header block, in
  // order, as sent.
  std::vector<std::string> contentLengths;
};

class HttpClient {
 public:
  HttpClient();
  // Closes the connections it keeps.
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Whether the client can make requests; when not, *why says why.
  bool ready(std::string* why) const;

  // Sends a GET for request.url and hands the body of a 200 response to
  // sink; the body of any other status is not read.
  HttpResponse get(const HttpRequest& request, HttpSink* sink);

 private:
  struct Session;
  Session* session_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_
