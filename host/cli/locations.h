// host/cli/: the command line (main, the options table, the pages file, where
// files are found, the settings report).
//
// Where the host finds what it hands the plug-in: the plug-in itself, and
// the folder that load reads vantoki.dat from.
//
// The plug-in: --plugin's path; else the plug-in beside the host; else the
// one where an installation puts it (../lib/vantoki from the host's folder
// on Linux), when it is there.
// The settings folder: --dir; else the user's settings folder
// ($XDG_CONFIG_HOME/vantoki, by default ~/.config/vantoki) when it holds
// vantoki.dat; else the system's (/etc/vantoki on POSIX) when it holds
// vantoki.dat; else the plug-in's own folder. load still takes one folder:
// the choice is the host's. A vantoki.dat that is no plain file (a device,
// a FIFO) counts as there, without being opened, and is then refused
// (settingsFileRefusal): load would read it without end.
#ifndef VANTOKI_HOST_CLI_LOCATIONS_H_
#define VANTOKI_HOST_CLI_LOCATIONS_H_

#include <string>
#include <vector>

namespace vantoki {

// The plug-in to load, from --plugin's value (empty when not given).
// False, with the reason in *why, when the host cannot tell where it
// is itself.
bool findPlugin(const std::string& option, std::string* path, std::string* why);

// How the settings folder was chosen.
enum class SettingsSource {
  kOption,  // --dir
  kUser,    // the user's settings folder holds vantoki.dat
  kSystem,  // the system's settings folder holds vantoki.dat
  kPlugin,  // the plug-in's folder
};

struct SettingsFolder {
  std::string path;
  SettingsSource source = SettingsSource::kPlugin;
  // The settings folders looked in before the chosen one that held none,
  // in order.
  std::vector<std::string> passedOver;
};

// The folder handed to load, from --dir's value (empty when not given),
// the system's settings folder (kSystemSettingsFolder; empty for none) and
// the plug-in's path.
SettingsFolder chooseSettingsFolder(const std::string& option,
                                    const std::string& systemFolder,
                                    const std::string& pluginPath);

// How the folder was chosen, as --settings says it.
std::string describeSettingsFolder(const SettingsFolder& folder);

// Why the host must not hand load folder, in one line that names the
// file, or empty when it may: its vantoki.dat stands there but is no plain
// file (a device such as /dev/zero, a FIFO, a socket; links followed),
// which load would read without end, or wait on for a writer, and no call
// of the plug-in's can be cut short. Never opens the file. A missing file,
// or a folder by that name (which load reads as no file), is no reason.
std::string settingsFileRefusal(const std::string& folder);

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_LOCATIONS_H_
