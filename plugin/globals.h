// The plug-in's global state, shared by the entry points without a lock:
// the host makes one call at a time.
#ifndef VANTOKI_PLUGIN_GLOBALS_H_
#define VANTOKI_PLUGIN_GLOBALS_H_

#include <cstdint>

namespace vantoki {

// headlineCount before anything sets it.
constexpr int32_t kDefaultHeadlineCount = 8;

// The plug-in's directory as the host gave it to load: an owned
// NUL-terminated heap copy, or null while none is stored. Set by load,
// released by unload.
extern char* pluginDirectory;

// The largest number of headlines that one request answers. Kept for the
// life of the library.
extern int32_t headlineCount;

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_GLOBALS_H_
