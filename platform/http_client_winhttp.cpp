/*
 * Makes one HTTP GET through WinHTTP. A session handle lives in session_ across calls and is
 * reopened only when the user agent changes, while the connection and request handles live only
 * for one call in Handles. get cracks the URL, connects, sets every timeout from one deadline,
 * turns off redirects, adds the conditional headers, then reads the status, ETag, Last-Modified
 * and, for a 3xx, Location. Only a 200 body is streamed to the file, in 16 KiB reads that check
 * stop, the deadline and maxBytes before each one. Failures from WinHTTP are sorted into HttpError
 * by fail.
 */
#include "platform/http_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/win32.h"
// After windows.h.
#include <shlwapi.h>
#include <winhttp.h>

namespace vantoki {

// Its handle stays open for later calls while their agent matches; the destructor closes it.
struct HttpClient::Session {
  HINTERNET internet = nullptr;  // opened with the first request's agent
  std::string agent;
};

namespace {

using Clock = std::chrono::steady_clock;

// Converts UTF-8 to UTF-16. The first call only sizes the result; empty or unconvertible text
// gives an empty string.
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

// The reverse of wide, with the same two calls.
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
  // This query has no buffer and is meant to fail with ERROR_INSUFFICIENT_BUFFER and a size in
  // bytes; any other outcome means the header is absent.
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  // The size is in bytes; one more character leaves room for the terminator.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                           &value[0], &size, WINHTTP_NO_HEADER_INDEX)) {
    return "";
  }
  // On success size counts bytes without the terminator, so this trims the string to the value.
  value.resize(size / sizeof(wchar_t));
  return narrow(value);
}

// The milliseconds left before deadline, at least 1.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - Clock::now())
                        .count();
  // Never zero or negative, whatever is left: 0.4 ms left gives 1, and 30 s gives 30000.
  if (left < 1) return 1;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

// Wine's WinHTTP reports some failures with the socket's own error codes
// (WSAETIMEDOUT, WSAECONNREFUSED).
constexpr DWORD kSocketTimedOut = 10060;
constexpr DWORD kSocketRefused = 10061;

// Sorts a WinHTTP or socket error code into HttpError; errorText carries the number in every case.
void fail(HttpResponse* response, DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      response->error = HttpError::kResolve;
      break;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      // WinHTTP does not tell a refused connection from another failure.
      response->error = HttpError::kConnect;
      break;
    // Only the socket code tells a refused connection apart.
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
  // Room for the prefix and a DWORD of at most ten digits.
  char text[64];
  wsprintfA(text, "WinHTTP error %lu", code);
  response->errorText = text;
}

// Closes the handles of one request when it ends.
struct Handles {
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  // The request is closed before the connection it was opened from.
  ~Handles() {
    if (request != nullptr) WinHttpCloseHandle(request);
    if (connection != nullptr) WinHttpCloseHandle(connection);
  }
};

}  // namespace

// The session handle is opened lazily, by the first get.
HttpClient::HttpClient() : session_(new Session) {}

HttpClient::~HttpClient() {
  if (session_->internet != nullptr) WinHttpCloseHandle(session_->internet);
  delete session_;
}

// Always true; error is left untouched.
bool HttpClient::ready(std::string*) const { return true; }

