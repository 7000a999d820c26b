// The state file's format: what its bytes are, its bounds, its field
// names, and the rules that its writer (host/follow/state_writer.h) and
// its reader (host/follow/state_reader.h) both follow, so that what is
// written is what reads back. The record kept of each page is
// host/follow/page_memory.h; host/follow/state_file.h holds the file
// itself: its lock, loading and saving.
//
// The file is JSON Lines (UTF-8): one JSON object a line, the first
// naming the format and its version, then one page a line, then the count
// of the pages:
//   {"format":"vantoki-host state","version":3,"id":"5d0c18e2a4f7b936",
//    "folded":"0b9e4c7d21a3f580"}
//   {"page":"https://example.jp/news.html",
//    "validators_url":"https://example.jp/moved/news.html",
//    "etag":"\"5f3a\"","last_modified":"Tue, 15 Dec 2026 03:44:40 GMT",
//    "resting_until":1797306280,
//    "answer":{"sjis64":"gaGLTI7...","title":"...",
//              "address":"https://example.jp/moved/news.html",
//              "links":["https://example.jp/a/1.html","",
//                       "22:2.html"],
//              "fetched":"2026-12-15T02:44:40Z",
//              "first_seen":[1797305080,null,1797301480]},
//    "last_fetch":{"time":"2026-12-15T03:44:40Z","status":0,"http":200},
//    "seen":[["9ae16a3b2f90404f",1797205080],...]}
//   {"end":1}
// (each object on one line). "id" names this very file, 16 hex digits
// drawn anew at each write; "folded" is the id of the file it replaced,
// whose journal it took in.
//
// The journal, FILE.journal beside the file (behind its links), holds what
// changed since the file was written, so that a run that changed little
// writes little: the same lines after a first line that names the file it
// follows, {"format":"vantoki-host state","version":3,"journal_of":ID}.
// Each page line of the journal stands for the file's line of that page,
// whole, or, with "same_answer":true, for all but its "answer" and "seen",
// which stay the file's. The journal is written whole each time
// (atomically, as the file is), never appended to; once it would pass a
// quarter of the file (kJournalShare), the file is written again with
// everything in it, and the journal removed. A journal that is not of the
// file (its "journal_of" is not the file's "id") is left out, with a note
// unless it is the file's "folded": a journal that was taken in.
//
// "answer" is the plug-in's last answer, exactly (its bytes in base64:
// Shift_JIS, every line with its CR LF), with what the host read of the
// same page for a feed: its title, its address after redirects, and each
// line's article link, written after the link before it as "N:rest" when
// it starts with that one's first N bytes (8 or more); so a page that has
// not changed (a 304) is known in full. Its "fetched" is when the page
// that gave the answer was fetched (UTC), which no later fetch changes. Its
// "first_seen" holds, line by line, when the state first saw that line's
// headline (seconds since 1970, UTC; null for a message's line or a forgotten
// one). "seen" holds the other headlines the page has shown, oldest sighting
// first, each as a digest of its bytes (64 bits of FNV-1a, in 16 hex digits)
// and when it was first seen: the exact bytes of the current headlines stand in
// the answer, and an older one need only be recognised. Read back, the
// sightings are "seen", then the answer's headlines in its order, at most
// kHeadlinesKept (the newest). A page key that is not UTF-8 (a path's
// bytes) is kept as "page_hex" instead of "page". "validators_url" is the
// URL whose response gave the validators, when it is not the page's (a
// redirect). "resting_until" (seconds since 1970, UTC, up to the end of
// year 9999) is a time before which the page is not to be asked for
// again. Read back, the times are held to the reader's now, the run's
// own time: a rest ends at most kMostRestSeconds (host/web/retry_after.h)
// after it, and a headline was first seen at it at the latest, so that a
// state saved while the clock ran ahead (or edited by hand) neither keeps
// a page unasked for nor dates a headline in the future for good. Every
// field but the page's name is left out when there is nothing to say;
// keys that the reader does not know are ignored.
//
// Versions 1 and 2 (written by earlier hosts) were one JSON document,
// {"format":"vantoki-host state","version":2,"pages":[...]}, its page
// entries as above, without a journal. Version 1 kept the answer's bytes
// in hex ("sjis"), its links whole, and every sighting as "headlines":
// [{"sjis": hex, "first_seen": UTC text}]. Both are read, and written back
// as version 3.
//
// What is written is what the reader takes: an address, a link or a
// redirect's URL only when isStorableAddress (host/url_text.h), a
// validator only when well formed (host/web/validators.h), text only when
// UTF-8. On reading, each field is checked again; a field that fails (a
// file edited by hand, or damaged) is dropped, with the rest of its page
// and of the file kept. Only a file that is not JSON, nested deeper than
// any state file, not a state file, of a newer version, or larger than
// its bound, is refused as a whole.
#ifndef VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_
#define VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/follow/page_memory.h"
#include "host/web/validators.h"

