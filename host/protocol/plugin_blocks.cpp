/*
 * Moves byte blocks across the plug-in boundary. newHostBlock copies host bytes into a new global
 * block. takeAnswer checks an answered block against its count with faultOf, copies it only when
 * there is no fault, and frees it in every case.
 */
#include "host/protocol/plugin_blocks.h"

#include <cstdint>
#include <cstring>

#include "host/system/library_loading.h"

namespace vantoki {
namespace {

// What is wrong with an answered block, or the empty text.
std::string faultOf(HGLOBAL block, int32_t count) {
  if (block == nullptr) return "the plug-in answered no block";
  if (count < 0)
    return "the plug-in answered the count " + std::to_string(count);
  const std::size_t expected = static_cast<std::size_t>(count);
  std::size_t size = GlobalSize(block);
  // A recorded size, when there is one, replaces GlobalSize and must equal the count exactly;
  // otherwise the block only has to be at least count bytes.
  if (size < expected ||
      (recordedBlockSize(block, &size) && size != expected)) {
    return "the plug-in's answer block holds " + std::to_string(size) +
           " bytes, its count says " + std::to_string(count);
  }
  if (count > 0 && static_cast<const char*>(block)[count - 1] == '\0') {
    return "the plug-in's answer ends in a NUL";
  }
  return std::string();
}

}  // namespace

HGLOBAL newHostBlock(const void* bytes, std::size_t count) {
  // Counts above INT32_MAX are refused, because the protocol carries counts as int32_t.
  if (count > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  HGLOBAL block = GlobalAlloc(kHostBlockFlags, count);
  if (block != nullptr && count > 0) std::memcpy(block, bytes, count);
  return block;
}

bool takeAnswer(HGLOBAL block, int32_t count, std::string* bytes,
                std::string* why) {
  *why = faultOf(block, count);
  if (why->empty()) {
    bytes->assign(static_cast<const char*>(block),
                  static_cast<std::size_t>(count));
  }
  // The block is freed whether or not its bytes were taken, so the caller must not use or free it
  // afterwards.
  if (block != nullptr) GlobalFree(block);
  return why->empty();
}

}  // namespace vantoki
