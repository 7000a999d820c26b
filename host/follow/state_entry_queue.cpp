/*
 * Passes page entries and notes to an EntryTaker, either directly or through a worker thread that
 * drains a deque of at most kMostWaiting items. A failure on the worker clears the queue, and
 * every later hand answers false.
 */
#include "host/follow/state_entry_queue.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace vantoki {

EntryQueue::EntryQueue(EntryTaker* taker, bool thread) : taker_(taker) {
  try {
    if (thread) thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // Taken on the parser's thread instead.
  }
}

bool EntryQueue::finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  return !failed_;
}

void EntryQueue::takeItem(const Item& item) {
  if (item.isNote) {
    taker_->note(item.note);
  } else {
    taker_->take(item.entry);
  }
}

bool EntryQueue::hand(Item item) {
  if (!thread_.joinable()) {
    if (!failed_) takeItem(item);
    return !failed_;
  }
  std::unique_lock<std::mutex> hold(mutex_);
  // With four items waiting, the parser sleeps here until work pops one or fails.
  changed_.wait(hold,
                [this] { return failed_ || waiting_.size() < kMostWaiting; });
  if (failed_) return false;
  waiting_.push_back(std::move(item));
  changed_.notify_all();
  return true;
}

void EntryQueue::work() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (true) {
    changed_.wait(hold, [this] { return closed_ || !waiting_.empty(); });
    // The deque is empty here only once closed_ is set, so finish's join returns after every
    // queued item is taken.
    if (waiting_.empty()) return;
    Item item = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    // The item is taken unlocked, so the parser can queue the next entry meanwhile.
    hold.unlock();
    bool failed = true;
    bool outOfMemory = false;
    // What leaves this thread ends the program: every failure stays here.
    try {
      takeItem(item);
      failed = false;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const std::exception&) {
      // An entry that could not be taken: the file is damaged.
    }
    hold.lock();
    if (failed) {
      failed_ = true;
      outOfMemory_ = outOfMemory;
      // The notify wakes a hand blocked on a full queue, which then answers false.
      waiting_.clear();
      changed_.notify_all();
      return;
    }
  }
}

}  // namespace vantoki
