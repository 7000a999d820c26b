// PluginLibrary: the plug-in loaded at run time, as a host application
// loads it, with its four entry points found by name.
#ifndef VANTOKI_HOST_PROTOCOL_PLUGIN_LIBRARY_H_
#define VANTOKI_HOST_PROTOCOL_PLUGIN_LIBRARY_H_

#include <string>

#include "plugin/exports.h"

namespace vantoki {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  // Unloads the library (without calling its unload entry point).
  ~PluginLibrary();

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library at path and finds load, getversion, execute and
  // unload. Answers true; or false, with nothing loaded and one line in
  // *why saying what failed ("cannot load the plug-in PATH: REASON" or
  // "the plug-in PATH lacks the export NAME").
  bool open(const char* path, std::string* why);

  // Unloads the library; the entry points are null afterwards.
  void close();

  // The entry points; null while no library is open.
  LoadFn load = nullptr;
  GetVersionFn getversion = nullptr;
  ExecuteFn execute = nullptr;
  UnloadFn unload = nullptr;

 private:
  void* library_ = nullptr;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_PROTOCOL_PLUGIN_LIBRARY_H_
