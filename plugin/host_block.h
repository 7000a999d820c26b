// Moving bytes across the host boundary.
//
// A block from the host is copied at once and released with GlobalFree; a
// block for the host comes from GlobalAlloc(0x0040), is exactly as large as
// its content and carries no NUL.
#ifndef VANTOKI_PLUGIN_HOST_BLOCK_H_
#define VANTOKI_PLUGIN_HOST_BLOCK_H_

#include <cstdint>

#include "platform/win32.h"

namespace vantoki {

// Copies count bytes of block into a new heap buffer of count + 1 bytes,
// the last one a NUL, and releases block. A null block or a negative count
// gives the empty text; a count beyond the block's size (GlobalSize) takes
// the whole block, so nothing outside the block is read. Answers the
// buffer (the caller frees it with free), or null when the heap is
// exhausted; the block is released in every case.
char* takeHostText(HGLOBAL block, int32_t count);

// Answers a new host block holding the count bytes at bytes and stores
// count through size. When no block can be had, stores 0 and answers null.
HGLOBAL answerBytes(const char* bytes, int32_t count, int32_t* size);

// answerBytes for the bytes of text before its NUL, measured with lstrlenA.
HGLOBAL answerText(const char* text, int32_t* size);

}  // namespace vantoki

#endif  // VANTOKI_PLUGIN_HOST_BLOCK_H_
