#include "host/system/paths.h"

#include <cstdio>

#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {

const char kInstalledPluginFolder[] = "";
const char kSystemSettingsFolder[] = "";
const bool kHasUserSettingsFolder = false;

std::FILE* openFile(const std::string& path, const char* mode) {
  return _wfopen(wideText(path).c_str(), wideText(mode).c_str());
}

namespace {

// text in the ANSI code page in *out, each character that it lacks as
// "?". Answers whether the conversion is exact: no character missing
// (WC_NO_BEST_FIT_CHARS keeps out the lookalikes that a plain conversion
// puts in their place, and the used-default flag tells a missing one), and
// the bytes converted back give text again.
bool inAnsiCodePage(const std::wstring& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  if (text.size() > 0x1FFFFFFF) return false;
  const int size = static_cast<int>(text.size());
  if (GetACP() == CP_UTF8) {  // the system reads ANSI names as UTF-8
    *out = utf8Text(text);
    return true;
  }
  BOOL usedDefault = FALSE;
  const int count =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size,
                          nullptr, 0, "?", &usedDefault);
  if (count <= 0) return false;
  out->resize(static_cast<std::size_t>(count));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size,
                      &(*out)[0], count, "?", &usedDefault);
  if (usedDefault) return false;
  const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS,
                                       out->data(), count, nullptr, 0);
  if (back != size) return false;
  std::wstring again(static_cast<std::size_t>(back), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out->data(), count,
                      &again[0], back);
  return again == text;
}

// The short (8.3) form of path, as the volume keeps it; empty when the
// file does not exist or the system cannot tell.
std::wstring shortPath(const std::wstring& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring out(size, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), &out[0], size);
  if (length == 0 || length >= size) return std::wstring();
  out.resize(length);
  return out;
}

}  // namespace

bool pluginPathOf(const std::string& path, std::string* out) {
  const std::wstring wide = wideText(path);
  if (inAnsiCodePage(wide, out)) return true;
  std::string lookalikeFree = *out;
  const std::wstring shortened = shortPath(wide);
  if (!shortened.empty() && inAnsiCodePage(shortened, out)) return true;
  *out = lookalikeFree;
  return false;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool userConfigDirectory(std::string*) { return false; }

bool executableDirectory(std::string* out) {
  std::wstring path(32768, L'\0');
  const DWORD n =
      GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return false;
  *out = directoryOf(utf8Text(path.data(), n));
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");  // the last separator
  if (end == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // A root keeps its separator: "\" or "C:\".
  if (end == 0 || (end == 2 && path[1] == ':')) return path.substr(0, end + 1);
  return path.substr(0, end);
}

std::string fileNameOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end != std::string::npos) return path.substr(end + 1);
  return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

std::string absolutePath(const std::string& path) {
  const std::wstring wide = wideText(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return ".\\" + path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return ".\\" + path;
  return utf8Text(full.data(), length);
}

}  // namespace vantoki
