#include "host/system/http_client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/system/content_coding.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"
// After windows.h.
#include <shlwapi.h>
#include <wincrypt.h>
#include <winhttp.h>

namespace vantoki {

namespace {

// What the client keeps between requests.
struct SessionState {
  HINTERNET internet = nullptr;  // opened with the first request's agent
  std::string agent;
  std::string caFile;               // the file that extraRoots was read from
  HCERTSTORE extraRoots = nullptr;  // its certificates, in memory
};

}  // namespace

struct HttpClient::Session : SessionState {};

namespace {

using Clock = std::chrono::steady_clock;

// The response's header of that kind as text (its *index'th when index is
// not null, which then moves to the next one); false when the response
// has no such header.
bool queryHeader(HINTERNET request, DWORD which, DWORD* index,
                 std::string* text) {
  DWORD size = 0;
  DWORD at = index != nullptr ? *index : 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, &at);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  at = index != nullptr ? *index : 0;
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                           &value[0], &size, &at)) {
    return false;
  }
  if (index != nullptr) *index = at;
  value.resize(size / sizeof(wchar_t));
  *text = utf8Text(value);
  return true;
}

// A response header as text; empty when the response has none.
std::string headerText(HINTERNET request, DWORD which) {
  std::string text;
  queryHeader(request, which, nullptr, &text);
  return text;
}

// Every header of that kind, in order, at most most of them.
std::vector<std::string> headerTexts(HINTERNET request, DWORD which,
                                     std::size_t most) {
  std::vector<std::string> texts;
  std::string text;
  for (DWORD index = 0;
       texts.size() < most && queryHeader(request, which, &index, &text);) {
    texts.push_back(text);
  }
  return texts;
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
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
      response->error = HttpError::kHeaderTooLong;
      break;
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
  response->why = text;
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

// host in ASCII: an international name in its IDNA form ("xn--..."). False
// when it has none.
bool asciiHost(std::wstring* host) {
  bool ascii = true;
  for (wchar_t c : *host) ascii = ascii && c < 0x80;
  if (ascii) return true;
  wchar_t converted[256];
  const int count = IdnToAscii(0, host->c_str(), static_cast<int>(host->size()),
                               converted, 256);
  if (count <= 0) return false;
  host->assign(converted, count);
  return true;
}

bool crack(const std::string& url, Target* target) {
  target->url = wideText(url);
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
  if (!asciiHost(&target->host)) return false;
  target->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target->path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target->path.empty()) target->path = L"/";
  target->port = parts.nPort;
  target->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// Opens the connection and the request, with every timeout at timeout
// milliseconds, redirects left to the caller, and the header block bounded.
// With extraRoots, WinHTTP lets an unknown root pass (it still checks the
// host name, the dates and the usage), and verifyExtraRoot decides. False
// when either fails (GetLastError says why).
bool openRequest(HINTERNET internet, const Target& target, int timeout,
                 bool extraRoots, Handles* handles) {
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
  DWORD most = static_cast<DWORD>(kMostHeaderBytes);
  WinHttpSetOption(handles->request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE,
                   &most, sizeof most);
  if (extraRoots) {
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(handles->request, WINHTTP_OPTION_SECURITY_FLAGS, &flags,
                     sizeof flags);
  }
  return true;
}

// Sends the request with its conditional headers and waits for the
// response's header block. It asks for gzip: WinHTTP, which is not asked
// to decode, hands over the body as it comes, for ContentDecoder. False
// when that fails (GetLastError says why).
bool send(HINTERNET request, const HttpRequest& what) {
  std::string headers = "Accept-Encoding: gzip\r\n";
  if (!what.ifNoneMatch.empty()) {
    headers += "If-None-Match: " + what.ifNoneMatch + "\r\n";
  }
  if (!what.ifModifiedSince.empty()) {
    headers += "If-Modified-Since: " + what.ifModifiedSince + "\r\n";
  }
  const std::wstring wideHeaders = wideText(headers);
  return WinHttpSendRequest(request,
                            wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                                : wideHeaders.c_str(),
                            static_cast<DWORD>(wideHeaders.size()),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) != 0;
}

DWORD statusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(
      request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  return status;
}

// Waits for the final response's header block, past informational (1xx)
// ones, which a server may send several of. False when that fails, with
// *response's error.
bool receive(HINTERNET request, HttpResponse* response) {
  for (int informational = 0; informational < 8; ++informational) {
    if (!WinHttpReceiveResponse(request, nullptr)) {
      fail(response, GetLastError());
      if (informational > 0) {
        // Wine's WinHTTP, for one, takes a 1xx response other than 100
        // for the final one and cannot read past it.
        response->error = HttpError::kOther;
        response->why =
            "WinHTTP cannot read past the server's informational response "
            "(HTTP status " +
            std::to_string(statusOf(request)) + ")";
      }
      return false;
    }
    const DWORD status = statusOf(request);
    if (status < 100 || status >= 200) return true;
  }
  return true;
}

// Whether the response's header block is over kMostHeaderBytes. Windows
// refuses such a block itself (ERROR_WINHTTP_HEADER_SIZE_OVERFLOW); Wine's
// WinHTTP takes it, and this says so.
bool headerBlockTooLong(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                      WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  return size / sizeof(wchar_t) > kMostHeaderBytes;
}

// The status, validators and redirect target of the response received.
void readHeaders(HINTERNET request, const Target& target,
                 HttpResponse* response) {
  const DWORD status = statusOf(request);
  response->status = static_cast<long>(status);
  response->etag = headerText(request, WINHTTP_QUERY_ETAG);
  response->lastModified = headerText(request, WINHTTP_QUERY_LAST_MODIFIED);
  response->retryAfter = headerText(request, WINHTTP_QUERY_RETRY_AFTER);
  response->contentType = headerText(request, WINHTTP_QUERY_CONTENT_TYPE);
  response->contentLengths =
      headerTexts(request, WINHTTP_QUERY_CONTENT_LENGTH, 64);
  if (status < 300 || status >= 400) return;
  const std::string location = headerText(request, WINHTTP_QUERY_LOCATION);
  if (location.empty()) return;
  response->locationSent = location;
  const std::wstring relative = wideText(location);
  std::wstring absolute(target.url.size() + relative.size() + 16, L'\0');
  DWORD length = static_cast<DWORD>(absolute.size());
  if (UrlCombineW(target.url.c_str(), relative.c_str(), &absolute[0], &length,
                  0) == S_OK) {
    absolute.resize(length);
    response->location = utf8Text(absolute);
  } else {
    response->location = location;  // as it came: not a usable URL
  }
}

// The Content-Length that the response announces, or -1: also when the
// body is encoded, as the length then counts the encoded bytes.
int64_t announcedLength(HINTERNET request, bool encoded) {
  if (encoded) return -1;
  const std::string text = headerText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) return -1;
  int64_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || length > (INT64_MAX - 9) / 10) return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

