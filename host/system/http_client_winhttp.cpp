#include "host/system/http_client.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/win32.h"
// After windows.h.
#include <shlwapi.h>
#include <winhttp.h>

namespace vantoki {

struct HttpClient::Session {
  HINTERNET internet = nullptr;  // opened with the first request's agent
  std::string agent;
};

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide(const std::string& text) {
  const int count = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(count > 0 ? count : 0, L'\0');
  if (count > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        &out[0], count);
  }
  return out;
}

std::string narrow(const std::wstring& text) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                        static_cast<int>(text.size()), nullptr,
                                        0, nullptr, nullptr);
  std::string out(count > 0 ? count : 0, '\0');
  if (count > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        &out[0], count, nullptr, nullptr);
  }
  return out;
}

// A response header as text; empty when the response has none.
std::string headerText(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                           &value[0], &size, WINHTTP_NO_HEADER_INDEX)) {
    return "";
  }
  value.resize(size / sizeof(wchar_t));
  return narrow(value);
}

// The milliseconds left before deadline, at least 1.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - Clock::now())
                        .count();
  if (left < 1) return 1;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

// Wine's WinHTTP reports some failures with the socket's own error codes
// (WSAETIMEDOUT, WSAECONNREFUSED).
constexpr DWORD kSocketTimedOut = 10060;
constexpr DWORD kSocketRefused = 10061;

void fail(HttpResponse* response, DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      response->error = HttpError::kResolve;
      break;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      // WinHTTP does not tell a refused connection from another failure.
      response->error = HttpError::kConnect;
      break;
    case kSocketRefused: response->error = HttpError::kRefused; break;
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut: response->error = HttpError::kTimeout; break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      response->error = HttpError::kTls;
      break;
    default: response->error = HttpError::kOther; break;
  }
  char text[64];
  wsprintfA(text, "WinHTTP error %lu", code);
  response->errorText = text;
}

// Closes the handles of one request when it ends.
struct Handles {
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  ~Handles() {
    if (request != nullptr) WinHttpCloseHandle(request);
    if (connection != nullptr) WinHttpCloseHandle(connection);
  }
};

// The parts of a URL that a request needs.
struct Target {
  std::wstring url;
  std::wstring host;
  std::wstring path;  // with the query
  INTERNET_PORT port = 0;
  bool secure = false;
};

bool crack(const std::string& url, Target* target) {
  target->url = wide(url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(target->url.c_str(),
                       static_cast<DWORD>(target->url.size()), 0, &parts)) {
    return false;
  }
  target->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target->path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target->path.empty()) target->path = L"/";
  target->port = parts.nPort;
  target->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// Opens the connection and the request, with every timeout at timeout
// milliseconds and redirects left to the caller. False when either fails
// (GetLastError says why).
bool openRequest(HINTERNET internet, const Target& target, int timeout,
                 Handles* handles) {
  WinHttpSetTimeouts(internet, timeout, timeout, timeout, timeout);
  handles->connection =
      WinHttpConnect(internet, target.host.c_str(), target.port, 0);
  if (handles->connection == nullptr) return false;
  handles->request = WinHttpOpenRequest(
      handles->connection, L"GET", target.path.c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      target.secure ? WINHTTP_FLAG_SECURE : 0);
  if (handles->request == nullptr) return false;
  WinHttpSetTimeouts(handles->request, timeout, timeout, timeout, timeout);
  // Waiting for the response has a timeout of its own.
  DWORD responseTimeout = static_cast<DWORD>(timeout);
  WinHttpSetOption(handles->request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                   &responseTimeout, sizeof responseTimeout);
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(handles->request, WINHTTP_OPTION_DISABLE_FEATURE, &feature,
                   sizeof feature);
  return true;
}

// Sends the request with its conditional headers and waits for the
// response's header block. False when that fails (GetLastError says why).
bool send(HINTERNET request, const HttpRequest& what) {
  std::string headers;
  if (!what.ifNoneMatch.empty()) {
    headers += "If-None-Match: " + what.ifNoneMatch + "\r\n";
  }
  if (!what.ifModifiedSince.empty()) {
    headers += "If-Modified-Since: " + what.ifModifiedSince + "\r\n";
  }
  const std::wstring wideHeaders = wide(headers);
  return WinHttpSendRequest(request,
                            wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                                : wideHeaders.c_str(),
                            static_cast<DWORD>(wideHeaders.size()),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
         WinHttpReceiveResponse(request, nullptr);
}

// The status, validators and redirect target of the response received.
void readHeaders(HINTERNET request, const Target& target,
                 HttpResponse* response) {
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(
      request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  response->status = static_cast<long>(status);
  response->etag = headerText(request, WINHTTP_QUERY_ETAG);
  response->lastModified = headerText(request, WINHTTP_QUERY_LAST_MODIFIED);
  if (status < 300 || status >= 400) return;
  const std::string location = headerText(request, WINHTTP_QUERY_LOCATION);
  if (location.empty()) return;
  wchar_t absolute[4096];
  DWORD length = sizeof absolute / sizeof absolute[0];
  if (UrlCombineW(target.url.c_str(), wide(location).c_str(), absolute, &length,
                  0) == S_OK) {
    response->location = narrow(std::wstring(absolute, length));
  }
}

// The Content-Length that the response announces, or -1.
int64_t announcedLength(HINTERNET request) {
  const std::string text = headerText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) return -1;
  int64_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || length > (INT64_MAX - 9) / 10) return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

// Hands the body to sink until it ends, the sink ends the exchange, or the
// deadline passes.
void readBody(HINTERNET request, Clock::time_point deadline, HttpSink* sink,
              HttpResponse* response) {
  if (!sink->begin(announcedLength(request))) {
    response->error = HttpError::kStopped;
    return;
  }
  std::vector<char> buffer(16384);
  for (;;) {
    if (sink->stop()) {
      response->error = HttpError::kStopped;
      return;
    }
    if (Clock::now() >= deadline) {
      response->error = HttpError::kTimeout;
      return;
    }
    const int left = millisecondsLeft(deadline);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT,
                     const_cast<int*>(&left), sizeof left);
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &read)) {
      fail(response, GetLastError());
      return;
    }
    if (read == 0) return;
    if (!sink->body(buffer.data(), read)) {
      response->error = HttpError::kStopped;
      return;
    }
  }
}

}  // namespace

HttpClient::HttpClient() : session_(new Session) {}

HttpClient::~HttpClient() {
  if (session_->internet != nullptr) WinHttpCloseHandle(session_->internet);
  delete session_;
}

bool HttpClient::ready(std::string*) const { return true; }

HttpResponse HttpClient::get(const HttpRequest& request, HttpSink* sink) {
  HttpResponse response;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(request.timeoutSeconds));
  if (session_->internet == nullptr || session_->agent != request.userAgent) {
    if (session_->internet != nullptr) WinHttpCloseHandle(session_->internet);
    session_->agent = request.userAgent;
    session_->internet = WinHttpOpen(
        wide(request.userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session_->internet == nullptr) {
      fail(&response, GetLastError());
      return response;
    }
  }
  Target target;
  Handles handles;
  if (!crack(request.url, &target) ||
      !openRequest(session_->internet, target, millisecondsLeft(deadline),
                   &handles) ||
      !send(handles.request, request)) {
    fail(&response, GetLastError());
    return response;
  }
  readHeaders(handles.request, target, &response);
  // Only a page's body is read.
  if (response.status == 200) {
    readBody(handles.request, deadline, sink, &response);
  }
  return response;
}

}  // namespace vantoki
