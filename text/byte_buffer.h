// ByteBuffer: a block of bytes on the C heap that moves into a block of
// another size when it must grow.
//
// The mechanics of growing a buffer live here: take the new block, copy the
// bytes that are kept, release the old block, and report a failure without
// losing anything. The growth rules stay with the users: a line reader's
// field grows in 1024-byte steps, a TextString takes exactly the size it
// needs, the answer of a request doubles.
//
// Invariant: data() is null and capacity() is 0, or data() is a block from
// malloc of capacity() bytes that the buffer owns.
#ifndef VANTOKI_TEXT_BYTE_BUFFER_H_
#define VANTOKI_TEXT_BYTE_BUFFER_H_

#include <cstddef>

namespace vantoki {

// A new block from malloc of size bytes that starts with the first keep
// bytes at from (keep <= size; from may be null when keep is 0); the rest
// is undefined. Answers null when the heap cannot supply it.
char* newBlockWith(const void* from, std::size_t keep, std::size_t size);

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Releases the block.
  ~ByteBuffer();

  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Moves the first keep bytes (keep <= capacity() and keep <= capacity)
  // into a new block of exactly capacity bytes and releases the old block.
  // Answers false, leaving the buffer as it was, when the heap cannot
  // supply the new block.
  bool resize(std::size_t capacity, std::size_t keep);

  // Hands the block to the caller, who releases it with free; the buffer
  // is empty afterwards.
  char* release();

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace vantoki

#endif  // VANTOKI_TEXT_BYTE_BUFFER_H_