namespace vantoki {

// The version that this host writes (and the newest it reads).
constexpr int kStateVersion = 3;
// A state file larger than this is not read, and the host writes none
// larger: it forgets the oldest sightings first (StateFile::save). A
// journal is held to the same bound. About 20,000 pages of 500 headlines.
constexpr std::size_t kMostStateBytes = std::size_t{1} << 30;  // 1 GiB
// The journal is written while it stays within the file's size over this
// share; beyond it, the file is written again whole.
constexpr std::size_t kJournalShare = 4;
// What the journal's name adds to the file's.
constexpr char kJournalSuffix[] = ".journal";
// The deepest nesting of arrays and objects in a state file.
constexpr int kMostStateDepth = 8;
// Below this, a state is read and written on one thread: a thread costs
// more than it would save.
constexpr std::size_t kLeastStateBytesToShare = 1u << 20;
// The "format" that names a state file.
constexpr char kStateFormatName[] = "vantoki-host state";

// The file's names, each written here alone: the first line's and the
// last's, a page line's, and those inside its "answer" and "last_fetch".
namespace state_field {
constexpr char kFormat[] = "format";
constexpr char kVersion[] = "version";
constexpr char kId[] = "id";
constexpr char kFolded[] = "folded";
constexpr char kJournalOf[] = "journal_of";
constexpr char kEnd[] = "end";
constexpr char kSameAnswer[] = "same_answer";
constexpr char kPage[] = "page";
constexpr char kPageHex[] = "page_hex";
constexpr char kValidatorsUrl[] = "validators_url";
constexpr char kEtag[] = "etag";
constexpr char kLastModified[] = "last_modified";
constexpr char kRestingUntil[] = "resting_until";
constexpr char kAnswer[] = "answer";
constexpr char kSjis64[] = "sjis64";
constexpr char kTitle[] = "title";
constexpr char kAddress[] = "address";
constexpr char kLinks[] = "links";
constexpr char kFetched[] = "fetched";
constexpr char kFirstSeen[] = "first_seen";  // a version 1 sighting's too
constexpr char kLastFetch[] = "last_fetch";
constexpr char kTime[] = "time";
constexpr char kStatus[] = "status";
constexpr char kHttp[] = "http";
constexpr char kSeen[] = "seen";
// Versions 1 and 2's own, only read: the list of the pages; version 1's:
// the bytes in hex (of an answer, and of a sighting), and the list of
// sightings.
constexpr char kPages[] = "pages";
constexpr char kSjis[] = "sjis";
constexpr char kHeadlines[] = "headlines";
}  // namespace state_field

// What the first line of a state file, or of its journal, says.
struct StateHead {
  long long version = kStateVersion;
  std::string id;         // the file's own "id"; empty in a journal
  std::string folded;     // the file's "folded", or empty
  std::string journalOf;  // a journal's "journal_of"; empty in a file
};

// Whether text is an id as "id", "folded" and "journal_of" write it: 16
// lower-case hex digits.
bool isStateId(const std::string& text);

// name in double quotes, as a message names a field of the file.
inline std::string quotedName(const char* name) {
  return std::string("\"") + name + "\"";
}

// ---- What the writer writes and the reader takes, field by field ----

// A link or an address as kept: a storable address, or nothing.
bool isKeptAddress(const std::string& text);

// The validators as kept for the page key: none unless one is well formed
// and their URL is the page's own or a storable one.
Validators keptValidators(const std::string& key, const Validators& given);

// Whether status is one of the page statuses that a fetch keeps.
bool isPageStatus(long long status);

// Whether fetch is kept: its time is UTC text, its status a page status
// and its HTTP status 0 to 999.
bool isKeptFetch(const FetchRecord& fetch);

// The digits of a digest as "seen" writes it.
constexpr std::size_t kDigestDigits = 16;

// A digest as "seen" writes it: kDigestDigits lower-case hex digits.
std::string digestText(std::uint64_t digest);

// The digest that text (as digestText writes it) stands for; false for
// anything else.
bool digestOfText(const std::string& text, std::uint64_t* digest);

// How many of link's first bytes "links" writes as a count after previous
// (the link before it): those that the two share, when 8 or more; else 0,
// and the link is written whole (a web address starts with a letter,
// never a digit).
std::size_t sharedFormCount(const std::string& previous,
                            const std::string& link);

// The link that text (as "links" writes it: "N:rest", or the link whole)
// stands for, after previous; false for a count that previous cannot give.
bool linkOfSharedForm(const std::string& previous, const std::string& text,
                      std::string* link);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FORMAT_H_
