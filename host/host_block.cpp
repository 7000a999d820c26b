#include "host/host_block.h"

#include <cstdint>
#include <cstring>

namespace vantoki {

HGLOBAL newHostBlock(const void* bytes, std::size_t count) {
  if (count > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  HGLOBAL block = GlobalAlloc(kHostBlockFlags, count);
  if (block != nullptr && count > 0) std::memcpy(block, bytes, count);
  return block;
}

}  // namespace vantoki
