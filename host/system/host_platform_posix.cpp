/*
 * Services the host takes from a POSIX system: loading the plugin library with dlopen, folders and
 * absolute paths by '/' alone, the user's settings folder from XDG_CONFIG_HOME or HOME, Shift_JIS
 * text through iconv, and standard streams that need no setting up. Each function stands alone,
 * with no state shared between them.
 */
#include "host/system/host_platform.h"

#include <dlfcn.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install_layout.h"

namespace vantoki {

const char kPluginFileName[] = "vantoki.so";
const char kInstalledPluginFolder[] = VANTOKI_PLUGIN_FROM_HOST;
const char kSystemSettingsFolder[] = VANTOKI_SYSTEM_SETTINGS_FOLDER;

void* openLibrary(const char* path, char* message, std::size_t capacity) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a first
  // call; RTLD_LOCAL keeps the library's symbols from those loaded later.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && capacity > 0) {
    const char* error = dlerror();
    std::snprintf(message, capacity, "%s", error ? error : "cannot be loaded");
  }
  return library;
}

void* librarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void closeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

// For example, "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

const bool kHasUserSettingsFolder = true;

// XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME plus "/.config", where a HOME of
// "/" gives "/.config" with no double slash.
bool userConfigDirectory(std::string* out) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    *out = config;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  *out =
      std::string(home) + (std::strcmp(home, "/") == 0 ? "" : "/") + ".config";
  return true;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string folder(4096, '\0');
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096 until
  // the folder fits.
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    if (errno != ERANGE) return "./" + path;  // a path still, if relative
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  // With the folder "/home/u", "a" gives "/home/u/a"; with the folder "/", it gives "/a".
  return folder + (folder == "/" ? "" : "/") + path;
}

Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount) {
  *out = nullptr;
  // A Shift_JIS character of one or two bytes never takes more than three
  // bytes of UTF-8; the buffer's size must not overflow.
  if (count > (SIZE_MAX - 1) / 3) return Conversion::kTooLarge;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return errno == ENOMEM ? Conversion::kOutOfMemory
                           : Conversion::kNoConverter;
  }
  // There is room for three bytes for each input byte plus the terminating zero; outLeft below
  // keeps that last byte free.
  std::size_t capacity = count * 3 + 1;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (buffer == nullptr) {
    iconv_close(cd);
    return Conversion::kOutOfMemory;
  }
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = count;
  char* next = buffer;
  std::size_t outLeft = capacity - 1;
  while (inLeft > 0) {
    // A return other than -1 means iconv has taken all of the input.
    if (iconv(cd, &in, &inLeft, &next, &outLeft) !=
        static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno != EILSEQ && errno != EINVAL) {
      // The buffer is large enough for any input: this is not E2BIG.
      const Conversion failure =
          errno == ENOMEM ? Conversion::kOutOfMemory : Conversion::kNoConverter;
      iconv_close(cd);
      std::free(buffer);
      return failure;
    }
    // A byte that starts no valid character (a lone lead byte, say) shows as
    // U+FFFD and the conversion carries on with the next byte.
    if (outLeft < 3) break;
    std::memcpy(next, "\xEF\xBF\xBD", 3);
    next += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  *next = '\0';
  *outCount = static_cast<std::size_t>(next - buffer);
  *out = buffer;
  return Conversion::kDone;
}

int standardOutputError() { return errno != 0 ? errno : EIO; }

void useBinaryStandardOutput() {}  // POSIX streams never translate

void useBinaryStandardInput() {}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void useTheLocalesCharacterSet() { std::setlocale(LC_CTYPE, ""); }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool pluginPathOf(const std::string& path, std::string* out) {
  *out = path;
  return true;
}

std::size_t writeText(std::FILE* stream, const char* text, std::size_t count) {
  return std::fwrite(text, 1, count, stream);
}

// No block sizes are recorded here, so the answer is always false.
bool recordedBlockSize(HGLOBAL, std::size_t*) { return false; }

int processId() { return static_cast<int>(getpid()); }

}  // namespace vantoki
