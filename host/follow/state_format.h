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
// redirect). "resting_until" (seconds since 1970, UTC, up to the end of
// year 9999) is a time before which the page is not to be asked for
// again. Read back, the times are held to the reader's now, the run's
// own time: a rest ends at most kMostRestSeconds (host/web/retry_after.h)
// after it, and a headline was first seen at it at the latest, so that
// a state saved while the clock ran ahead (or edited by hand) neither
// keeps a page unasked for nor dates a headline in the future for good.
// Every field but the page's name is left out when there is nothing to
// say; keys that the reader does not know are ignored.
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/exit_status.h"
#include "host/protocol/answer.h"
#include "host/utc_time.h"
#include "host/web/validators.h"

namespace vantoki {

// The version that this host writes (and the newest it reads).
constexpr int kStateVersion = 2;
// The sightings kept for each page.
constexpr std::size_t kHeadlinesKept = 500;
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

// One headline that a page has shown.
struct SeenHeadline {
  std::uint64_t digest = 0;    // headlineDigest of its bytes
  std::int64_t firstSeen = 0;  // UTC, seconds since 1970
};

// A page's last fetch.
struct FetchRecord {
  std::string time;                            // UTC, as utcNow gives it
  ExitStatus status = ExitStatus::kHeadlines;  // one of the page statuses
  long httpStatus = 0;                         // 0 when none came
};

// The plug-in's last answer for a page, and what the host read of the same
// page for a feed. One is made for each answer and never changed after it
// is shared: the page that follows it (host/follow/followed_page.h) and
// the state hold the same one.
struct KeptAnswer {
  Answer answer;        // the answer, exactly (Shift_JIS, lines in CR LF)
  std::string title;    // the page's title as text (UTF-8); may be empty
  std::string address;  // the page's address after redirects, a storable
                        // address without a password; or empty
  std::vector<std::string> links;  // for each of the answer's lines in
                                   // order, its article's storable address,
                                   // or empty; as many as it has, or fewer
};

// What see tells of one of the headlines it was given.
struct Sighting {
  bool isNew = false;          // not seen before on this page
  std::int64_t firstSeen = 0;  // when it was first seen (now, when new);
                               // UTC, seconds since 1970
};

// What the host remembers of one page: the one record of it, held by the
// page across the rounds of a run (host/follow/followed_page.h) and, with
// a state file, by the state as well, which writes what it holds.
struct PageMemory {
  // Of the page the plug-in last answered for, with the page's own URL as
  // its key; none after a failure, nor of a URL with a password.
  Validators validators;
  // The plug-in's last answer, or null when none is kept.
  std::shared_ptr<const KeptAnswer> answer;
  bool fetched = false;  // lastFetch holds a fetch
  FetchRecord lastFetch;
  // Not to be asked for before this time (UTC, seconds since 1970).
  std::optional<std::int64_t> restingUntil;
  // Oldest sighting first; at most kHeadlinesKept.
  std::vector<SeenHeadline> headlines;

  // Keeps the page's latest fetch.
  void recordFetch(const FetchRecord& fetch);

  // Marks the page's current headlines seen at now (UTC, seconds since
  // 1970), and answers, for each of them in order, whether it is new and
  // when it was first seen. The answers are as the record stood before
  // the call (a headline that the page shows twice is new both times).
  // Each one moves to the newest end of the list; the oldest beyond
  // kHeadlinesKept are forgotten.
  std::vector<Sighting> see(const std::vector<std::string_view>& current,
                            std::int64_t now);

  // When each of the answer's headlines was first seen (UTC, seconds since
  // 1970), line by line, or -1 for one not seen (or forgotten).
  std::vector<std::int64_t> firstSeen(const Answer& answer) const;
};

// The pages of a state file by their keys; each record is shared with the
// page that follows it in a run.
using StatePages = std::map<std::string, std::shared_ptr<PageMemory>>;

// The digest by which a headline's bytes are recognised (FNV-1a, 64 bits).
// A page could make two of its own headlines share one; no other page's.
std::uint64_t headlineDigest(std::string_view bytes);

// Reads a state file from file, of size bytes (at most mostBytes: its size
// was checked; from 1 MiB on, parsing and taking the pages' entries run on
// two threads), into *pages, its times held to now (UTC, seconds since
// 1970; see above). Answers kNone, with one line in *notes for each
// page of which a field was dropped (naming the page and the fields);
// kNotStateFile with *why one phrase; or kNewerVersion with *version. An
// allocation failure while reading answers kNotStateFile.
StateError readState(std::FILE* file, std::uint64_t size, std::int64_t now,
                     StatePages* pages, std::vector<std::string>* notes,
                     long long* version, std::string* why);

// The state file of pages, version kStateVersion; a page with an empty
// key, which readState drops, is left out.
std::string writeState(const StatePages& pages);

// The same bytes in pieces, one after another, made side by side (a large
// state on a few threads): for writing without joining them first. Throws
// std::bad_alloc when memory runs out.
std::vector<std::string> writeStatePieces(const StatePages& pages);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_
