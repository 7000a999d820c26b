// vantoki-host: drives the headline plug-in from the command line, as a host
// application does, and prints what it answers for each page.
//
// Exit status: 0 every page gave headlines; 1 a page file could not be
// opened (the not-found message); 2 a page gave no headline (the
// parse-failure message); 3 the plug-in could not be loaded, lacks an
// export, speaks another protocol, answered no block, or answered a block
// that breaks the convention (a negative count, a block of another size
// than its count, a NUL at the end); 64 a usage error.
// With several pages the highest status wins.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_block.h"
#include "host/plugin_library.h"
#include "platform/host_platform.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "version.h"

namespace {

using namespace vantoki;

enum ExitStatus {
  kHeadlines = 0,
  kPageNotFound = 1,
  kNoHeadline = 2,
  kPluginFailed = 3,
  kUsage = 64
};

constexpr std::size_t kPathCapacity = 4096;

const char kUsageText[] =
    "usage: vantoki-host [--plugin PATH] [--dir DIR] [--raw] PAGE...\n"
    "       vantoki-host [--plugin PATH] [--dir DIR] --version\n"
    "       vantoki-host --help\n"
    "\n"
    "Loads the headline plug-in and prints the headlines it finds in each\n"
    "downloaded Shift_JIS news page, converted to UTF-8.\n"
    "\n"
    "  --plugin PATH  the plug-in to load (default: the one beside this\n"
    "                 program)\n"
    "  --dir DIR      the directory handed to the plug-in's load (default:\n"
    "                 the plug-in's own directory)\n"
    "  --raw          print each answer's exact Shift_JIS bytes\n"
    "  --version      print this program's version, then the plug-in's\n"
    "                 protocol version answer\n"
    "  --help         print this text\n"
    "\n"
    "Exit status: 0 headlines; 1 a page file could not be opened; 2 a page\n"
    "gave no headline; 3 the plug-in could not be loaded or used; 64 usage.\n";

struct Options {
  const char* plugin = nullptr;
  const char* dir = nullptr;
  bool raw = false;
  bool version = false;
  bool help = false;
  int firstPage = 0;  // index in argv of the first page, 0 when none
  int pageCount = 0;
};

int usageError(const char* what, const char* argument) {
  std::fprintf(stderr, "vantoki-host: %s%s\n", what, argument);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Pages follow the options; "--" ends the options.
int parseOptions(int argc, char** argv, Options* options) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (std::strncmp(arg, "--", 2) != 0) break;
    if (std::strcmp(arg, "--plugin") == 0 || std::strcmp(arg, "--dir") == 0) {
      if (i + 1 >= argc) return usageError("missing value after ", arg);
      (arg[2] == 'p' ? options->plugin : options->dir) = argv[++i];
    } else if (std::strcmp(arg, "--raw") == 0) {
      options->raw = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options->version = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      options->help = true;
    } else {
      return usageError("unknown option ", arg);
    }
  }
  if (i < argc) {
    options->firstPage = i;
    options->pageCount = argc - i;
  }
  if (!options->help && !options->version && options->pageCount == 0) {
    return usageError("no page given", "");
  }
  return kHeadlines;
}

// The position just after the last separator of path, or 0.
std::size_t fileNameStart(const char* path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/' || path[i] == kPathSeparator[0]) start = i + 1;
  }
  return start;
}

bool defaultPluginPath(char* out, std::size_t capacity) {
  char dir[kPathCapacity];
  if (!executableDirectory(dir, sizeof dir)) return false;
  int n = std::snprintf(out, capacity, "%s%s%s", dir, kPathSeparator,
                        kPluginFileName);
  return n > 0 && static_cast<std::size_t>(n) < capacity;
}

// The directory part of the plug-in's path, without its last separator;
// "." for a bare file name.
void pluginDirectoryOf(const char* pluginPath, char* out,
                       std::size_t capacity) {
  std::size_t start = fileNameStart(pluginPath);
  if (start == 0) {
    std::snprintf(out, capacity, ".");
  } else {
    std::size_t length = start == 1 ? 1 : start - 1;  // keep a lone root
    std::snprintf(out, capacity, "%.*s", static_cast<int>(length), pluginPath);
  }
}

// Prints an answer, raw or as UTF-8 with LF line ends.
void printAnswer(const char* bytes, int32_t count, bool raw) {
  if (raw) {
    std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
    return;
  }
  std::size_t utf8Count = 0;
  char* utf8 = nullptr;
  const Conversion converted =
      shiftJisToUtf8(bytes, static_cast<std::size_t>(count), &utf8, &utf8Count);
  if (converted != Conversion::kDone) {
    std::fprintf(stderr,
                 "vantoki-host: cannot convert the answer to UTF-8: "
                 "%s\n",
                 conversionFailure(converted));
    return;
  }
  for (std::size_t i = 0; i < utf8Count; ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8Count && utf8[i + 1] == '\n') continue;
    std::fputc(utf8[i], stdout);
  }
  std::free(utf8);
}