// Hands the body to sink, its codings undone, until it ends, the sink ends
// the exchange, its data is damaged, or the deadline passes.
void readBody(HINTERNET request, Clock::time_point deadline,
              const std::vector<ContentCoding>& codings, HttpSink* sink,
              HttpResponse* response) {
  if (!sink->begin(announcedLength(request, !codings.empty()))) {
    response->error = HttpError::kStopped;
    return;
  }
  ContentDecoder decoder(codings, sink);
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
    if (read == 0 || !decoder.write(buffer.data(), read)) {
      response->why = decoder.failure();
      if (decoder.fault() == ContentDecoder::Fault::kStopped) {
        response->error = HttpError::kStopped;
      } else if (!response->why.empty()) {
        response->error = HttpError::kOther;
      }
      return;
    }
  }
}

// The certificates of a PEM file, in a store in memory. Null, with *error
// saying why, when the file cannot be read or holds none.
HCERTSTORE readExtraRoots(const std::string& file, std::string* error) {
  std::FILE* in = _wfopen(wideText(file).c_str(), L"rb");
  if (in == nullptr) {
    *error = "cannot read the certificate file " + file;
    return nullptr;
  }
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    text.append(chunk, n);
  }
  std::fclose(in);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
  static const char kEnd[] = "-----END CERTIFICATE-----";
  int count = 0;
  std::size_t at = text.find(kBegin);
  while (store != nullptr && at != std::string::npos) {
    const std::size_t end = text.find(kEnd, at);
    if (end == std::string::npos) break;
    const DWORD length = static_cast<DWORD>(end + std::strlen(kEnd) - at);
    DWORD size = 0;
    CryptStringToBinaryA(text.data() + at, length, CRYPT_STRING_BASE64HEADER,
                         nullptr, &size, nullptr, nullptr);
    std::vector<BYTE> der(size);
    if (size > 0 &&
        CryptStringToBinaryA(text.data() + at, length,
                             CRYPT_STRING_BASE64HEADER, der.data(), &size,
                             nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                         size, CERT_STORE_ADD_ALWAYS,
                                         nullptr)) {
      ++count;
    }
    at = text.find(kBegin, at + length);
  }
  if (count > 0) return store;
  if (store != nullptr) CertCloseStore(store, 0);
  *error = "no PEM certificate in " + file;
  return nullptr;
}

// Whether the chain ends in a root that the system trusts, or in one of
// extraRoots with nothing else wrong.
bool rootIsTrusted(PCCERT_CHAIN_CONTEXT chain, HCERTSTORE extraRoots) {
  const DWORD errors = chain->TrustStatus.dwErrorStatus;
  if (errors == CERT_TRUST_NO_ERROR) return true;
  if (errors != CERT_TRUST_IS_UNTRUSTED_ROOT || chain->cChain == 0) {
    return false;
  }
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  if (simple->cElement == 0) return false;
  PCCERT_CONTEXT found = CertFindCertificateInStore(
      extraRoots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
      simple->rgpElement[simple->cElement - 1]->pCertContext, nullptr);
  if (found == nullptr) return false;
  CertFreeCertificateContext(found);
  return true;
}

