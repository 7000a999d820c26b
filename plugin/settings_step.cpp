#include "plugin/settings_step.h"

#include <cstdint>
#include <cstring>

#include "platform/win32.h"
#include "plugin/globals.h"
#include "text/settings_file.h"
#include "text/text_string.h"

namespace vantoki {

void readSettings() {
  if (pluginDirectory == nullptr) return;
  TextString path;
  TextString key(kHeadlineCountKey);
  TextString value;
  path.assign(pluginDirectory);
  path.append(kPathSeparator);
  path.append(kSettingsFileName);
  // A path cut short by a failed allocation would name another file.
  const size_t expected = std::strlen(pluginDirectory) +
                          std::strlen(kPathSeparator) +
                          std::strlen(kSettingsFileName);
  if (std::strlen(path.text()) != expected) return;
  if (key.equals(kHeadlineCountKey) == 0) return;
  if (findSetting(path.text(), key, &value) == 1) {
    const int32_t count = settingNumber(value.text());
    headlineCount = count < 1 ? 1 : count;
  }
}

}  // namespace vantoki
