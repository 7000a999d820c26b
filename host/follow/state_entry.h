// One page's entry of a state file, taken from its tree into the page's
// record (host/follow/page_memory.h): each field checked again as
// host/follow/state_format.h says; one that fails is dropped with a note,
// and the rest of the page kept. The reader (host/follow/state_reader.h)
// builds the tree of each entry as it reads the file, one at a time.
#ifndef VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_
#define VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/follow/page_memory.h"

namespace vantoki {

// Builds one page entry's tree from the parser's events, moving each value
// into place: the answers' bytes, most of the file, are not copied on the
// way. A pointer on the stack is never to an element of a container that
// is still growing: only the innermost container grows.
class EntryBuilder {
 public:
  explicit EntryBuilder(nlohmann::json* root) : root_(root) {}

  void key(std::string& name) { key_ = std::move(name); }
  void value(nlohmann::json value) { place(std::move(value)); }
  void open(bool array) {
    stack_.push_back(
        place(array ? nlohmann::json::array() : nlohmann::json::object()));
  }
  void close() { stack_.pop_back(); }

 private:
  nlohmann::json* place(nlohmann::json value) {
    if (stack_.empty()) return &(*root_ = std::move(value));
    nlohmann::json* top = stack_.back();
    if (top->is_array()) {
      top->push_back(std::move(value));
      return &top->back();
    }
    return &((*top)[key_] = std::move(value));
  }

  nlohmann::json* root_;
  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

// Turns each page entry's tree into a PageMemory in *pages, in the file's
// order, with a note for each entry or field that could not be taken, its
// times held to now (UTC, seconds since 1970; host/follow/state_format.h).
class EntryTaker {
 public:
  // With sameAnswer not null (a journal's lines), the pages whose entries
  // hold "same_answer": true go into *sameAnswer as well.
  EntryTaker(std::int64_t now, StatePages* pages,
             std::vector<std::string>* notes,
             std::set<std::string>* sameAnswer = nullptr)
      : now_(now), pages_(pages), notes_(notes), sameAnswer_(sameAnswer) {}

  // Collects into *held the pages of which a time read was held to now
  // (what was read is not what the record holds).
  void collectHeld(std::set<std::string>* held) { held_ = held; }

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
  std::set<std::string>* sameAnswer_;
  std::set<std::string>* held_ = nullptr;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_ENTRY_H_
