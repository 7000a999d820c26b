// The host's side of a block: making one to hand to the plug-in, and taking
// one that the plug-in answered.
#ifndef VANTOKI_HOST_PROTOCOL_PLUGIN_BLOCKS_H_
#define VANTOKI_HOST_PROTOCOL_PLUGIN_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace vantoki {

// A new block holding the count bytes at bytes, allocated as the plug-in
// releases it (GlobalAlloc with kHostBlockFlags). The plug-in takes it over
// with the call it is handed to. Answers null when memory runs out or when
// count does not fit the 32-bit count that travels beside a block.
HGLOBAL newHostBlock(const void* bytes, std::size_t count);

// Takes a block that the plug-in answered with count, as the block
// convention wants it: a block, a count of 0 or more, a block at least that
// large (exactly that large where the system records block sizes), and no
// NUL at the end. Releases the block in every case. Answers true with the
// block's bytes in *bytes; or false with what is wrong in *why (a phrase
// that starts "the plug-in").
bool takeAnswer(HGLOBAL block, int32_t count, std::string* bytes,
                std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PROTOCOL_PLUGIN_BLOCKS_H_
