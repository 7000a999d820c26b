// vantoki-host: a host application for the headline plug-in, on the command
// line. It loads the plug-in once, and for each page (a file, a URL it
// downloads, or standard input) hands execute a file and prints what the
// plug-in answers; with --every or --count it does so round after round,
// showing only what changed, until the rounds are done or it is
// interrupted, and unloads the plug-in at the end.
//
// Exit status: the highest of the pages' statuses in the last round: 0
// headlines; 1 a page file could not be opened (the not-found message); 2
// a page gave no headline (the parse-failure message); 3 the plug-in could
// not be loaded or used (a missing export, another protocol, no block, or
// a block that breaks the convention); 4 a page could not be downloaded.
// 64 a usage error; 74 standard output could not be written. An interrupt
// ends the host as the signal would (130 on Windows).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_block.h"
#include "host/options.h"
#include "host/output.h"
#include "host/plugin_library.h"
#include "host/rounds.h"
#include "host/settings_report.h"
#include "platform/host_platform.h"
#include "platform/interrupts.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "version.h"

namespace {

using namespace vantoki;

enum ExitStatus {
  kSuccess = 0,
  kPluginFailed = 3,
  kUsage = 64,
  kOutputFailed = 74,
};

const char kUsageText[] =
    "usage: vantoki-host [OPTION]... PAGE...\n"
    "       vantoki-host [--plugin PATH] [--dir DIR] --settings\n"
    "       vantoki-host --version | --help\n"
    "\n"
    "Loads the headline plug-in and prints the headlines it finds in each\n"
    "Shift_JIS news page, converted to UTF-8. A PAGE is a file, an http://\n"
    "or https:// URL (downloaded into a private temporary file), or - for\n"
    "standard input. Options may stand before or after the pages; -- ends\n"
    "them; --opt=value is --opt value.\n"
    "\n"
    "  --plugin PATH     the plug-in to load (default: the one beside this\n"
    "                    program); a bare name is a file in this folder\n"
    "  --dir DIR         the directory handed to the plug-in's load, where\n"
    "                    it reads vantoki.dat (default: the plug-in's own)\n"
    "  --raw             print each answer's exact Shift_JIS bytes\n"
    "  --json            print one JSON object per page per round, a line\n"
    "                    each: page, round, status, headlines, new,\n"
    "                    http_status (URLs), error\n"
    "  --every SECONDS   repeat, pausing SECONDS between rounds, until\n"
    "                    interrupted; later rounds print only what is new\n"
    "  --count N         stop after N rounds (without --every, one after\n"
    "                    the other)\n"
    "  --timeout SECONDS bound each download, connecting included (30)\n"
    "  --max-bytes N     abandon a page larger than N bytes (67108864)\n"
    "  --quiet           no notes on stderr about pages without headlines\n"
    "                    (why the page gave none, its likely encoding)\n"
    "  --settings        print the settings file that load reads (in the\n"
    "                    --dir folder), whether it is there, the headline\n"
    "                    count it gives, and lines that nearly set it\n"
    "  -V, --version     print this program's version, then the plug-in's\n"
    "                    protocol version answer\n"
    "  -h, --help        print this text\n"
    "\n"
    "Downloads speak only http and https, also across redirects (at most\n"
    "5), always verify TLS certificates, and ask again with If-None-Match\n"
    "and If-Modified-Since, so an unchanged page costs little.\n"
    "\n"
    "Exit status: 0 headlines; 1 a page file could not be opened; 2 a page\n"
    "gave no headline; 3 the plug-in could not be loaded or used; 4 a page\n"
    "could not be downloaded; 64 usage; 74 standard output could not be\n"
    "written. With several pages the highest wins, in the last round.\n";

int usageError(const std::string& what) {
  std::fprintf(stderr, "vantoki-host: %s\n%s", what.c_str(), kUsageText);
  return kUsage;
}

int outputError(const std::string& errorText) {
  std::fprintf(stderr, "vantoki-host: cannot write to standard output: %s\n",
               errorText.c_str());
  return kOutputFailed;
}

// Flushes standard output; false when a write to it failed.
bool flushed() {
  errno = 0;
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

// Asks for the version and checks the protocol; prints both versions when
// asked to.
bool checkVersion(const PluginLibrary& plugin, const std::string& path,
                  bool print) {
  int32_t count = 0;
  HGLOBAL answer = plugin.getversion(&count);
  if (answer == nullptr) {
    std::fprintf(stderr, "vantoki-host: the plug-in %s answered no version\n",
                 path.c_str());
    return false;
  }
  const std::string fault = answerBlockFault(answer, count);
  const char* bytes = static_cast<const char*>(answer);
  const std::size_t expected = std::strlen(versionText);
  const bool ok = fault.empty() &&
                  static_cast<std::size_t>(count) == expected &&
                  std::memcmp(bytes, versionText, expected) == 0;
  if (!fault.empty()) {
    std::fprintf(stderr, "vantoki-host: getversion: %s\n", fault.c_str());
  } else if (!ok) {
    std::fprintf(stderr, "vantoki-host: the plug-in %s speaks %.*s, not %s\n",
                 path.c_str(), count < 0 ? 0 : static_cast<int>(count), bytes,
                 versionText);
  } else if (print) {
    std::printf("vantoki-host %s\n%s\n", VANTOKI_VERSION, versionText);
  }
  GlobalFree(answer);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: also a write to a closed pipe must end the run with its
  // status, and an interrupt must find everything in order.
  catchInterrupts();
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) return usageError(error);
  if (options.help) {
    std::fputs(kUsageText, stdout);
    return flushed() ? kSuccess : outputError(std::strerror(errno));
  }

  std::string pluginPath;
  if (!options.plugin.empty()) {
    pluginPath = pluginPathOf(options.plugin);
  } else {
    std::string folder;
    if (!executableDirectory(&folder)) {
      std::fprintf(stderr,
                   "vantoki-host: cannot tell where the plug-in is; name it "
                   "with --plugin\n");
      return kPluginFailed;
    }
    pluginPath = folder + kPathSeparator + kPluginFileName;
  }
  const std::string dir =
      !options.dir.empty() ? options.dir : directoryOf(pluginPath);
  if (options.settings) {
    std::fputs(settingsReport(dir).c_str(), stdout);
    return flushed() ? kSuccess : outputError(std::strerror(errno));
  }

  PluginLibrary plugin;
  if (!plugin.open(pluginPath.c_str(), &error)) {
    std::fprintf(stderr, "vantoki-host: %s\n", error.c_str());
    return kPluginFailed;
  }

  plugin.load(newHostBlock(dir.data(), dir.size()),
              static_cast<int32_t>(dir.size()));

  int status = kSuccess;
  RunEnd end = RunEnd::kDone;
  std::string outputFailure;
  if (!checkVersion(plugin, pluginPath, options.version)) {
    status = kPluginFailed;
  } else if (options.version) {
    if (!flushed()) {
      end = RunEnd::kOutputFailed;
      outputFailure = std::strerror(errno != 0 ? errno : EIO);
    }
  } else {
    if (options.format == Format::kRaw) useBinaryStandardOutput();
    useBinaryStandardInput();
    RunSettings settings;
    settings.pages = options.pages;
    settings.rounds = options.rounds();
    settings.every = options.every > 0 ? options.every : 0;
    settings.download.timeoutSeconds = options.timeoutSeconds;
    settings.download.maxBytes = options.maxBytes;
    settings.download.userAgent =
        std::string("vantoki-host/") + VANTOKI_VERSION;
    settings.quiet = options.quiet;
    Output output(options.format, options.pages.size() > 1);
    Rounds rounds(&plugin, &output, settings);
    end = rounds.run(&status);
    outputFailure = output.errorText();
  }

  plugin.unload();
  plugin.close();
  switch (end) {
    case RunEnd::kInterrupted: exitAsInterrupted();
    case RunEnd::kOutputFailed: return outputError(outputFailure);
    case RunEnd::kPluginFailed: return kPluginFailed;
    case RunEnd::kDone: break;
  }
  return status;
}
