// The state file's bytes: what the host keeps of each page, and how it is
// written and read back (host/follow/state_file.h holds the file itself:
// its lock, loading and saving).
//
// The file is JSON (UTF-8), "format": "vantoki-host state", "version": 2,
// one page a line:
//   {"format":"vantoki-host state","version":2,"pages":[
//   {"page":"https://example.jp/news.html",
//    "validators_url":"https://example.jp/moved/news.html",
//    "etag":"\"5f3a\"","last_modified":"Tue, 15 Dec 2026 03:44:40 GMT",
//    "resting_until":1797306280,
//    "answer":{"sjis64":"gaGLTI7...","title":"...",
//              "address":"https://example.jp/moved/news.html",
//              "links":["https://example.jp/a/1.html","",
//                       "22:2.html"],
//              "first_seen":[1797305080,null,1797301480]},
//    "last_fetch":{"time":"2026-12-15T03:44:40Z","status":0,"http":200},
//    "seen":[["9ae16a3b2f90404f",1797205080],...]}
//   ]}
// "answer" is the plug-in's last answer, exactly (its bytes in base64:
// Shift_JIS, every line with its CR LF), with what the host read of the
// same page for a feed: its title, its address after redirects, and each
// line's article link, written after the link before it as "N:rest" when
// it starts with that one's first N bytes (8 or more); so a page that has
// not changed (a 304) is known in full. Its "first_seen" holds, line by
// line, when the state first saw that line's headline (seconds since
// 1970, UTC; null for a message's line or a forgotten one). "seen" holds
// the other headlines the page has shown, oldest sighting first, each as
// a digest of its bytes (64 bits of FNV-1a, in 16 hex digits) and when it
// was first seen: the exact bytes of the current headlines stand in the
// answer, and an older one need only be recognised. Read back, the
// sightings are "seen", then the answer's headlines in its order, at most
// kHeadlinesKept (the newest). A page key that is not UTF-8 (a path's
// bytes) is kept as "page_hex" instead of "page". "validators_url" is the
// URL whose response gave the validators, when it is not the page's (a
// redirect). "resting_until" (seconds since 1970, UTC) is a time before
// which the page is not to be asked for again. Every field but the page's
// name is left out when there is nothing to say; keys that the reader
// does not know are ignored.
//
// Version 1 (written by earlier hosts) kept the answer's bytes in hex
// ("sjis"), its links whole, and every sighting as "headlines": [{"sjis":
// hex, "first_seen": UTC text}]; it is read as well, and written back as
// version 2.
//
// What is written is what the reader takes: an address, a link or a
// redirect's URL only when isStorableAddress (host/url_text.h), a
// validator only when well formed (host/web/validators.h), text only when
// UTF-8. On reading, each field is checked again; a field that fails (a
// file edited by hand, or damaged) is dropped, with the rest of its page
// and of the file kept. Only a file that is not JSON, nested deeper than
// any state file, not a state file, of a newer version, or larger than
// its bound, is refused as a whole.
//
// Reading takes the file as a stream (one page's entry at a time), and
// what it keeps is the compact form below: its memory is about what the
// file holds, never a tree of the whole document.
#ifndef VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_
#define VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/follow/page_memory.h"

namespace vantoki {

// The version that this host writes (and the newest it reads).
constexpr int kStateVersion = 2;
// A state file larger than this is not read, and the host writes none
// larger: it forgets the oldest sightings first (StateFile::save).
constexpr std::size_t kMostStateBytes = 256u << 20;  // 256 MiB
// The deepest nesting of arrays and objects in a state file.
constexpr int kMostStateDepth = 8;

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

// Reads a state file from file, of size bytes (at most mostBytes: its size
// was checked; from 1 MiB on, parsing and taking the pages' entries run on
// two threads), into *pages. Answers kNone, with one line in *notes for each
// page of which a field was dropped (naming the page and the fields);
// kNotStateFile with *why one phrase; or kNewerVersion with *version. An
// allocation failure while reading answers kNotStateFile.
StateError readState(std::FILE* file, std::uint64_t size, StatePages* pages,
                     std::vector<std::string>* notes, long long* version,
                     std::string* why);

// The state file of pages, version kStateVersion; a page with an empty
// key, which readState drops, is left out.
std::string writeState(const StatePages& pages);

// The same bytes in pieces, one after another, made side by side (a large
// state on a few threads): for writing without joining them first. Throws
// std::bad_alloc when memory runs out.
std::vector<std::string> writeStatePieces(const StatePages& pages);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_
