// The state file's writer: the bytes of a state, as
// host/follow/state_format.h describes them, made in pieces side by side
// for a large state.
#ifndef VANTOKI_HOST_FOLLOW_STATE_WRITER_H_
#define VANTOKI_HOST_FOLLOW_STATE_WRITER_H_

#include <string>
#include <vector>

#include "host/follow/page_memory.h"

namespace vantoki {

// The state file of pages, version kStateVersion; a page with an empty
// key, which readState drops, is left out.
std::string writeState(const StatePages& pages);

// The same bytes in pieces, one after another, made side by side (a large
// state on a few threads): for writing without joining them first. Throws
// std::bad_alloc when memory runs out.
std::vector<std::string> writeStatePieces(const StatePages& pages);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_WRITER_H_
