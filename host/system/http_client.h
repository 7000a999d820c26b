// HttpClient: one HTTP or HTTPS GET at a time, through the system's HTTP
// library: libcurl on Linux (http_client_curl.cpp), WinHTTP on Windows
// (http_client_winhttp.cpp).
//
// The client only moves bytes. It speaks only http and https, and always
// verifies TLS certificates and host names against the system's trust
// store; nothing turns that off. It follows no redirect itself: it reports
// the Location as an absolute URL. It undoes the transfer encoding
// (chunked) but asks for no content encoding and decodes none. The body of
// a 200 response goes to the caller's HttpSink as it comes, unchanged;
// every bound and every decision about the bytes (how many may come, where
// they go, whether to stop) is the sink's, and so the caller's (see
// host/download.h).
#ifndef VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_
#define VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantoki {

struct HttpRequest {
  std::string url;              // starts with http:// or https://
  std::string userAgent;        // sent as User-Agent
  std::string ifNoneMatch;      // sent as If-None-Match when not empty
  std::string ifModifiedSince;  // sent as If-Modified-Since when not empty
  double timeoutSeconds = 30;   // bounds the request, connecting included
};

// The caller's side of one exchange. Any of its answers may end the
// exchange, which then ends with HttpError::kStopped.
class HttpSink {
 public:
  virtual ~HttpSink() = default;

  // Called once when the header block of a 200 response is complete,
  // before any of its body: announced is its Content-Length, or -1 when it
  // announces none. Answers false to end the exchange.
  virtual bool begin(int64_t announced) = 0;

  // The next count bytes of a 200 response's body, in order. Answers false
  // to end the exchange.
  virtual bool body(const char* bytes, std::size_t count) = 0;

  // Asked at least every second while the exchange runs. Answers true to
  // end it.
  virtual bool stop() = 0;
};

// How an exchange ended.
enum class HttpError {
  kNone,     // a response came whole (for a 200, its whole body)
  kStopped,  // the sink ended it
  kResolve,  // the host name could not be resolved
  kRefused,  // the connection was refused
  kConnect,  // no connection for another reason
  kTimeout,  // the request took longer than its timeout
  kTls,      // TLS failed: a certificate or host name did not verify
  kOther,    // any other failure, said in errorText
};

struct HttpResponse {
  HttpError error = HttpError::kNone;
  std::string errorText;     // the library's or the system's words
  long status = 0;           // the HTTP status, 0 when no response came
  std::string location;      // a redirect's target, made absolute
  std::string etag;          // the ETag header, as sent
  std::string lastModified;  // the Last-Modified header, as sent
};

class HttpClient {
 public:
  HttpClient();
  // Closes the connections it keeps.
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Whether the client can make requests; when not, *error says why.
  bool ready(std::string* error) const;

  // Sends a GET for request.url and hands the body of a 200 response to
  // sink; the body of any other status is not read.
  HttpResponse get(const HttpRequest& request, HttpSink* sink);

 private:
  struct Session;
  Session* session_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_HTTP_CLIENT_H_
