#include "host/system/http_client.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/system/content_coding.h"
#include "host/system/url_resolve.h"

namespace vantoki {

struct HttpClient::Session {
  CURL* curl = nullptr;  // kept between requests: it keeps connections
  std::string why;       // why there is no client, when there is none
};

namespace {

// What one transfer learns as it goes.
struct Transfer {
  HttpSink* sink = nullptr;
  CURL* curl = nullptr;
  HttpResponse* response = nullptr;
  bool begun = false;    // the sink has been told of a 200 response
  bool notRead = false;  // the status is not 200: the body is not read
  bool stopped = false;  // the sink ended the exchange
  // The header block of the final response is complete: what comes to the
  // header callback after it is a chunked body's trailer.
  bool headersDone = false;
  // Of every response's header block so far, informational ones included.
  std::size_t headerBytes = 0;
  bool headerTooLong = false;  // the blocks passed kMostHeaderBytes
  // The value that a continuation line (obs-fold) goes on with: the
  // Location's or the last Content-Encoding's, when the last header line
  // was one of them; else null.
  std::string* folded = nullptr;
  // The values of the final response's Content-Encoding headers, in order.
  std::vector<std::string> contentEncodings;
  // Why a 200 response's content codings are refused; empty when they are
  // not.
  std::string codingRefusal;
  // Undoes a 200 response's codings for the sink, once its header block is
  // complete.
  std::unique_ptr<ContentDecoder> decoder;
};

long statusOf(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// line[begin, size) without the blanks around it and the line end.
std::string trimmed(const char* line, size_t begin, size_t size) {
  size_t end = size;
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' ||
                         line[end - 1] == ' ' || line[end - 1] == '\t')) {
    --end;
  }
  return std::string(line + begin, end - begin);
}

// Whether line starts with the header name, in any case, and a colon; the
// value, without blanks and the line end, goes to *value.
bool header(const char* line, size_t size, const char* name,
            std::string* value) {
  const size_t length = std::strlen(name);
  if (size <= length || line[length] != ':' ||
      strncasecmp(line, name, length) != 0) {
    return false;
  }
  *value = trimmed(line, length + 1, size);
  return true;
}

// A continuation line (obs-fold: it starts with a blank) of a header goes
// on with its value, after one space, as HTTP unfolds it.
void unfold(const char* line, size_t size, std::string* value) {
  const std::string more = trimmed(line, 0, size);
  if (more.empty()) return;
  if (!value->empty()) *value += ' ';
  *value += more;
}

bool isBlankLine(const char* line, size_t size) {
  return (size == 2 && line[0] == '\r' && line[1] == '\n') ||
         (size == 1 && line[0] == '\n');
}

// Whether line is a status line; its status (the three digits after the
// first space, else 0) goes to *status.
bool statusLine(const char* line, size_t size, long* status) {
  if (size < 12 || std::strncmp(line, "HTTP/", 5) != 0) return false;
  const char* space = static_cast<const char*>(std::memchr(line, ' ', size));
  *status = 0;
  if (space == nullptr || space + 4 > line + size) return true;
  long digits = 0;
  for (int i = 1; i <= 3; ++i) {
    if (space[i] < '0' || space[i] > '9') return true;
    digits = digits * 10 + (space[i] - '0');
  }
  *status = digits;
  return true;
}

// Takes the content codings of a 200 response whose header block is
// complete, and tells the sink of it, so that either may refuse the body
// before any of it comes. False when one does.
bool begin(Transfer* transfer) {
  const ContentCodings codings = readContentCodings(transfer->contentEncodings);
  if (!codings.refusal.empty()) {
    transfer->codingRefusal = codings.refusal;
    return false;
  }
  transfer->decoder.reset(new ContentDecoder(codings.codings, transfer->sink));
  transfer->begun = true;
  curl_off_t announced = -1;
  // The Content-Length of an encoded body counts the encoded bytes.
  if (codings.codings.empty()) {
    curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                      &announced);
  }
  if (transfer->sink->begin(announced)) return true;
  transfer->stopped = true;
  return false;
}