HttpResponse HttpClient::get(const HttpRequest& request, std::FILE* out,
                             bool (*stop)()) {
  HttpResponse response;
  // One deadline bounds the whole call, from opening the session to the last read.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(request.timeoutSeconds));
  // WinHttpOpen fixes the agent for the session, so a new agent means a new session. If the open
  // fails, internet stays null and the next call tries again.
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

  const std::wstring url = wide(request.url);
  // Lengths of -1 with null pointers make WinHttpCrackUrl point into url rather than copy. The
  // parts are therefore copied out below while url still lives.
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0,
                       &parts)) {
    fail(&response, GetLastError());
    return response;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  // Any scheme but https is sent as plain http.
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  Handles handles;
  // One value, the time left, is used for resolving, connecting, sending and receiving. It is set
  // on the session before connecting and again on the request.
  const int timeout = millisecondsLeft(deadline);
  WinHttpSetTimeouts(session_->internet, timeout, timeout, timeout, timeout);
  handles.connection =
      WinHttpConnect(session_->internet, host.c_str(), parts.nPort, 0);
  if (handles.connection != nullptr) {
    handles.request = WinHttpOpenRequest(
        handles.connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
  }
  // Reached when either WinHttpConnect or WinHttpOpenRequest fails; GetLastError is still the
  // failing call's.
  if (handles.request == nullptr) {
    fail(&response, GetLastError());
    return response;
  }
  WinHttpSetTimeouts(handles.request, timeout, timeout, timeout, timeout);
  // Waiting for the response has a timeout of its own.
  DWORD responseTimeout = static_cast<DWORD>(timeout);
  WinHttpSetOption(handles.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                   &responseTimeout, sizeof responseTimeout);
  // The caller decides about each redirect.
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(handles.request, WINHTTP_OPTION_DISABLE_FEATURE, &feature,
                   sizeof feature);
  std::string headers;
  if (!request.ifNoneMatch.empty()) {
    headers += "If-None-Match: " + request.ifNoneMatch + "\r\n";
  }
  if (!request.ifModifiedSince.empty()) {
    headers += "If-Modified-Since: " + request.ifModifiedSince + "\r\n";
  }
  const std::wstring wideHeaders = wide(headers);
  // The length passed is a count of UTF-16 characters.
  if (!WinHttpSendRequest(handles.request,
                          wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                              : wideHeaders.c_str(),
                          static_cast<DWORD>(wideHeaders.size()),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(handles.request, nullptr)) {
    fail(&response, GetLastError());
    return response;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  // When this query fails, status stays 0.
  WinHttpQueryHeaders(
      handles.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  response.status = static_cast<long>(status);
  response.etag = headerText(handles.request, WINHTTP_QUERY_ETAG);
  response.lastModified =
      headerText(handles.request, WINHTTP_QUERY_LAST_MODIFIED);
  if (status >= 300 && status < 400) {
    const std::string location =
        headerText(handles.request, WINHTTP_QUERY_LOCATION);
    if (!location.empty()) {
      wchar_t absolute[4096];
      DWORD length = sizeof absolute / sizeof absolute[0];
      if (UrlCombineW(url.c_str(), wide(location).c_str(), absolute, &length,
                      0) == S_OK) {
        response.location = narrow(std::wstring(absolute, length));
      }
    }
  }
  // Any other status, such as 304, returns with its headers alone.
  if (status != 200) return response;  // only a page's body is read

  std::vector<char> buffer(16384);
  for (;;) {
    // Both checks come before each read, and each read's timeout is the time left, so a stalled
    // read ends near the deadline.
    if (stop != nullptr && stop()) {
      response.error = HttpError::kInterrupted;
      return response;
    }
    if (Clock::now() >= deadline) {
      response.error = HttpError::kTimeout;
      return response;
    }
    const int left = millisecondsLeft(deadline);
    WinHttpSetOption(handles.request, WINHTTP_OPTION_RECEIVE_TIMEOUT,
                     const_cast<int*>(&left), sizeof left);
    DWORD read = 0;
    if (!WinHttpReadData(handles.request, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &read)) {
      fail(&response, GetLastError());
      return response;
    }
    // A read of 0 bytes ends the body without error.
    if (read == 0) return response;
    // bodyBytes never passes maxBytes, so the subtraction cannot wrap. With maxBytes 20000, after
    // one 16384-byte read the next read of 16384 exceeds 3616 and fails, and the bytes already
    // written stay in out. With maxBytes 0, any body fails.
    if (read > request.maxBytes - response.bodyBytes) {
      response.error = HttpError::kTooLarge;
      return response;
    }
    if (std::fwrite(buffer.data(), 1, read, out) != read) {
      response.error = HttpError::kWrite;
      response.errorText = std::strerror(errno);
      return response;
    }
    response.bodyBytes += read;
  }
}

}  // namespace vantoki
