#include "host/protocol/plugin_library.h"

#include "host/system/library_loading.h"

namespace vantoki {

PluginLibrary::~PluginLibrary() { close(); }

bool PluginLibrary::open(const char* path, std::string* why) {
  close();
  char message[512] = "";
  library_ = openLibrary(path, message, sizeof message);
  if (library_ == nullptr) {
    *why = std::string("cannot load the plug-in ") + path + ": " + message;
    return false;
  }
  struct {
    const char* name;
    void** slot;
  } exports[] = {
      {"load", reinterpret_cast<void**>(&load)},
      {"getversion", reinterpret_cast<void**>(&getversion)},
      {"execute", reinterpret_cast<void**>(&execute)},
      {"unload", reinterpret_cast<void**>(&unload)},
  };
  for (auto& entry : exports) {
    *entry.slot = librarySymbol(library_, entry.name);
    if (*entry.slot == nullptr) {
      *why = std::string("the plug-in ") + path + " lacks the export " +
             entry.name;
      close();
      return false;
    }
  }
  return true;
}

void PluginLibrary::close() {
  closeLibrary(library_);
  library_ = nullptr;
  load = nullptr;
  getversion = nullptr;
  execute = nullptr;
  unload = nullptr;
}

}  // namespace vantoki
