// The four entry points that the host calls, with C linkage and the
// caller-cleans (cdecl) convention. The host calls them one at a time: load
// once, first; getversion and execute as often as it needs; unload last.
#ifndef VANTOKI_PLUGIN_EXPORTS_H_
#define VANTOKI_PLUGIN_EXPORTS_H_

#include <cstdint>

#include "platform/win32.h"

extern "C" {

// Keeps a copy of the plug-in's directory (count bytes of block), releases
// block, and reads the settings in that directory. Always answers 1.
VANTOKI_EXPORT int32_t VANTOKI_CDECL load(HGLOBAL block, int32_t count);

// Answers a new block holding the 12 bytes "HEADLINE/1.0" and stores 12
// through count.
VANTOKI_EXPORT HGLOBAL VANTOKI_CDECL getversion(int32_t* count);

// Reads the page file whose path is in block (*count bytes), releases
// block, and answers a new block with one bulleted line per headline, or
// one of the two messages; its size is stored through count.
VANTOKI_EXPORT HGLOBAL VANTOKI_CDECL execute(HGLOBAL block, int32_t* count);

// Releases the stored directory. Always answers 1.
VANTOKI_EXPORT int32_t VANTOKI_CDECL unload(void);

}  // extern "C"

namespace vantoki {

// The entry points' types, with their calling convention, for a host that
// finds them in the library at run time: they are the declarations above,
// so the two cannot disagree.
using LoadFn = decltype(&load);
using GetVersionFn = decltype(&getversion);
using ExecuteFn = decltype(&execute);
using UnloadFn = decltype(&unload);

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_EXPORTS_H_