// Whether an answer keeps the block convention: a count of 0 or more, a
// block exactly that large where the system records block sizes, and no
// NUL at the end. Says what is wrong when it does not.
bool keepsTheConvention(HGLOBAL answer, int32_t count, const char* what) {
  std::size_t size = 0;
  if (count < 0) {
    std::fprintf(stderr,
                 "vantoki-host: %s: the plug-in answered the count "
                 "%ld\n",
                 what, static_cast<long>(count));
    return false;
  }
  if (recordedBlockSize(answer, &size) &&
      size != static_cast<std::size_t>(count)) {
    std::fprintf(stderr,
                 "vantoki-host: %s: the plug-in's answer block holds "
                 "%lu bytes, its count says %ld\n",
                 what, static_cast<unsigned long>(size),
                 static_cast<long>(count));
    return false;
  }
  if (count > 0 && static_cast<const char*>(answer)[count - 1] == '\0') {
    std::fprintf(stderr,
                 "vantoki-host: %s: the plug-in's answer ends in a "
                 "NUL\n",
                 what);
    return false;
  }
  return true;
}

bool answerIs(const char* bytes, int32_t count, const char* prefix,
              bool whole) {
  std::size_t length = std::strlen(prefix);
  if (count < 0 || static_cast<std::size_t>(count) < length) return false;
  if (whole && static_cast<std::size_t>(count) != length) return false;
  return std::memcmp(bytes, prefix, length) == 0;
}

int runPage(const PluginLibrary& plugin, const char* page,
            const Options& options) {
  int32_t count = static_cast<int32_t>(std::strlen(page));
  HGLOBAL block = newHostBlock(page, std::strlen(page));
  if (block == nullptr) {
    std::fprintf(stderr, "vantoki-host: out of memory\n");
    return kPluginFailed;
  }
  HGLOBAL answer = plugin.execute(block, &count);
  if (answer == nullptr) {
    std::fprintf(stderr, "vantoki-host: %s: the plug-in answered no block\n",
                 page);
    return kPluginFailed;
  }
  if (!keepsTheConvention(answer, count, page)) {
    GlobalFree(answer);
    return kPluginFailed;
  }
  const char* bytes = static_cast<const char*>(answer);
  printAnswer(bytes, count, options.raw);
  int status = kHeadlines;
  if (answerIs(bytes, count, notFoundMessage, true)) {
    std::fprintf(stderr,
                 "vantoki-host: %s: the plug-in could not open the "
                 "page file\n",
                 page);
    status = kPageNotFound;
  } else if (answerIs(bytes, count, parseFailedLead, false)) {
    std::fprintf(stderr,
                 "vantoki-host: %s: the plug-in found no headline in "
                 "the page\n",
                 page);
    status = kNoHeadline;
  }
  GlobalFree(answer);
  return status;
}

// Asks for the version and checks the protocol; prints it when asked.
int checkVersion(const PluginLibrary& plugin, const char* path, bool print) {
  int32_t count = 0;
  HGLOBAL answer = plugin.getversion(&count);
  if (answer == nullptr) {
    std::fprintf(stderr, "vantoki-host: the plug-in %s answered no version\n",
                 path);
    return kPluginFailed;
  }
  if (!keepsTheConvention(answer, count, "getversion")) {
    GlobalFree(answer);
    return kPluginFailed;
  }
  const char* bytes = static_cast<const char*>(answer);
  int status = kHeadlines;
  if (!answerIs(bytes, count, versionText, true)) {
    std::fprintf(stderr, "vantoki-host: the plug-in %s speaks %.*s, not %s\n",
                 path, count < 0 ? 0 : static_cast<int>(count), bytes,
                 versionText);
    status = kPluginFailed;
  } else if (print) {
    std::printf("vantoki-host %s\n", VANTOKI_VERSION);
    std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
    std::fputc('\n', stdout);
  }
  GlobalFree(answer);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = parseOptions(argc, argv, &options);
  if (status != kHeadlines) return status;
  if (options.help) {
    std::fputs(kUsageText, stdout);
    return kHeadlines;
  }

  char pluginPath[kPathCapacity];
  if (options.plugin != nullptr) {
    std::snprintf(pluginPath, sizeof pluginPath, "%s", options.plugin);
  } else if (!defaultPluginPath(pluginPath, sizeof pluginPath)) {
    std::fprintf(stderr,
                 "vantoki-host: cannot tell where the plug-in is; "
                 "name it with --plugin\n");
    return kPluginFailed;
  }
  PluginLibrary plugin;
  std::string error;
  if (!plugin.open(pluginPath, &error)) {
    std::fprintf(stderr, "vantoki-host: %s\n", error.c_str());
    return kPluginFailed;
  }

  char dir[kPathCapacity];
  if (options.dir != nullptr) {
    std::snprintf(dir, sizeof dir, "%s", options.dir);
  } else {
    pluginDirectoryOf(pluginPath, dir, sizeof dir);
  }
  plugin.load(newHostBlock(dir, std::strlen(dir)),
              static_cast<int32_t>(std::strlen(dir)));

  status = checkVersion(plugin, pluginPath, options.version);
  if (status == kHeadlines && options.raw) useBinaryStandardOutput();
  for (int i = 0; status != kPluginFailed && i < options.pageCount; ++i) {
    const char* page = argv[options.firstPage + i];
    if (options.pageCount > 1 && !options.raw) {
      std::printf("%s==> %s <==\n", i == 0 ? "" : "\n", page);
    }
    int pageStatus = runPage(plugin, page, options);
    if (pageStatus > status) status = pageStatus;
  }

  plugin.unload();
  plugin.close();
  std::fflush(stdout);
  return status;
}