// Each header line of each response, in order: informational (1xx)
// responses' blocks, the final response's, and then a chunked body's
// trailer. Only the final block's validators are kept.
size_t onHeader(char* line, size_t size, size_t count, void* data) {
  Transfer* transfer = static_cast<Transfer*>(data);
  HttpResponse* response = transfer->response;
  const size_t bytes = size * count;
  if (transfer->headersDone) return bytes;  // a trailer
  long status = 0;
  if (statusLine(line, bytes, &status)) {
    // A new response's block: what an earlier (1xx) one said is void.
    response->etag.clear();
    response->lastModified.clear();
    response->locationSent.clear();
    response->contentLengths.clear();
    response->retryAfter.clear();
    response->contentType.clear();
    transfer->contentEncodings.clear();
    transfer->folded = nullptr;
  }
  // A flood of informational responses counts against the bound too.
  transfer->headerBytes += bytes;
  if (transfer->headerBytes > kMostHeaderBytes) {
    transfer->headerTooLong = true;
    return 0;
  }
  if (bytes > 0 && (line[0] == ' ' || line[0] == '\t')) {
    if (transfer->folded != nullptr) unfold(line, bytes, transfer->folded);
    return bytes;
  }
  header(line, bytes, "ETag", &response->etag);
  header(line, bytes, "Last-Modified", &response->lastModified);
  transfer->folded = nullptr;
  if (header(line, bytes, "Location", &response->locationSent)) {
    transfer->folded = &response->locationSent;
  }
  header(line, bytes, "Retry-After", &response->retryAfter);
  header(line, bytes, "Content-Type", &response->contentType);
  std::string coding;
  if (header(line, bytes, "Content-Encoding", &coding)) {
    transfer->contentEncodings.push_back(coding);
    transfer->folded = &transfer->contentEncodings.back();
  }
  std::string length;
  if (header(line, bytes, "Content-Length", &length)) {
    response->contentLengths.push_back(length);
  }
  if (!isBlankLine(line, bytes)) return bytes;
  const long current = statusOf(transfer->curl);
  if (current >= 100 && current < 200) return bytes;  // another block comes
  transfer->headersDone = true;
  if (current == 200 && !begin(transfer)) return 0;
  return bytes;
}

size_t onBody(char* bytes, size_t size, size_t count, void* data) {
  Transfer* transfer = static_cast<Transfer*>(data);
  const size_t length = size * count;
  if (statusOf(transfer->curl) != 200) {
    transfer->notRead = true;
    return 0;  // ends the transfer: only a page's body is wanted
  }
  // Every 200 response's header block ends before its body (begin).
  if (transfer->decoder == nullptr) return 0;
  return transfer->decoder->write(bytes, length) ? length : 0;
}

int onSending(void* data, char*, char*, int, int) {
  static_cast<Transfer*>(data)->sink->sending();
  return CURL_PREREQFUNC_OK;
}

int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer* transfer = static_cast<Transfer*>(data);
  if (transfer->sink->stop()) {
    transfer->stopped = true;
    return 1;
  }
  return 0;
}

bool isTls(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED: return true;
    default: return false;
  }
}

// The error of a transfer that did not end well.
HttpError errorOf(CURLcode code, const Transfer& transfer, CURL* curl) {
  if (transfer.stopped ||
      (transfer.decoder != nullptr &&
       transfer.decoder->fault() == ContentDecoder::Fault::kStopped)) {
    return HttpError::kStopped;
  }
  // libcurl ends a header line longer than its own bound (100 KiB) as
  // "out of memory"; the host's bound on the whole block is lower.
  if (transfer.headerTooLong ||
      (code == CURLE_OUT_OF_MEMORY && !transfer.headersDone)) {
    return HttpError::kHeaderTooLong;
  }
  switch (code) {
    case CURLE_URL_MALFORMAT: return HttpError::kBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST: return HttpError::kResolve;
    case CURLE_COULDNT_CONNECT: {
      long osError = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
      return osError == ECONNREFUSED ? HttpError::kRefused
                                     : HttpError::kConnect;
    }
    case CURLE_OPERATION_TIMEDOUT: return HttpError::kTimeout;
    default: return isTls(code) ? HttpError::kTls : HttpError::kOther;
  }
}

// Why a page's body is not the page: its content codings refused, or their
// data damaged or cut short; empty when nothing of that went wrong.
std::string decodingFault(CURLcode code, const Transfer& transfer) {
  if (!transfer.codingRefusal.empty()) return transfer.codingRefusal;
  if (transfer.decoder == nullptr) return std::string();
  const ContentDecoder::Fault fault = transfer.decoder->fault();
  if (code == CURLE_OK || fault == ContentDecoder::Fault::kDamaged ||
      fault == ContentDecoder::Fault::kNoMemory) {
    return transfer.decoder->failure();
  }
  return std::string();
}

