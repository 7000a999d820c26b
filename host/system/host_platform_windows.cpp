#include "host/system/host_platform.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace vantoki {

const char kPluginFileName[] = "vantoki.dll";
const char kInstalledPluginFolder[] = "";
const char kSystemSettingsFolder[] = "";

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  HMODULE library = LoadLibraryA(path);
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
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool userConfigDirectory(std::string*) { return false; }

bool executableDirectory(std::string* out) {
  char path[32768];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  *out = directoryOf(std::string(path, n));
  return true;
}

std::string directoryOf(const std::string& path) {
  std::size_t end = std::string::npos;  // the last separator
  for (const char* at = path.c_str(); *at != '\0'; at = CharNextA(at)) {
    if (*at == '\\' || *at == '/')
      end = static_cast<std::size_t>(at - path.c_str());
  }
  if (end == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // A root keeps its separator: "\" or "C:\".
  if (end == 0 || (end == 2 && path[1] == ':')) return path.substr(0, end + 1);
  return path.substr(0, end);
}

std::string absolutePath(const std::string& path) {
  const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return ".\\" + path;
  std::string full(size, '\0');
  const DWORD length = GetFullPathNameA(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return ".\\" + path;
  full.resize(length);
  return full;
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

void useBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void useBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void useTheLocalesCharacterSet() {}

std::string argumentToUtf8(const std::string& text) {
  if (text.empty() || text.size() > 0x3FFFFFFF) return text;
  const int size = static_cast<int>(text.size());
  const int wideCount =
      MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (wideCount <= 0) return text;
  std::wstring wide(wideCount, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], wideCount);
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideCount,
                                        nullptr, 0, nullptr, nullptr);
  if (count <= 0) return text;
  std::string out(count, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideCount, &out[0], count,
                      nullptr, nullptr);
  return out;
}

bool bytesReadByProcess(long long* bytes) {
  IO_COUNTERS counters;
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) return false;
  *bytes = static_cast<long long>(counters.ReadTransferCount);
  return true;
}

int processId() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace vantoki