// Whether the chain's certificate is a server's for host, its root aside.
bool namesHost(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host) {
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA para = {};
  para.cbSize = sizeof para;
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para,
                                          &status) &&
         status.dwError == 0;
}

// Whether the server's certificate of a request that WinHTTP let pass with
// an unknown root chains, for a server's use, to a root that the system
// or extraRoots holds, and names host. WinHTTP has no trust store of the
// caller's: this is the check that it leaves out. It runs once the request
// is sent and before any of the response is read, so nothing of an
// untrusted server's reaches the host.
bool verifyExtraRoot(HINTERNET request, HCERTSTORE extraRoots,
                     const std::wstring& host) {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server,
                          &size) ||
      server == nullptr) {
    return false;
  }
  CERT_CHAIN_ENGINE_CONFIG config = {};
  // The older form of the structure, which every system takes.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveRoot);
  config.cAdditionalStore = 1;
  config.rghAdditionalStore = &extraRoots;
  HCERTCHAINENGINE engine = nullptr;
  bool trusted = false;
  if (CertCreateCertificateChainEngine(&config, &engine)) {
    char serverUse[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR uses[] = {serverUse};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = uses;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (CertGetCertificateChain(engine, server, nullptr, server->hCertStore,
                                &para, 0, nullptr, &chain)) {
      trusted = rootIsTrusted(chain, extraRoots) && namesHost(chain, host);
      CertFreeCertificateChain(chain);
    }
    CertFreeCertificateChainEngine(engine);
  }
  CertFreeCertificateContext(server);
  return trusted;
}

// Opens the session's handle for the request's User-Agent, and reads the
// request's extra certificates once. False with *response's error when
// either fails.
bool openSession(SessionState* session, const HttpRequest& request,
                 HttpResponse* response) {
  if (session->caFile != request.caFile) {
    if (session->extraRoots != nullptr) CertCloseStore(session->extraRoots, 0);
    session->extraRoots = nullptr;
    session->caFile = request.caFile;
    if (!request.caFile.empty()) {
      session->extraRoots = readExtraRoots(request.caFile, &response->why);
      if (session->extraRoots == nullptr) {
        session->caFile.clear();
        response->error = HttpError::kTls;
        return false;
      }
    }
  }
  if (session->internet != nullptr && session->agent == request.userAgent) {
    return true;
  }
  if (session->internet != nullptr) WinHttpCloseHandle(session->internet);
  session->agent = request.userAgent;
  session->internet = WinHttpOpen(
      wideText(request.userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session->internet != nullptr) return true;
  fail(response, GetLastError());
  return false;
}

}  // namespace

HttpClient::HttpClient() : session_(new Session) {}

HttpClient::~HttpClient() {
  if (session_->internet != nullptr) WinHttpCloseHandle(session_->internet);
  if (session_->extraRoots != nullptr) CertCloseStore(session_->extraRoots, 0);
  delete session_;
}

bool HttpClient::ready(std::string*) const { return true; }

HttpResponse HttpClient::get(const HttpRequest& request, HttpSink* sink) {
  HttpResponse response;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(request.timeoutSeconds));
  if (!openSession(session_, request, &response)) return response;
  Target target;
  if (!crack(request.url, &target)) {
    response.error = HttpError::kBadUrl;
    response.why = "WinHTTP cannot read the URL or its host name";
    return response;
  }
  Handles handles;
  const bool extraRoots = target.secure && session_->extraRoots != nullptr;
  if (!openRequest(session_->internet, target, millisecondsLeft(deadline),
                   extraRoots, &handles) ||
      !send(handles.request, request)) {
    fail(&response, GetLastError());
    return response;
  }
  // WinHttpSendRequest has made the connection and sent the request.
  sink->sending();
  if (extraRoots &&
      !verifyExtraRoot(handles.request, session_->extraRoots, target.host)) {
    response.error = HttpError::kTls;
    response.why =
        "the server's certificate chains neither to a root the system "
        "trusts nor to one of the extra certificates";
    return response;
  }
  if (!receive(handles.request, &response)) return response;
  if (headerBlockTooLong(handles.request)) {
    response.error = HttpError::kHeaderTooLong;
    return response;
  }
  readHeaders(handles.request, target, &response);
  if (response.status != 200) return response;  // only a page's body is read
  // One more than the most, so that a response with too many is refused.
  const ContentCodings codings = readContentCodings(
      headerTexts(handles.request, WINHTTP_QUERY_CONTENT_ENCODING,
                  kMostContentEncodingHeaders + 1));
  if (!codings.refusal.empty()) {
    response.error = HttpError::kOther;
    response.why = codings.refusal;
    return response;
  }
  readBody(handles.request, deadline, codings.codings, sink, &response);
  return response;
}

}  // namespace vantoki
