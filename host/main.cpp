// vantoki-host: a host application for the headline plug-in, on the command
// line. It loads the plug-in once, and for each page (a file, a URL it
// downloads, or standard input) hands execute a file and prints what the
// plug-in answers; with --every or --count it does so round after round,
// showing only what changed, until the rounds are done or it is
// interrupted, and unloads the plug-in at the end.
//
// Exit status: see host/exit_status.h (the usage text prints the list). An
// interrupt ends the host as the signal would (130 on Windows).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/display_text.h"
#include "host/exit_status.h"
#include "host/host_block.h"
#include "host/options.h"
#include "host/output.h"
#include "host/plugin_library.h"
#include "host/rounds.h"
#include "host/settings_report.h"
#include "host/system/host_platform.h"
#include "host/system/interrupts.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "version.h"

namespace {

using namespace vantoki;

int exitWith(ExitStatus status) { return static_cast<int>(status); }

int usageError(const std::string& what) {
  std::fprintf(stderr, "vantoki-host: %s\n%s",
               terminalText(argumentToUtf8(what)).c_str(), usageText().c_str());
  return exitWith(ExitStatus::kUsage);
}

int outputError(int error) {
  std::fprintf(stderr, "vantoki-host: cannot write to standard output: %s\n",
               std::strerror(error));
  return exitWith(ExitStatus::kOutputFailed);
}

// Flushes standard output. Answers 0, or the error of a write to it that
// failed.
int flushError() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

// Prints text on standard output and ends the run with its status.
int printAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  const int error = flushError();
  return error == 0 ? exitWith(ExitStatus::kHeadlines) : outputError(error);
}

// The plug-in to load: --plugin's, or the one beside the host. False, with
// the reason said on stderr, when the host cannot tell where it is.
bool pluginPathFor(const Options& options, std::string* path) {
  if (!options.plugin.empty()) {
    *path = pluginPathOf(options.plugin);
    return true;
  }
  std::string folder;
  if (!executableDirectory(&folder)) {
    std::fprintf(stderr,
                 "vantoki-host: cannot tell where the plug-in is; name it "
                 "with --plugin\n");
    return false;
  }
  *path = folder + kPathSeparator + kPluginFileName;
  return true;
}

// Asks for the version and checks the protocol; prints both versions when
// asked to.
bool checkVersion(const PluginLibrary& plugin, const std::string& path,
                  bool print) {
  int32_t count = 0;
  std::string bytes;
  std::string why;
  HGLOBAL answer = plugin.getversion(&count);
  if (!takeAnswer(answer, count, &bytes, &why)) {
    std::fprintf(stderr, "vantoki-host: %s: getversion: %s\n", path.c_str(),
                 why.c_str());
    return false;
  }
  if (bytes != versionText) {
    std::fprintf(stderr, "vantoki-host: the plug-in %s speaks %s, not %s\n",
                 path.c_str(), terminalText(bytes).c_str(), versionText);
    return false;
  }
  if (print) std::printf("vantoki-host %s\n%s\n", VANTOKI_VERSION, versionText);
  return true;
}

// How a run with the plug-in loaded ended.
struct Ending {
  RunEnd end = RunEnd::kDone;
  ExitStatus status = ExitStatus::kHeadlines;
  int outputError = 0;  // the error of a failed write to standard output
};

// Everything the host does with the plug-in loaded: check its protocol,
// then print the versions or run the rounds.
Ending runWithPlugin(const PluginLibrary& plugin, const std::string& path,
                     const Options& options) {
  Ending ending;
  if (!checkVersion(plugin, path, options.version)) {
    ending.status = ExitStatus::kPluginFailed;
    return ending;
  }
  if (options.version) {
    ending.outputError = flushError();
    if (ending.outputError != 0) ending.end = RunEnd::kOutputFailed;
    return ending;
  }
  if (options.format() == Format::kRaw) useBinaryStandardOutput();
  useBinaryStandardInput();
  RunSettings settings;
  settings.pages = options.pages;
  settings.rounds = options.rounds();
  settings.every = options.every.value_or(0);
  settings.download = options.download;
  settings.quiet = options.quiet;
  Output output(options.format(), options.pages.size() > 1);
  Rounds rounds(&plugin, &output, settings);
  ending.end = rounds.run(&ending.status);
  ending.outputError = output.error();
  return ending;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: also a write to a closed pipe must end the run with its
  // status, and an interrupt must find everything in order.
  catchInterrupts();
  useTheLocalesCharacterSet();
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) return usageError(error);
  if (options.help) return printAndExit(usageText());
  if (options.raw && standardOutputIsTerminal()) {
    // The plug-in's bytes are the page's: a terminal would take its
    // controls for commands.
    return usageError(
        "--raw writes the page's bytes unchanged, controls included: send "
        "it to a file or a pipe, not to a terminal");
  }
  std::string pluginPath;
  if (!pluginPathFor(options, &pluginPath)) {
    return exitWith(ExitStatus::kPluginFailed);
  }
  const std::string dir =
      !options.dir.empty() ? options.dir : directoryOf(pluginPath);
  if (options.settings) return printAndExit(settingsReport(dir));

  PluginLibrary plugin;
  if (!plugin.open(pluginPath.c_str(), &error)) {
    std::fprintf(stderr, "vantoki-host: %s\n", error.c_str());
    return exitWith(ExitStatus::kPluginFailed);
  }
  plugin.load(newHostBlock(dir.data(), dir.size()),
              static_cast<int32_t>(dir.size()));
  const Ending ending = runWithPlugin(plugin, pluginPath, options);
  plugin.unload();
  plugin.close();
  switch (ending.end) {
    case RunEnd::kInterrupted: exitAsInterrupted();
    case RunEnd::kOutputFailed: return outputError(ending.outputError);
    case RunEnd::kPluginFailed: return exitWith(ExitStatus::kPluginFailed);
    case RunEnd::kDone: break;
  }
  return exitWith(ending.status);
}
