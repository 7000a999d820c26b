/*
 * Moves bytes across the host boundary: takeHostText copies a host block into a new NUL-ended heap
 * buffer and frees the block whatever happens, while answerBytes and answerText build a host block
 * exactly as large as its content and report that size.
 */
#include "plugin/host_block.h"

#include <cstdlib>
#include <cstring>

namespace vantoki {

char* takeHostText(HGLOBAL block, int32_t count) {
  // Example: a count of -5 becomes 0, giving a one-byte buffer that holds only the NUL.
  if (block == nullptr || count < 0) count = 0;
  // A count beyond the block would read memory that is not the host's text.
  if (count > 0 && static_cast<SIZE_T>(count) > GlobalSize(block)) {
    count = static_cast<int32_t>(GlobalSize(block));
  }
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(count) + 1));
  if (copy != nullptr) {
    if (count > 0) std::memcpy(copy, block, static_cast<size_t>(count));
    copy[count] = '\0';
  }
  // Freed only after the copy, since memcpy above reads from the block; freed even when malloc
  // failed.
  if (block != nullptr) GlobalFree(block);
  return copy;
}

HGLOBAL answerBytes(const char* bytes, int32_t count, int32_t* size) {
  if (count < 0) count = 0;
  HGLOBAL block = GlobalAlloc(kHostBlockFlags, static_cast<SIZE_T>(count));
  if (block == nullptr)
    count = 0;
  else if (count > 0)
    std::memcpy(block, bytes, static_cast<size_t>(count));
  if (size != nullptr) *size = count;
  return block;
}

HGLOBAL answerText(const char* text, int32_t* size) {
  return answerBytes(text, lstrlenA(text), size);
}

}  // namespace vantoki
