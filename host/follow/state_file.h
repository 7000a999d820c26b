// StateFile: what the host remembers of its pages from one run to the next
// (--state FILE), so that a run started by cron or a timer shows only the
// headlines it has not shown before, and asks the server whether a page
// changed instead of downloading it again.
//
// For each page, by its key (the page as the command line gave it, in
// UTF-8, a URL with its password replaced by "***" as redactedUrl does:
// no secret is stored, and two URLs that differ only in their password are
// one page), the file keeps the validators of the page the plug-in last
// answered for, that answer with what the host read of it for a feed, the
// last fetch, a time to rest until, and the headlines seen, each with the
// UTC time it was first seen: the newest kHeadlinesKept by when they were
// last on the page, so that a headline that stays on the page is never
// forgotten while it is there. The format, and what is dropped on reading,
// are in host/follow/state_format.h.
//
// The file never grows past the bound that its reader takes
// (kMostStateBytes): a save that would pass it forgets the oldest
// sightings of the pages that this run did not touch first, then the
// oldest sightings of any page, and says so once; a state that still
// cannot fit is not saved (the old file stays).
//
// One run holds the file from open to the end: a lock on FILE.lock beside
// it (host/system/file_lock.h; created once and left in place), so that
// two runs that overlap take turns. Saving replaces the file atomically
// (host/system/atomic_file.h): a crash or a full disk leaves the last
// saved state whole. A file that cannot be read as a state file of this
// version is never written over. A symbolic link at FILE is followed: the
// lock and the new file are beside the file it leads to, and the link
// stays. What is no plain file (a device, a FIFO; NUL on Windows) is
// refused at once, without waiting for a writer. The missing folders of
// FILE are made, for the user alone, as mkdir -p would.
//
// Each page's record (PageMemory, host/follow/page_memory.h) is the very
// one that the page follows in the run holds (host/follow/followed_page.h):
// a round changes it in place, and a save writes what it holds then;
// nothing is copied between the page and the state.
//
// Use, as the host uses it:
//   once a run (host/cli/main.cpp):
//     switch (state.open(path, kStateWaitSeconds, interrupted, utcSeconds(),
//                        &message)) {
//       case StateError::kNone: say each of state.takeNotes(); break;
//       case StateError::kBusy: say message; exit 75 (EX_TEMPFAIL);
//       case StateError::kInterrupted: exit as interrupted;
//       case StateError::kLockFailed: say message; exit 73 (EX_CANTCREAT);
//       default: say message; exit 65 (EX_DATAERR): the file is unusable;
//     }
//   for each page, once, before its first round (followedPage in
//     host/follow/followed_page.h): state.page(key) gives its record;
//   in each round, for each page (host/run/rounds.cpp), on the record:
//     on a page the plug-in answered: sightings = see(headlines, now): the
//       new ones are shown, and their first-seen times go straight to the
//       report and the feed; the answer with its feed facts is a new
//       KeptAnswer, and the record's validators are the page's;
//     after a failure: no validators, and the server's rest, if any;
//     unless the page is at rest: recordFetch({now, status, HTTP status});
//   after each round: if (state.save(&message) != kNone) say message (the
//     old file is whole; whether the run goes on is the caller's); say each
//     of state.takeNotes().
// Messages are one line each and name the file as given; a caller that
// prints them makes them safe for a terminal as it does any text.
#ifndef VANTOKI_HOST_FOLLOW_STATE_FILE_H_
#define VANTOKI_HOST_FOLLOW_STATE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/page_memory.h"
#include "host/follow/state_format.h"
#include "host/follow/state_reader.h"
#include "host/system/file_lock.h"

namespace vantoki {

// A wait for another run's lock that a caller may take as its default.
constexpr double kStateWaitSeconds = 30;

// The lock file of the state file at statePath: its name with ".lock",
// beside the file that statePath leads to through links.
std::string lockPathOf(const std::string& statePath);

class StateFile {
 public:
  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Makes the file's missing folders, takes the lock on lockPathOf(path),
  // waiting up to waitSeconds (stop, when not null, is asked every 50 ms
  // and may end the wait), then reads the file, its times held to now (the
  // run's time, UTC seconds since 1970; host/follow/state_format.h): a
  // missing file is an empty state (the first run). Answers
  // kNone with the state open; otherwise the state stays closed (the lock
  // released, nothing will be written) and *message holds one line that
  // names the file and what is wrong.
  StateError open(const std::string& path, double waitSeconds, bool (*stop)(),
                  std::int64_t now, std::string* message);

  bool isOpen() const { return open_; }
  const std::string& path() const { return path_; }

  // The page's record, made empty when the state holds none. The page is
  // then one of this run's: its sightings are the last to be forgotten
  // for the bound. Only an open state has records.
  std::shared_ptr<PageMemory> page(const std::string& key);

  // The page's record as read or kept so far, or null when the state holds
  // none; for a look that makes none.
  const PageMemory* find(const std::string& key) const;

  // Writes the state to the file atomically, within the bound (see above:
  // sightings may be forgotten, with a note). Answers kNone; kSaveFailed
  // with *message one line (the file as it was before); kClosed when the
  // state is not open.
  StateError save(std::string* message);

  // The state as the file holds it (what save writes, within no bound).
  std::string serialized() const;

  // The notes since the last call, one line each: the fields that loading
  // dropped, the sightings that saving forgot. Each names the file.
  std::vector<std::string> takeNotes();

  // The bound for reading and writing, in place of kMostStateBytes; only
  // tests lower it, before open (or before a save, to pass it).
  void setMostBytesForTesting(std::size_t bytes) { mostBytes_ = bytes; }

 private:
  StateError load(std::int64_t now, std::string* message);
  std::size_t forgetOldest(std::size_t excess);
  bool fitBound(std::vector<std::string>* pieces, std::size_t* forgotten);

  std::string path_;
  bool open_ = false;
  FileLock lock_;
  StatePages pages_;
  std::set<std::string> touched_;  // the pages of this run (page)
  std::vector<std::string> notes_;
  std::size_t mostBytes_ = kMostStateBytes;
  bool saidBound_ = false;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FILE_H_
