/*
 * Builds the settings file's path from the plug-in directory, looks up the headline-count key
 * there through findSetting and settingNumber, and stores the result, raised to at least 1, in
 * headlineCount; any failure along the way leaves headlineCount unchanged.
 */
#include "plugin/settings_step.h"

#include <cstdint>
#include <cstring>

#include "platform/win32.h"
#include "plugin/globals.h"
#include "text/settings_file.h"

namespace vantoki {

bool settingsFilePath(const char* directory, TextString* path) {
  path->assign(directory);
  path->append(kPathSeparator);
  path->append(kSettingsFileName);
  // A path cut short by a failed allocation would name another file.
  const size_t expected = std::strlen(directory) + std::strlen(kPathSeparator) +
                          std::strlen(kSettingsFileName);
  return std::strlen(path->text()) == expected;
}

bool settingsHeadlineCount(const char* directory, int32_t* count) {
  TextString path;
  TextString key(kHeadlineCountKey);
  TextString value;
  if (!settingsFilePath(directory, &path)) return false;
  // A key copy that does not equal the constant, as after a failed allocation, would look up some
  // other setting.
  if (key.equals(kHeadlineCountKey) == 0) return false;
  if (findSetting(path.text(), key, &value) != 1) return false;
  // The next line raises anything below 1 to 1: a value of 0 or -3 gives 1.
  const int32_t number = settingNumber(value.text());
  *count = number < 1 ? 1 : number;
  return true;
}

void readSettings() {
  if (pluginDirectory == nullptr) return;
  int32_t count = 0;
  if (settingsHeadlineCount(pluginDirectory, &count)) headlineCount = count;
}

}  // namespace vantoki