// The request's own headers; null when it has none. The caller frees them.
curl_slist* requestHeaders(const HttpRequest& request) {
  curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: gzip");
  if (!request.ifNoneMatch.empty()) {
    headers = curl_slist_append(
        headers, ("If-None-Match: " + request.ifNoneMatch).c_str());
  }
  if (!request.ifModifiedSince.empty()) {
    headers = curl_slist_append(
        headers, ("If-Modified-Since: " + request.ifModifiedSince).c_str());
  }
  return headers;
}

// Whether the file of extra certificates (none: empty) may be handed to
// the library, which opens it for each request on a download's thread:
// not a FIFO or a device, whose open or read could wait without end where
// no interrupt reaches, and which could be read once only. A file that is
// not there the library reports itself.
bool readableAsFile(const std::string& path) {
  struct stat status;
  return path.empty() || stat(path.c_str(), &status) != 0 ||
         S_ISREG(status.st_mode);
}

// Sets every option of one request on a handle that was just reset.
void setOptions(CURL* curl, const HttpRequest& request, curl_slist* headers,
                Transfer* transfer, char* message) {
  const long milliseconds =
      request.timeoutSeconds < 1e-3
          ? 1
          : static_cast<long>(request.timeoutSeconds * 1000.0);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A body's content codings are undone here (ContentDecoder), not by
  // libcurl, whose decoder takes a stream cut short for a whole one, and
  // passes a coding it does not know through as it came.
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request.caFile.empty()) {
    // Besides the system's certificate folder (libcurl's CA path), which
    // stays as it is.
    curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onSending);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
}

}  // namespace

HttpClient::HttpClient() : session_(new Session) {
  // libcurl writes the TLS session keys to the file that SSLKEYLOGFILE
  // names, read once as it starts: anyone who reads that file can read the
  // host's HTTPS traffic. A headline reader has no use for that.
  unsetenv("SSLKEYLOGFILE");
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    session_->why = "the HTTP library could not be started";
    return;
  }
  session_->curl = curl_easy_init();
  if (session_->curl == nullptr) {
    session_->why = "the HTTP library could not make a client";
  }
}

HttpClient::~HttpClient() {
  if (session_->curl != nullptr) curl_easy_cleanup(session_->curl);
  curl_global_cleanup();
  delete session_;
}

bool HttpClient::ready(std::string* why) const {
  if (session_->curl != nullptr) return true;
  *why = session_->why;
  return false;
}

HttpResponse HttpClient::get(const HttpRequest& request, HttpSink* sink) {
  HttpResponse response;
  CURL* curl = session_->curl;
  if (curl == nullptr) {
    response.error = HttpError::kOther;
    response.why = session_->why;
    return response;
  }
  if (!readableAsFile(request.caFile)) {
    response.error = HttpError::kTls;
    response.why = "the file of extra certificates is not a regular file";
    return response;
  }
  // A reset keeps the connections and the name cache, and drops every
  // option of the last request.
  curl_easy_reset(curl);
  Transfer transfer;
  transfer.sink = sink;
  transfer.curl = curl;
  transfer.response = &response;
  char message[CURL_ERROR_SIZE] = "";
  curl_slist* headers = requestHeaders(request);
  setOptions(curl, request, headers, &transfer, message);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  response.status = statusOf(curl);
  if (response.status >= 300 && response.status < 400) {
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location != nullptr) response.location = location;
    // libcurl reads a folded Location's first line alone: the unfolded
    // value is made absolute here.
    if (response.location.empty() && !response.locationSent.empty()) {
      response.location = resolveUrl(request.url, response.locationSent)
                              .value_or(response.locationSent);
    }
  }
  const std::string decoding = decodingFault(code, transfer);
  if (!decoding.empty()) {
    response.error = HttpError::kOther;
    response.why = decoding;
    return response;
  }
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.notRead)) {
    return response;
  }
  response.error = errorOf(code, transfer, curl);
  response.why = message[0] != '\0' ? message : curl_easy_strerror(code);
  return response;
}

}  // namespace vantoki
