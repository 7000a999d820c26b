#include "stream/stream.h"

namespace vantoki {

Stream::~Stream() = default;

int32_t Stream::size() { return length; }

int32_t Stream::firstStatus() { return 1; }

int32_t Stream::secondStatus() { return 1; }

}  // namespace vantoki
