#include "host/cli/settings_report.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "host/files.h"
#include "plugin/globals.h"
#include "plugin/settings_step.h"
#include "text/settings_file.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// Whether key is the headlines key but for blanks around it and letter
// case: a line meant as the setting that load passes over.
bool nearlyTheKey(const std::string& key) {
  std::size_t begin = 0;
  std::size_t end = key.size();
  while (begin < end && (key[begin] == ' ' || key[begin] == '\t')) ++begin;
  while (end > begin && (key[end - 1] == ' ' || key[end - 1] == '\t')) --end;
  std::string folded;
  for (std::size_t i = begin; i < end; ++i) {
    folded +=
        static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
  }
  return folded == kHeadlineCountKey && key != kHeadlineCountKey;
}

// The warnings for the file's lines whose key nearly is the key, read as
// the lookup reads them.
std::string nearMisses(const char* path) {
  std::string warnings;
  SettingsLines lines;
  if (!lines.open(path)) return warnings;
  int32_t line = 0;
  while (const char* key = lines.nextKey(&line)) {
    if (!nearlyTheKey(key)) continue;
    warnings += "warning: line " + std::to_string(line) + ": \"" + key +
                "\" is not the key \"" + kHeadlineCountKey +
                "\": the key is written exactly so, in lower case, with "
                "no spaces around it; load passes over this line\n";
  }
  return warnings;
}

}  // namespace

std::string settingsReport(const std::string& directory,
                           const std::string& pluginDirectory,
                           const std::string& chosen) {
  TextString shown;
  TextString path;
  if (!settingsFilePath(directory.c_str(), &shown) ||
      !settingsFilePath(pluginDirectory.c_str(), &path)) {
    return "settings file: (out of memory)\n";
  }
  std::string report = std::string("settings file: ") + shown.text() + "\n" +
                       "folder: " + chosen + "\n";
  // The file that load reads (as the plug-in takes its path), by the name
  // that shows it.
  const bool present = opensForReading(shown.text());
  report += present ? "present: yes\n" : "present: no\n";
  int32_t count = 0;
  if (settingsHeadlineCount(pluginDirectory.c_str(), &count)) {
    report += "headlines: " + std::to_string(count) + " (from the file's \"" +
              kHeadlineCountKey + "\" line)\n";
  } else {
    report += "headlines: " + std::to_string(kDefaultHeadlineCount) +
              (present ? " (the built-in count: the file has no \"" +
                             std::string(kHeadlineCountKey) + "\" line)\n"
                       : std::string(" (the built-in count: no file)\n"));
  }
  if (present) report += nearMisses(path.text());
  return report;
}

}  // namespace vantoki
