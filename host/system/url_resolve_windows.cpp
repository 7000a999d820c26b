#include "host/system/url_resolve.h"

#include "platform/win32.h"
// After windows.h.
#include <urlmon.h>
#include <winhttp.h>

namespace vantoki {
namespace {

// URL text is ASCII: one wide character per byte, both ways.
std::wstring wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::optional<std::string> narrow(const wchar_t* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < 0x21 || text[i] > 0x7E) return std::nullopt;
    out.push_back(static_cast<char>(text[i]));
  }
  return out;
}

// The URL rebuilt from its parts without user name and password.
std::optional<std::string> withoutLogin(URL_COMPONENTS parts) {
  parts.lpszUserName = nullptr;
  parts.dwUserNameLength = 0;
  parts.lpszPassword = nullptr;
  parts.dwPasswordLength = 0;
  wchar_t text[kMostUrlBytes + 1];
  DWORD length = kMostUrlBytes + 1;
  if (!WinHttpCreateUrl(&parts, 0, text, &length)) return std::nullopt;
  return narrow(text, length);
}

// url (absolute) when it is a web address with a host, without login.
std::optional<std::string> webAddress(const std::wstring& url) {
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks for each part's place and length in url.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength =
      parts.dwPasswordLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
          static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0,
                       &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP &&
       parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      parts.dwHostNameLength == 0) {
    return std::nullopt;
  }
  if (parts.dwUserNameLength > 0 || parts.dwPasswordLength > 0) {
    return withoutLogin(parts);
  }
  return narrow(url.c_str(), url.size());
}

// The absolute form of the URL that reference makes against base (none:
// reference alone), by the system's parser of RFC 3986 (urlmon's IUri).
std::optional<std::wstring> combined(const std::string& base,
                                     const std::string& reference) {
  IUri* uri = nullptr;
  if (base.empty()) {
    if (CreateUri(wide(reference).c_str(), Uri_CREATE_CANONICALIZE, 0, &uri) !=
        S_OK) {
      return std::nullopt;
    }
  } else {
    IUri* baseUri = nullptr;
    if (CreateUri(wide(base).c_str(), Uri_CREATE_CANONICALIZE, 0, &baseUri) !=
        S_OK) {
      return std::nullopt;
    }
    const HRESULT done =
        CoInternetCombineUrlEx(baseUri, wide(reference).c_str(), 0, &uri, 0);
    baseUri->Release();
    if (done != S_OK) return std::nullopt;
  }
  BSTR text = nullptr;
  std::optional<std::wstring> url;
  if (uri->GetAbsoluteUri(&text) == S_OK && text != nullptr) {
    url = std::wstring(text, SysStringLen(text));
  }
  SysFreeString(text);
  uri->Release();
  return url;
}

}  // namespace

std::optional<std::string> resolveUrl(const std::string& base,
                                      const std::string& reference) {
  if (!isUrlText(reference) || (!base.empty() && !isUrlText(base))) {
    return std::nullopt;
  }
  if (!base.empty() && !webAddress(wide(base))) return std::nullopt;
  std::optional<std::wstring> url = combined(base, reference);
  if (!url || url->size() > kMostUrlBytes) return std::nullopt;
  // An empty fragment names the page itself: dropped, as on every system,
  // so that one link has one form.
  if (!url->empty() && url->back() == L'#') url->pop_back();
  return webAddress(*url);
}

}  // namespace vantoki
