// The reader's second thread: it takes the page entries of a large state
// file (host/follow/state_entry.h) while the parser reads the next ones
// (host/follow/state_reader.cpp).
#ifndef VANTOKI_HOST_FOLLOW_STATE_ENTRY_QUEUE_H_
#define VANTOKI_HOST_FOLLOW_STATE_ENTRY_QUEUE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "host/follow/state_entry.h"

namespace vantoki {

// Hands the parser's page entries (and notes) to an EntryTaker on a thread
// of its own (for a large file: a thread costs more than a small one's
// reading), so that parsing one entry and taking the one before it run
// side by side. At most kMostWaiting entries wait: memory stays a few
// pages' trees. Without a thread (a small file, or none could be made)
// each is taken at once. An allocation failure on the taker's side stops it;
// every later hand-over then answers false.
class EntryQueue {
 public:
  // With thread false, or when no thread can be made, every entry is taken
  // on the caller's thread, as it is handed over.
  EntryQueue(EntryTaker* taker, bool thread);
  ~EntryQueue() { finish(); }

  EntryQueue(const EntryQueue&) = delete;
  EntryQueue& operator=(const EntryQueue&) = delete;

  // Hands over a page entry, or a note, to be taken in turn. Answers false
  // when the taker has failed (nothing more is taken).
  bool entry(nlohmann::json entry) {
    return hand(Item{std::move(entry), {}, false});
  }
  bool note(std::string text) {
    return hand(Item{nlohmann::json(), std::move(text), true});
  }

  // Waits for every entry handed over to be taken. Answers false when the
  // taker failed (outOfMemory() says how).
  bool finish();

  // After finish answered false: whether the taker ran out of memory
  // (else an entry could not be taken).
  bool outOfMemory() const { return outOfMemory_; }

 private:
  static constexpr std::size_t kMostWaiting = 4;

  struct Item {
    nlohmann::json entry;
    std::string note;
    bool isNote;
  };

  void takeItem(const Item& item);
  bool hand(Item item);
  void work();

  EntryTaker* taker_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;
  bool closed_ = false;
  bool failed_ = false;  // written under mutex_, or with no thread
  bool outOfMemory_ = true;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_ENTRY_QUEUE_H_
