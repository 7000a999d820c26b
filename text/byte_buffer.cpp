/*
 * Allocates, copies and frees the blocks behind ByteBuffer, which takes a fresh block on every
 * resize.
 */
#include "text/byte_buffer.h"

#include <cstdlib>
#include <cstring>

namespace vantoki {

char* newBlockWith(const void* from, std::size_t keep, std::size_t size) {
  if (keep > size) return nullptr;
  // malloc(0) may answer null: a block always has at least one byte.
  char* block = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (block != nullptr && keep > 0) std::memcpy(block, from, keep);
  return block;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::resize(std::size_t capacity, std::size_t keep) {
  // Checked against the old capacity too, because the keep bytes are copied out of the old block.
  if (keep > capacity_) return false;
  char* block = newBlockWith(data_, keep, capacity);
  if (block == nullptr) return false;
  // The old block is freed only after the new one exists, so a failure leaves the buffer whole.
  std::free(data_);
  data_ = block;
  capacity_ = capacity;
  return true;
}

char* ByteBuffer::release() {
  char* block = data_;
  data_ = nullptr;
  capacity_ = 0;
  return block;
}

}  // namespace vantoki
