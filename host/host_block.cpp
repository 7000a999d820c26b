/*
 * Makes blocks for the plug-in and checks the blocks it answers against their counts.
 */
#include "host/host_block.h"

#include <cstdint>
#include <cstring>

#include "platform/host_platform.h"

namespace vantoki {

HGLOBAL newHostBlock(const void* bytes, std::size_t count) {
  // The bound keeps count within the int32_t count passed beside the block, as in main's load
  // call.
  if (count > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  HGLOBAL block = GlobalAlloc(kHostBlockFlags, count);
  // With count 0 nothing is copied, so bytes may then be null.
  if (block != nullptr && count > 0) std::memcpy(block, bytes, count);
  return block;
}

std::string answerBlockFault(HGLOBAL block, int32_t count) {
  std::size_t size = 0;
  // A negative count is refused first, so the size_t casts below only see counts of 0 or more.
  if (count < 0)
    return "the plug-in answered the count " + std::to_string(count);
  if (recordedBlockSize(block, &size) &&
      size != static_cast<std::size_t>(count)) {
    return "the plug-in's answer block holds " + std::to_string(size) +
           " bytes, its count says " + std::to_string(count);
  }
  // count - 1 is read only when count is above 0.
  if (count > 0 && static_cast<const char*>(block)[count - 1] == '\0') {
    return "the plug-in's answer ends in a NUL";
  }
  return std::string();
}

}  // namespace vantoki
