// vantoki-host: a host application for the headline plug-in, on the command
// line. It loads the plug-in once, and for each page (a file, a URL it
// downloads, or standard input) hands execute a file and prints what the
// plug-in answers; with --every or --count it does so round after round,
// showing only what changed, until the rounds are done or it is
// interrupted, and unloads the plug-in at the end.
//
// Exit status: see host/exit_status.h (the usage text prints the list). An
// interrupt ends the host as the signal would (130 on Windows), wherever
// it is: the calls that nothing cuts short (the options' reading of a
// --pages file, load) run while the host has nothing to clean up, and an
// interrupt ends them at once.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/locations.h"
#include "host/cli/options.h"
#include "host/cli/settings_report.h"
#include "host/cli/usage.h"
#include "host/exit_status.h"
#include "host/follow/state_file.h"
#include "host/messages.h"
#include "host/protocol/plugin_blocks.h"
#include "host/protocol/plugin_calls.h"
#include "host/protocol/plugin_library.h"
#include "host/run/output.h"
#include "host/run/round_services.h"
#include "host/run/rounds.h"
#include "host/system/command_line.h"
#include "host/system/interrupts.h"
#include "host/system/paths.h"
#include "host/system/standard_streams.h"
#include "host/system/utc_clock.h"
#include "platform/win32.h"
#include "plugin/answer_texts.h"
#include "version.h"

namespace {

using namespace vantoki;

int exitWith(ExitStatus status) { return static_cast<int>(status); }

int usageError(const std::string& why) {
  sayWithHint(why, kTryHelp);
  return exitWith(ExitStatus::kUsage);
}

// Ends the run after a failed write to standard output. A reader that has
// gone (a closed pipe: `vantoki-host ... | head -1`) has all it wanted:
// the run ends quietly, with the status it had so far. Any other failure
// (a full disk, /dev/full) is said, with status 74.
int outputError(int error, ExitStatus statusSoFar) {
  if (error == EPIPE) return exitWith(statusSoFar);
  say(std::string("cannot write to standard output: ") + std::strerror(error));
  return exitWith(ExitStatus::kOutputFailed);
}

// Flushes standard output. Answers 0, or the error of a write to it that
// failed.
int flushError() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  return standardOutputError();
}

// Prints text on standard output and ends the run with its status.
int printAndExit(const std::string& text) {
  // A text larger than stdio's buffer is written during fwrite: its error
  // is seen there.
  errno = 0;
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    error = standardOutputError();
  }
  if (error == 0) error = flushError();
  return error == 0 ? exitWith(ExitStatus::kOk)
                    : outputError(error, ExitStatus::kOk);
}

// Asks for the version and checks the protocol; prints the plug-in's
// protocol answer when asked to (the host's own version is out already).
bool pluginSpeaksOurProtocol(const PluginLibrary& plugin,
                             const std::string& path, bool print) {
  std::string why;
  switch (checkVersion(plugin, &why)) {
    case VersionCheck::kBrokeBlocks:
      say(path + ": getversion: " + why);
      return false;
    case VersionCheck::kOther:
      say("the plug-in " + path + " speaks " + why + ", not " + versionText);
      return false;
    case VersionCheck::kOurs: break;
  }
  if (print) std::printf("%s\n", versionText);
  return true;
}

// How a run with the plug-in loaded ended.
struct Ending {
  RunEnd end = RunEnd::kDone;
  ExitStatus status = ExitStatus::kOk;
  int outputError = 0;  // the error of a failed write to standard output
};

// Everything the host does with the plug-in loaded: check its protocol,
// then print the versions or run the rounds (with the state, when open).
Ending runWithPlugin(const PluginLibrary& plugin, const std::string& path,
                     const Options& options, StateFile* state) {
  Ending ending;
  if (!pluginSpeaksOurProtocol(plugin, path, options.version)) {
    ending.status = ExitStatus::kPluginFailed;
    return ending;
  }
  if (options.version) {
    ending.outputError = flushError();
    if (ending.outputError != 0) ending.end = RunEnd::kOutputFailed;
    return ending;
  }
  if (options.format() == Format::kRaw || options.format() == Format::kAtom) {
    useBinaryStandardOutput();
  }
  useBinaryStandardInput();
  RunSettings settings;
  settings.pages = options.pages;
  settings.rounds = options.rounds();
  settings.every = options.every.value_or(0);
  settings.download = options.download;
  settings.quiet = options.quiet;
  settings.state = state;
  settings.feedFile = options.output;
  settings.landmarks = options.pageLandmarks;
  settings.showLandmarks = options.showLandmarks;
  Output output(options.format(), options.pages.size() > 1, stdout);
  if (options.every) output.stampRounds();
  SystemPages pages(settings.download);
  PluginAsker asker(&plugin);
  SystemClock clock;
  Rounds rounds({&pages, &asker, &clock}, &output, settings);
  ending.end = rounds.run(&ending.status);
  ending.outputError = output.error();
  return ending;
}

