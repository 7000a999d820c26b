// The state file's reader: a file as host/follow/state_format.h describes
// it, into the pages' records (host/follow/page_memory.h).
//
// Reading takes the file as a stream (one page's entry at a time), and
// what it keeps is the records' compact form: its memory is about what
// the file holds, never a tree of the whole document. Each entry's fields
// are checked again as they are taken (host/follow/state_entry.h).
#ifndef VANTOKI_HOST_FOLLOW_STATE_READER_H_
#define VANTOKI_HOST_FOLLOW_STATE_READER_H_

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/follow/page_memory.h"
#include "host/follow/state_format.h"

namespace vantoki {

// How opening, loading or saving the state ended.
enum class StateError {
  kNone,
  kBusy,          // another run kept the lock for the whole wait
  kInterrupted,   // stop answered true during the wait
  kLockFailed,    // the folder or the lock file could not be made, or
                  // the lock could not be taken
  kUnreadable,    // the file is there but could not be read
  kNotStateFile,  // not JSON, not a state file, or a damaged one
  kNewerVersion,  // a state file of a later version than kStateVersion
  kSaveFailed,    // the new state could not replace the file
  kClosed,        // save on a state that is not open (or refused)
};

// What reading a state file, or its journal, gives.
struct StateRead {
  StateHead head;  // its first line (of versions 1 and 2, the version)
  StatePages pages;
  std::set<std::string> sameAnswer;  // a journal's "same_answer" pages
  std::set<std::string> held;        // pages with a time held to now on reading
  std::vector<std::string> notes;    // one line for each part dropped
};

// Reads a state file (or a journal) from file, of size bytes (its size was
// checked against its bound), into *read, its times held to now (UTC,
// seconds since 1970; host/follow/state_format.h). Versions 1 and 2 are
// one document, read as a stream; from version 3 the lines are read a
// block at a time, a large block's lines on a few threads. Answers kNone,
// with one line in read->notes for each page of which a field was dropped
// (naming the page and the fields) and for each part of the file that was
// dropped; kNotStateFile with *why one phrase; or kNewerVersion with
// read->head.version. An allocation failure while reading answers
// kNotStateFile.
StateError readState(std::FILE* file, std::uint64_t size, std::int64_t now,
                     StateRead* read, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_READER_H_
