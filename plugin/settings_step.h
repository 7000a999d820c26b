// The settings step of load: reads the headline count from the settings
// file in the plug-in's directory.
#ifndef VANTOKI_PLUGIN_SETTINGS_STEP_H_
#define VANTOKI_PLUGIN_SETTINGS_STEP_H_

namespace vantoki {

// The settings file's name inside the plug-in's directory.
constexpr char kSettingsFileName[] = "vantoki.dat";

// The key whose value becomes headlineCount.
constexpr char kHeadlineCountKey[] = "headlines";

// Looks kHeadlineCountKey up in pluginDirectory + kPathSeparator +
// kSettingsFileName. The separator is always added, even after a directory
// that ends in one. When the key is found its value becomes headlineCount:
// read as settingNumber reads it, and 1 when that is below 1. Without a
// stored directory, a file, a matching line, or heap enough to read it,
// headlineCount keeps its value.
void readSettings();

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_SETTINGS_STEP_H_
