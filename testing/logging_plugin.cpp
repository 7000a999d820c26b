// Test helper: a plug-in that stands in front of the real one and writes a
// line to a log for each call a host makes, so that a test sees how often
// load, getversion, execute and unload were called, and in what order.
//   VANTOKI_LOGGED_PLUGIN  the real plug-in's path
//   VANTOKI_CALL_LOG       the log, appended to: "load", "getversion",
//                          "execute", "unload", a line each
//   VANTOKI_EXECUTE_ANSWERS  when set, execute misbehaves instead of
//                          passing the call on: "none" answers no block,
//                          "short" a block of 2 bytes with the count 100000
// Without the real plug-in every call answers as a broken plug-in would
// (0, or no block).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/protocol/plugin_blocks.h"
#include "host/protocol/plugin_library.h"
#include "plugin/exports.h"

namespace {

vantoki::PluginLibrary* real() {
  static vantoki::PluginLibrary library;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const char* path = std::getenv("VANTOKI_LOGGED_PLUGIN");
    std::string error;
    if (path == nullptr || !library.open(path, &error)) {
      std::fprintf(
          stderr, "logging plug-in: %s\n",
          path == nullptr ? "VANTOKI_LOGGED_PLUGIN is not set" : error.c_str());
    }
  }
  return &library;
}

void log(const char* call) {
  const char* path = std::getenv("VANTOKI_CALL_LOG");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", call);
  std::fclose(file);
}

}  // namespace

extern "C" {

int32_t VANTOKI_CDECL load(HGLOBAL block, int32_t count) {
  log("load");
  return real()->load != nullptr ? real()->load(block, count) : 0;
}

HGLOBAL VANTOKI_CDECL getversion(int32_t* count) {
  log("getversion");
  return real()->getversion != nullptr ? real()->getversion(count) : nullptr;
}

HGLOBAL VANTOKI_CDECL execute(HGLOBAL block, int32_t* count) {
  log("execute");
  if (const char* answers = std::getenv("VANTOKI_EXECUTE_ANSWERS")) {
    GlobalFree(block);
    if (std::strcmp(answers, "short") != 0) return nullptr;
    *count = 100000;
    return vantoki::newHostBlock("ab", 2);
  }
  return real()->execute != nullptr ? real()->execute(block, count) : nullptr;
}

int32_t VANTOKI_CDECL unload(void) {
  log("unload");
  return real()->unload != nullptr ? real()->unload() : 0;
}

}  // extern "C"