// Opens the state file of --state, for the whole run. Answers 0 with the
// state open (or none asked for), or the status to end with, why said in
// one line.
int openState(const Options& options, StateFile* state) {
  if (options.state.empty() || options.version) return 0;
  std::string why;
  const StateError error = state->open(options.state, kStateWaitSeconds,
                                       interrupted, utcSeconds(), &why);
  for (const std::string& note : state->takeNotes()) {
    say(note);
  }
  if (error == StateError::kNone) return 0;
  // An interrupt may also cut short the state's reading (a FIFO).
  if (error == StateError::kInterrupted || interrupted()) exitAsInterrupted();
  say(why);
  return exitWith(error == StateError::kBusy ? ExitStatus::kStateBusy
                  : error == StateError::kLockFailed
                      ? ExitStatus::kNotWritten
                      : ExitStatus::kStateUnusable);
}

// Stores in *forPlugin the settings folder at path as the plug-in takes
// it, and answers true; or says why load must not be handed it (a path the
// plug-in cannot be given, a settings file that is no plain file) and
// answers false.
bool settingsFolderForPlugin(const std::string& path, std::string* forPlugin) {
  if (!pluginPathOf(path, forPlugin)) {
    say("the settings folder " + path +
        " cannot be written in the system's code page, in which the plug-in "
        "takes it: name another with --dir");
    return false;
  }
  const std::string refusal = settingsFileRefusal(path);
  if (refusal.empty()) return true;
  say(refusal);
  return false;
}

// Loads the plug-in at pluginPath, hands load the folder, runs, unloads.
int runPlugin(const Options& options, const std::string& pluginPath,
              const std::string& folder) {
  // The state comes first: a run that must wait for another, or cannot
  // use its state, loads nothing.
  StateFile state;
  const int stateStatus = openState(options, &state);
  if (stateStatus != 0) return stateStatus;
  PluginLibrary plugin;
  std::string why;
  if (!plugin.open(pluginPath.c_str(), &why)) {
    say(why);
    return exitWith(ExitStatus::kPluginFailed);
  }
  // load may read its settings file for minutes (a large one), and nothing
  // cuts a call of the plug-in's short; no temporary file exists yet (the
  // state's lock stays in any case): an interrupt ends the host at once.
  callEndingOnInterrupt([&] {
    plugin.load(newHostBlock(folder.data(), folder.size()),
                static_cast<int32_t>(folder.size()));
  });
  const Ending ending = runWithPlugin(plugin, pluginPath, options,
                                      state.isOpen() ? &state : nullptr);
  plugin.unload();
  plugin.close();
  switch (ending.end) {
    case RunEnd::kInterrupted: exitAsInterrupted();
    case RunEnd::kOutputFailed:
      return outputError(ending.outputError, ending.status);
    case RunEnd::kPluginFailed: return exitWith(ExitStatus::kPluginFailed);
    case RunEnd::kDone: break;
  }
  return exitWith(ending.status);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: also a write to a closed pipe must end the run with its
  // status, and an interrupt must find everything in order.
  catchInterrupts();
  useTheLocalesCharacterSet();
  // The command line in UTF-8, as the user typed it, whatever the code
  // page (host/system/command_line.h).
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  if (arguments.empty()) return usageError("cannot read the command line");
  std::vector<char*> words;
  for (std::string& argument : arguments) words.push_back(&argument[0]);
  words.push_back(nullptr);
  Options options;
  std::string why;
  // The options' reading reads the --pages file, which may wait without
  // end (a FIFO that no one writes to): an interrupt ends the host at once.
  bool parsed = false;
  callEndingOnInterrupt([&] {
    parsed = parseOptions(static_cast<int>(arguments.size()), words.data(),
                          &options, &why);
  });
  if (!parsed) return usageError(why);
  if (options.help) return printAndExit(usageText());
  if (options.completion) return printAndExit(bashCompletion());
  if (options.listing) return printAndExit(optionListing());
  if (options.raw && standardOutputIsTerminal()) {
    // The plug-in's bytes are the page's: a terminal would take its
    // controls for commands.
    return usageError(
        "--raw writes the page's bytes unchanged, controls included: send "
        "it to a file or a pipe, not to a terminal");
  }
  // The host's version comes first, whatever becomes of the plug-in.
  if (options.version) std::printf("vantoki-host %s\n", VANTOKI_VERSION);
  std::string pluginPath;
  if (!findPlugin(options.plugin, &pluginPath, &why)) {
    say(why);
    return exitWith(ExitStatus::kPluginFailed);
  }
  const SettingsFolder folder =
      chooseSettingsFolder(options.dir, kSystemSettingsFolder, pluginPath);
  std::string folderForPlugin;
  if (!settingsFolderForPlugin(folder.path, &folderForPlugin)) {
    return exitWith(ExitStatus::kPluginFailed);
  }
  // --version goes with anything, and wins over --settings as --help does.
  if (options.settings && !options.version) {
    // The report reads the settings file as load does, for as long.
    std::string report;
    callEndingOnInterrupt([&] {
      report = settingsReport(folder.path, folderForPlugin,
                              describeSettingsFolder(folder));
    });
    return printAndExit(report);
  }
  return runPlugin(options, pluginPath, folderForPlugin);
}
