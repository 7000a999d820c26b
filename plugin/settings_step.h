// The settings step of load: reads the headline count from the settings
// file in the plug-in's directory.
#ifndef VANTOKI_PLUGIN_SETTINGS_STEP_H_
#define VANTOKI_PLUGIN_SETTINGS_STEP_H_

#include <cstdint>

#include "text/text_string.h"

namespace vantoki {

// The settings file's name inside the plug-in's directory.
constexpr char kSettingsFileName[] = "vantoki.dat";

// The key whose value becomes headlineCount.
constexpr char kHeadlineCountKey[] = "headlines";

// Stores in *path the settings file's path for a plug-in directory:
// directory + kPathSeparator + kSettingsFileName. The separator is always
// added, even after a directory that ends in one. Answers false, the path
// then being of no use, when the heap cannot hold it.
bool settingsFilePath(const char* directory, TextString* path);

// The headline count that the settings file in directory sets: its
// kHeadlineCountKey value read as settingNumber reads it, and 1 when that
// is below 1. Answers true with *count; false, leaving *count alone, when
// there is no file, no matching line, or not heap enough to read it.
bool settingsHeadlineCount(const char* directory, int32_t* count);

// Sets headlineCount from the settings file in pluginDirectory, when there
// is a directory and settingsHeadlineCount finds a count; otherwise
// headlineCount keeps its value.
void readSettings();

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_SETTINGS_STEP_H_
