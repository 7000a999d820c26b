// HttpClient: one HTTP or HTTPS GET at a time, through the system's HTTP
// library: libcurl on Linux (http_client_curl.cpp), WinHTTP on Windows
// (http_client_winhttp.cpp).
//
// It speaks only http and https, and always verifies TLS certificates and
// host names against the system's trust store; nothing turns that off. It
// follows no redirect itself: it reports the Location as an absolute URL,
// and its caller decides (see host/download.h). It undoes the transfer
// encoding (chunked) but asks for no content encoding and decodes none:
// the body's bytes are written as they came.
#ifndef VANTOKI_PLATFORM_HTTP_CLIENT_H_
#define VANTOKI_PLATFORM_HTTP_CLIENT_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantoki {

struct HttpRequest {
  std::string url;              // starts with http:// or https://
  std::string userAgent;        // sent as User-Agent
  std::string ifNoneMatch;      // sent as If-None-Match when not empty
  std::string ifModifiedSince;  // sent as If-Modified-Since when not empty
  double timeoutSeconds = 30;   // bounds the request, connecting included
  uint64_t maxBytes = 0;        // the most body bytes that may come
};

// How a request failed, when it did.
enum class HttpError {
  kNone,
  kResolve,      // the host name could not be resolved
  kRefused,      // the connection was refused
  kConnect,      // no connection for another reason
  kTimeout,      // the request took longer than its timeout
  kTls,          // TLS failed: a certificate or host name did not verify
  kTooLarge,     // the body passed maxBytes
  kWrite,        // the body could not be written to the file
  kInterrupted,  // the stop check answered true
  kOther,        // any other failure, said in errorText
};

struct HttpResponse {
  HttpError error = HttpError::kNone;
  std::string errorText;     // the library's or the system's words
  long status = 0;           // the HTTP status, 0 when no response came
  std::string location;      // a redirect's target, made absolute
  std::string etag;          // the ETag header, as sent
  std::string lastModified;  // the Last-Modified header, as sent
  uint64_t bodyBytes = 0;    // the body bytes written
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

  // Sends a GET for request.url. The body of a 200 response is written to
  // out as it comes, and the request fails with kTooLarge as soon as it
  // passes request.maxBytes; the body of any other status is not read.
  // stop is asked at least every second; when it answers true the request
  // ends with kInterrupted.
  HttpResponse get(const HttpRequest& request, std::FILE* out, bool (*stop)());

 private:
  struct Session;
  Session* session_;
};

}  // namespace vantoki

#endif  // VANTOKI_PLATFORM_HTTP_CLIENT_H_
