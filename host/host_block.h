// The host's side of a block: making one to hand to the plug-in.
#ifndef VANTOKI_HOST_HOST_BLOCK_H_
#define VANTOKI_HOST_HOST_BLOCK_H_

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

// What is wrong with a block the plug-in answered, with its count, by the
// block convention: a count of 0 or more, a block exactly that large where
// the system records block sizes, and no NUL at the end. The empty text
// when nothing is.
std::string answerBlockFault(HGLOBAL block, int32_t count);

}  // namespace vantoki

#endif  // VANTOKI_HOST_HOST_BLOCK_H_
