/*
 * Chooses the plug-in's path and the folder that load reads the settings file from, and puts that
 * choice and any refusal of the folder into words. findPlugin answers with an option, the plug-in
 * beside the host, or an installed one. chooseSettingsFolder tries the candidate folders in order
 * and records those it passed over, falling back to the folder of the plug-in path it is given.
 * describeSettingsFolder words that result, and settingsFileRefusal tests the chosen folder's file
 * by its type alone.
 */
#include "host/cli/locations.h"

#include <cstdio>

#include "host/files.h"
#include "host/system/file_paths.h"
#include "host/system/library_loading.h"
#include "host/system/paths.h"
#include "plugin/settings_step.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// Whether folder holds the settings file, at the path load reads: a plain
// file that opens, or something that is no plain file, which is not opened
// (a FIFO would wait for a writer) and is refused once chosen.
bool holdsSettings(const std::string& folder) {
  TextString path;
  if (!settingsFilePath(folder.c_str(), &path)) return false;
  // A regular file counts only if it opens; any other file type counts without being opened; a
  // missing file or a folder does not count.
  switch (fileTypeAt(path.text())) {
    case FileType::kRegular: return opensForReading(path.text());
    case FileType::kOther: return true;
    case FileType::kMissing:
    case FileType::kFolder: break;
  }
  return false;
}

// folder joined with a relative path whose leading "../" steps go up, so
// that the path reads as the system would resolve it.
std::string joinRelative(std::string folder, std::string relative) {
  // Each leading "../" is removed and folder replaced by directoryOf(folder), so the steps up are
  // resolved before joining.
  while (relative.compare(0, 3, "../") == 0) {
    folder = directoryOf(folder);
    relative.erase(0, 3);
  }
  // No separator is added when folder is the separator itself, so a root folder does not gain a
  // doubled one.
  return folder + (folder == kPathSeparator ? "" : kPathSeparator) + relative;
}

}  // namespace

bool findPlugin(const std::string& option, std::string* path,
                std::string* why) {
  if (!option.empty()) {
    *path = absolutePath(option);
    return true;
  }
  std::string folder;
  if (!executableDirectory(&folder)) {
    *why = "cannot tell where the plug-in is; name it with --plugin";
    return false;
  }
  *path = folder + kPathSeparator + kPluginFileName;
  // The plug-in beside the host is kept when it opens, or when no installed folder is configured.
  if (kInstalledPluginFolder[0] == '\0' || opensForReading(*path)) return true;
  const std::string installed = joinRelative(folder, kInstalledPluginFolder) +
                                kPathSeparator + kPluginFileName;
  // Where neither is, the one beside the host is the one to name.
  if (opensForReading(installed)) *path = installed;
  return true;
}

SettingsFolder chooseSettingsFolder(const std::string& option,
                                    const std::string& systemFolder,
                                    const std::string& pluginPath) {
  SettingsFolder folder;
  if (!option.empty()) {
    folder.path = option;
    folder.source = SettingsSource::kOption;
    return folder;
  }
  std::string config;
  if (userConfigDirectory(&config)) {
    // The candidates, in order: the user's config folder joined with "vantoki", then systemFolder
    // when it is given.
    folder.passedOver.push_back(config + kPathSeparator + "vantoki");
  }
  if (!systemFolder.empty()) folder.passedOver.push_back(systemFolder);
  for (std::size_t i = 0; i < folder.passedOver.size(); ++i) {
    if (holdsSettings(folder.passedOver[i])) {
      folder.path = folder.passedOver[i];
      const bool last = i + 1 == folder.passedOver.size();
      // Only the systemFolder entry is last when systemFolder is given, so it alone counts as
      // kSystem; when userConfigDirectory fails, it is the only candidate.
      folder.source = !systemFolder.empty() && last ? SettingsSource::kSystem
                                                    : SettingsSource::kUser;
      folder.passedOver.resize(i);
      return folder;
    }
  }
  // No candidate held the file: source stays kPlugin and passedOver keeps every candidate.
  folder.path = directoryOf(pluginPath);
  return folder;
}

std::string describeSettingsFolder(const SettingsFolder& folder) {
  switch (folder.source) {
    case SettingsSource::kOption: return "given with --dir";
    case SettingsSource::kUser:
      return std::string("the user's settings folder, which holds ") +
             kSettingsFileName;
    case SettingsSource::kSystem:
      return std::string("the system's settings folder, which holds ") +
             kSettingsFileName;
    case SettingsSource::kPlugin: break;
  }
  const std::vector<std::string>& over = folder.passedOver;
  if (over.empty()) return "the plug-in's folder";
  std::string folders = over[0];
  for (std::size_t i = 1; i < over.size(); ++i) {
    // Two folders read "A and B"; three read "A, B and C".
    folders += (i + 1 == over.size() ? " and " : ", ") + over[i];
  }
  return "the plug-in's folder (" + folders +
         (over.size() == 1 ? " holds no " : " hold no ") + kSettingsFileName +
         ")";
}

std::string settingsFileRefusal(const std::string& folder) {
  TextString path;
  if (!settingsFilePath(folder.c_str(), &path)) return std::string();
  // Only the kOther type is refused; when the path cannot be formed the answer is empty as well.
  if (fileTypeAt(path.text()) != FileType::kOther) return std::string();
  return std::string("the settings file ") + path.text() +
         " is not a plain file (a device, a FIFO or a socket), which the "
         "plug-in's load would read without end: make it a plain file, or "
         "name another folder with --dir";
}

}  // namespace vantoki
