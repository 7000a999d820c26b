// One page's entry of a state file, taken from its tree into the page's
// record (host/follow/page_memory.h): each field checked again as
// host/follow/state_format.h says; one that fails is dropped with a note,
// and the rest of the page kept. The reader (host/follow/state_reader.h)
// builds the tree of each entry as it reads the file, one at a time.
#ifndef VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_
#define VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "host/follow/page_memory.h"

namespace vantoki {

// Turns each page entry's tree into a PageMemory in *pages, in the file's
// order, with a note for each entry or field that could not be taken, its
// times held to now (UTC, seconds since 1970; host/follow/state_format.h).
class EntryTaker {
 public:
  EntryTaker(std::int64_t now, StatePages* pages,
             std::vector<std::string>* notes)
      : now_(now), pages_(pages), notes_(notes) {}

  // Adds text, one line, to the notes.
  void note(std::string text) { notes_->push_back(std::move(text)); }

  // Takes entry (an element of "pages") into *pages, with a note naming
  // the page and each field dropped. An entry that names no page, or a
  // page that an earlier entry named, is dropped whole, with a note.
  // Throws std::bad_alloc when memory runs out.
  void take(const nlohmann::json& entry);

 private:
  std::int64_t now_;
  StatePages* pages_;
  std::vector<std::string>* notes_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_
