/*
 * Windows counterparts of the host's system services. Arguments and file names go through UTF-16,
 * so that UTF-8 text survives whatever the ANSI code page is. A plugin path is given in the ANSI
 * code page, or in its short form, when that can hold it exactly. Console output is written as
 * UTF-16, while files and pipes get the raw bytes. There is no user settings folder here.
 */
#include "host/system/host_platform.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/system/windows_text.h"
#include "platform/win32.h"
// After windows.h.
#include <shellapi.h>

namespace vantoki {

const char kPluginFileName[] = "vantoki.dll";
const char kInstalledPluginFolder[] = "";
const char kSystemSettingsFolder[] = "";

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  // The argv handed in is ignored, because the wide command line keeps characters that the ANSI
  // one would lose; the array it returns is freed with LocalFree.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(utf8Text(wide[i], std::wcslen(wide[i])));
  }
  LocalFree(wide);
  return arguments;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  // Both the path and the mode go wide, so that a UTF-8 name opens whatever the code page is.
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
  // Longer text is refused, so that its length fits the int that the conversions take.
  if (text.size() > 0x1FFFFFFF) return false;
  const int size = static_cast<int>(text.size());
  if (GetACP() == CP_UTF8) {  // the system reads ANSI names as UTF-8
    *out = utf8Text(text);
    return true;
  }
  BOOL usedDefault = FALSE;
  // A first call with no buffer gives the byte count; the second call fills out.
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
  // Converting back must give as many UTF-16 units as text had, and then the same units.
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
  // The first attempt's text, with "?" for each missing character, is kept to hand back if the
  // short form fails too.
  std::string lookalikeFree = *out;
  const std::wstring shortened = shortPath(wide);
  // The short form is tried next, since its characters may fit the code page where the long name's
  // did not.
  if (!shortened.empty() && inAnsiCodePage(shortened, out)) return true;
  *out = lookalikeFree;
  return false;
}

std::size_t writeText(std::FILE* stream, const char* text, std::size_t count) {
  const HANDLE console =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // A file or pipe has no console mode, so its bytes go out unchanged.
  if (count == 0 || !GetConsoleMode(console, &mode)) {
    return std::fwrite(text, 1, count, stream);
  }
  // Bytes still buffered in stream go out first, so that the console shows them before this text.
  if (std::fflush(stream) != 0) return 0;
  const std::wstring wide = wideText(std::string(text, count));
  // In pieces that every console takes, never between the two halves of a
  // surrogate pair.
  for (std::size_t at = 0; at < wide.size();) {
    DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
    // With 8192 units still left after the piece and a high surrogate as its last unit, the piece
    // shrinks to 8191, and the whole pair goes into the next piece.
    if (at + piece < wide.size() && piece > 1 &&
        IS_HIGH_SURROGATE(wide[at + piece - 1])) {
      --piece;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + at, piece, &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return 0;
    }
    // written counts UTF-16 units, so a console that takes only part of a piece gets the rest on
    // the next turn.
    at += written;
  }
  return count;
}

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  HMODULE library = LoadLibraryW(wideText(path).c_str());
  if (library == nullptr && capacity > 0) {
    std::snprintf(message, capacity, "LoadLibrary failed with error %lu",
                  static_cast<unsigned long>(GetLastError()));
  }
  return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// No settings folder of the user's is looked for on Windows.
const bool kHasUserSettingsFolder = false;

bool userConfigDirectory(std::string*) { return false; }

bool executableDirectory(std::string* out) {
  std::wstring path(32768, L'\0');
  const DWORD n =
      GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  // An n equal to the buffer size means the path was cut short.
  if (n == 0 || n >= path.size()) return false;
  *out = directoryOf(utf8Text(path.data(), n));
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");  // the last separator
  // With no separator, a drive prefix stays as the folder: "C:a" gives "C:", and "a" gives ".".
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
  // "C:x" gives "x"; a name with neither a separator nor a drive is its own name.
  return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

std::string absolutePath(const std::string& path) {
  const std::wstring wide = wideText(path);
  // The first call gives the size with its terminating zero and the second the length without it;
  // a length not below size means the buffer was too small by then.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // When the system gives no full path, the path stays relative to the current folder.
  if (size == 0) return ".\\" + path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return ".\\" + path;
  return utf8Text(full.data(), length);
}

namespace {

// Why a conversion function failed, from its last error.
Conversion failureFromLastError() {
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ||
                 GetLastError() == ERROR_OUTOFMEMORY
             ? Conversion::kOutOfMemory
             : Conversion::kNoConverter;
}

}  // namespace

Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount) {
  *out = nullptr;
  // Empty input gets an allocated empty string, without calling the system's conversion.
  if (count == 0) {
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty == nullptr) return Conversion::kOutOfMemory;
    empty[0] = '\0';
    *outCount = 0;
    *out = empty;
    return Conversion::kDone;
  }
  // The system's conversions count in int, and UTF-8 may take three bytes
  // for each byte of Shift_JIS.
  if (count > 0x3FFFFFFF) return Conversion::kTooLarge;
  // The first call only counts the UTF-16 units; the second, with the buffer, converts them.
  int wideCount =
      MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (wideCount <= 0) return failureFromLastError();
  wchar_t* wide =
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * wideCount));
  if (wide == nullptr) return Conversion::kOutOfMemory;
  MultiByteToWideChar(932, 0, bytes, static_cast<int>(count), wide, wideCount);
  int utf8Count = WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, nullptr, 0,
                                      nullptr, nullptr);
  if (utf8Count <= 0) {
    const Conversion failure = failureFromLastError();
    std::free(wide);
    return failure;
  }
  // One byte more than the count is needed for the terminating zero, which the conversion does not
  // add since the input length is given.
  char* buffer = static_cast<char*>(std::malloc(utf8Count + 1));
  if (buffer == nullptr) {
    std::free(wide);
    return Conversion::kOutOfMemory;
  }
  WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, buffer, utf8Count, nullptr,
                      nullptr);
  buffer[utf8Count] = '\0';
  std::free(wide);
  *outCount = static_cast<std::size_t>(utf8Count);
  *out = buffer;
  return Conversion::kDone;
}

bool recordedBlockSize(HGLOBAL block, std::size_t* size) {
  *size = GlobalSize(block);
  return true;
}

int standardOutputError() {
  // errno is read before GetLastError, and it stays the answer unless the last error tells of a
  // closed pipe.
  const int error = errno != 0 ? errno : EIO;
  // Windows says ERROR_NO_DATA ("the pipe is being closed"), Wine
  // ERROR_PIPE_NOT_CONNECTED.
  switch (GetLastError()) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    default: return error;
  }
}

// Binary mode stops the C runtime from turning "\n" into "\r\n" on the way out.
void useBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void useBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

bool standardOutputIsTerminal() {
  DWORD mode = 0;
  // Only a console answers GetConsoleMode; a file or a pipe makes it fail.
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void useTheLocalesCharacterSet() {}

bool bytesReadByProcess(long long* bytes) {
  IO_COUNTERS counters;
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) return false;
  *bytes = static_cast<long long>(counters.ReadTransferCount);
  return true;
}

int processId() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace vantoki
