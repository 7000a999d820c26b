/*
 * Gives the POSIX side of the host's paths: names go to the system as their bytes, the folders
 * come from the install layout's build-time macros, and splitting and joining go by "/" alone.
 */
#include "host/system/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "install_layout.h"

namespace vantoki {

const char kInstalledPluginFolder[] = VANTOKI_PLUGIN_FROM_HOST;
const char kSystemSettingsFolder[] = VANTOKI_SYSTEM_SETTINGS_FOLDER;
const bool kHasUserSettingsFolder = true;

std::FILE* openFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool pluginPathOf(const std::string& path, std::string* out) {
  *out = path;
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file directly under the root, such as "/x", keeps "/" as its folder rather than an empty
  // string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);  // npos + 1 is 0
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool userConfigDirectory(std::string* out) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    *out = config;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  *out =
      std::string(home) + (std::strcmp(home, "/") == 0 ? "" : "/") + ".config";
  return true;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string folder(4096, '\0');
  // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from 4096 until
  // the folder fits; any other failure leaves the path relative.
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    if (errno != ERANGE) return "./" + path;  // a path still, if relative
    folder.resize(folder.size() * 2);
  }
  // Cuts the buffer back to the folder's length, dropping the NUL padding.
  folder.resize(std::strlen(folder.c_str()));
  return folder + (folder == "/" ? "" : "/") + path;
}

}  // namespace vantoki
