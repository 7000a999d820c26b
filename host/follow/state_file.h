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
// cannot fit is not saved (the old file stays). A save that writes a state
// (its file and journal) past three quarters of the bound says so, once a
// run, with the state's size and the bound: a user learns of it before
// anything is forgotten.
//
// One run holds the file from open to the end: a lock on FILE.lock beside
// it (host/system/file_lock.h; created once and left in place), so that
// two runs that overlap take turns. A save writes what changed since the
// file was written in its journal beside it, FILE.journal, and the file
// whole once the journal grows past its share (host/follow/
// state_format.h), each replaced atomically (host/system/atomic_file.h):
// a crash or a full disk leaves the last saved state whole; the new file that a
// save cut short (a crash, a kill) left beside it is removed by the next run
// that takes the lock, the one writer then. A file that cannot be read as a
// state file of this version is never written over. A symbolic link at FILE is
// followed: the lock and the new file are beside the file it leads to, and the
// link stays. What is no plain file (a device, a FIFO; NUL on Windows) is
// refused at once, without waiting for a writer. The missing folders of
// FILE are made, for the user alone, as mkdir -p would.
//
// Each page's record (PageMemory, host/follow/page_memory.h) is the very
// one that the page follows in the run holds (host/follow/followed_page.h):
// a round changes it in place, and a save writes what it holds then;
// nothing is copied between the page and the state.
//
// Use, as the host uses it:
//   once a run:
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
//   in each round, for each page, on the record:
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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/page_memory.h"
#include "host/follow/state_format.h"
#include "host/follow/state_reader.h"
#include "host/follow/state_stamp.h"
#include "host/follow/state_writer.h"
#include "host/system/file_lock.h"

namespace vantoki {

// A wait for another run's lock that a caller may take as its default.
constexpr double kStateWaitSeconds = 30;

// The lock file of the state file at statePath: its name with ".lock",
// beside the file that statePath leads to through links.
std::string lockPathOf(const std::string& statePath);

// The journal of the state file at statePath: its name with ".journal",
// beside the file that statePath leads to through links.
std::string journalPathOf(const std::string& statePath);

class StateFile {
 public:
  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Makes the file's missing folders, takes the lock on lockPathOf(path),
  // waiting up to waitSeconds (stop, when not null, is asked every 50 ms
  // and may end the wait), removes the new files that saves cut short left
  // (removeLeftNewFiles in host/system/atomic_file.h), then reads the file,
  // its times held to now (the run's time, UTC seconds since 1970;
  // host/follow/state_format.h): a missing file is an empty state (the
  // first run). Answers kNone with the state open; otherwise the state
  // stays closed (the lock released, nothing will be written) and
  // *message holds one line that names the file and what is wrong.
  //
  // path names the file as it is stored: a name whose last part ends in a
  // dot or a space (endsInDotOrSpace in host/system/file_paths.h) opens
  // another file on Windows than the one its lock and new files are named
  // after, and is the caller's to refuse.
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

  // Saves what changed since the file was written: in the journal
  // (atomically) while it stays small, else the whole state in the file
  // (atomically, within the bound: see above, sightings may be forgotten,
  // with a note), the journal then removed; nothing when nothing changed.
  // A state read from an older version, or with parts dropped, is written
  // whole. Answers kNone; kSaveFailed with *message one line (the file and
  // the journal as they were before); kClosed when the state is not open.
  StateError save(std::string* message);

  // The state as the file holds it once written whole (within no bound),
  // under the file's id.
  std::string serialized() const;

  // The bytes that the last save wrote (0 when it wrote nothing), and
  // whether it wrote the whole file: for tests and measures.
  std::size_t lastSaveBytes() const { return lastSaveBytes_; }
  bool lastSaveWasWhole() const { return lastSaveWasWhole_; }

  // The notes since the last call, one line each: the fields that loading
  // dropped, the sightings that saving forgot. Each names the file.
  std::vector<std::string> takeNotes();

  // The bound for reading and writing, in place of kMostStateBytes; only
  // tests lower it, before open (or before a save, to pass it).
  void setMostBytesForTesting(std::size_t bytes) { mostBytes_ = bytes; }

 private:
  StateError load(std::int64_t now, std::string* message);
  StateError loadJournal(std::int64_t now, std::string* message);
  void takeJournal(StateRead* journal);
  std::size_t forgetOldest(std::size_t excess);
  bool fitBound(std::vector<std::string>* pieces, const StateHead& head,
                std::size_t* forgotten);
  std::vector<JournalLine> changedLines() const;
  StateError saveWhole(std::string* message);
  StateError saveJournal(const std::string& journal, std::string* message);
  // After a save that wrote a state of bytes (the file's and its
  // journal's): a note, unless one on the bound was made this run, when
  // they pass three quarters of the bound.
  void noteNearBound(std::uint64_t bytes);

  std::string path_;
  std::string journalPath_;
  bool open_ = false;
  // The file's "id" and "folded" (empty for a file of an older version, or
  // none); its size; and each page's record as the file holds it.
  std::string id_;
  std::string folded_;
  std::uint64_t fileBytes_ = 0;
  std::map<std::string, PageStamp> stamps_;
  bool journalThere_ = false;  // a journal may stand beside the file
  bool wholeNext_ = true;      // the next save writes the file whole
  std::size_t lastSaveBytes_ = 0;
  bool lastSaveWasWhole_ = false;
  FileLock lock_;
  StatePages pages_;
  std::set<std::string> touched_;  // the pages of this run (page)
  std::vector<std::string> notes_;
  std::size_t mostBytes_ = kMostStateBytes;
  bool saidBound_ = false;  // a note on the bound was made this run
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FILE_H_
