// The state file's writer: the bytes of a state, as
// host/follow/state_format.h describes them, made in pieces side by side
// for a large state.
#ifndef VANTOKI_HOST_FOLLOW_STATE_WRITER_H_
#define VANTOKI_HOST_FOLLOW_STATE_WRITER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/follow/page_memory.h"
#include "host/follow/state_format.h"

namespace vantoki {

// The state file of pages, version kStateVersion, its first line from
// head; a page with an empty key, which readState drops, is left out.
std::string writeState(const StatePages& pages, const StateHead& head);

// The same bytes in pieces, one after another, made side by side (a large
// state on a few threads): for writing without joining them first. Throws
// std::bad_alloc when memory runs out.
std::vector<std::string> writeStatePieces(const StatePages& pages,
                                          const StateHead& head);

// One page line of a journal: the page's line whole, or, with sameAnswer,
// all of it but its answer and its sightings.
struct JournalLine {
  const std::string* key;  // not empty
  const PageMemory* memory;
  bool sameAnswer;
};

// A journal of lines, its first line from head (which names the file it
// follows). Throws std::bad_alloc when memory runs out.
std::string writeJournal(const std::vector<JournalLine>& lines,
                         const StateHead& head);

// The bytes that seen takes in the file as an entry of "seen", the comma
// between two entries aside. A sighting of one of the answer's headlines
// takes fewer: its seconds alone, in the answer's "first_seen".
std::size_t sightingBytes(const SeenHeadline& seen);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_WRITER_H_
