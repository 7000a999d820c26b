/*
 * Stream's default bodies: malloc and free for memory, size answering length, peek offering no
 * bytes, and 1 from both status queries.
 */
#include "stream/stream.h"

#include <cstdlib>

namespace vantoki {

Stream::~Stream() = default;

void* Stream::operator new(std::size_t size) noexcept {
  return std::malloc(size);
}

void Stream::operator delete(void* stream) noexcept { std::free(stream); }

int32_t Stream::size() { return length; }

uint32_t Stream::peek(const uint8_t**) { return 0; }

int32_t Stream::firstStatus() { return 1; }

int32_t Stream::secondStatus() { return 1; }

}  // namespace vantoki
