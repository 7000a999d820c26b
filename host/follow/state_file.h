// StateFile: what the host remembers of its pages from one run to the next
// (--state FILE), so that a run started by cron or a timer shows only the
// headlines it has not shown before, and asks the server whether a page
// changed instead of downloading it again.
//
// For each page, by its key (the page as the command line gave it, in
// UTF-8, a URL with its password replaced by "***" as redactedUrl does:
// no secret is stored, and two URLs that differ only in their password are
// one page), the file keeps:
//   - the validators of the page the plug-in last answered for (ETag,
//     Last-Modified), for a conditional request;
//   - that answer, exactly, with what the host read of the same page for a
//     feed (its title, its address after redirects, each headline's link),
//     so that a page that has not changed (a 304) is known in full;
//   - the headlines seen, each with the UTC time it was first seen: the
//     newest kHeadlinesKept by when they were last on the page, so that
//     the file never grows without end, and a headline that stays on the
//     page is never forgotten while it is there;
//   - the last fetch's time, page status and HTTP status.
//
// The file is JSON (UTF-8), "format": "vantoki-host state", "version": 1:
//   {"format": "vantoki-host state", "version": 1, "pages": [
//     {"page": "https://example.jp/news.html",
//      "etag": "\"5f3a\"", "last_modified": "Tue, 15 Dec 2026 03:44:40 GMT",
//      "validators_url": "https://example.jp/moved/news.html",
//      "answer": {"sjis": "81a18b4c...", "title": "...",
//                 "address": "https://example.jp/moved/news.html",
//                 "links": ["https://example.jp/a/1.html", ""]},
//      "last_fetch": {"time": "2026-12-15T03:44:40Z", "status": 0,
//                     "http": 200},
//      "headlines": [{"sjis": "8b4c8e96...", "first_seen":
//                     "2026-12-15T03:44:40Z"}, ...]}]}
// A headline is kept as its exact bytes (Shift_JIS, as the plug-in
// answered them) in lower-case hex, "sjis": JSON holds only UTF-8, and a
// headline is told apart from another by its bytes, not by a conversion
// of them. The answer's "sjis" is the whole answer, every line with its
// CR LF. A page key that is not UTF-8 (a path's bytes) is kept as
// "page_hex" instead of "page"; an ETag or Last-Modified that is not
// UTF-8 is not kept (the next request for the page is then unconditional).
// "validators_url" is the URL whose response gave the validators, when it
// is not the page's (a redirect): they are sent to that URL alone. The
// caller keeps no validators of a URL with a password in it. The
// validators are checked again when the file is read, as a response's are
// (host/web/validators.h), and so are the answer's address and links (web
// addresses, or nothing). "etag", "last_modified", "validators_url",
// "answer" and "last_fetch" are left out when there is nothing to say.
// Keys that the file does not know are ignored.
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
// Use (step by step, for a caller):
//   StateFile state;
//   std::string why;
//   switch (state.open(path, kStateWaitSeconds, interrupted, &why)) {
//     case StateError::kNone: break;
//     case StateError::kBusy: print why; exit 75 (EX_TEMPFAIL);
//     case StateError::kInterrupted: exit as interrupted;
//     case StateError::kLockFailed: print why; exit 73 (EX_CANTCREAT);
//     default: print why; exit 65 (EX_DATAERR): the file is unusable;
//   }
//   for each round, for each page:
//     request with state.validators(page), when state.find(page) holds
//       the answer they belong to;
//     on a 304: state.recordFetch(page, {now, status, 304});
//     on a page the plug-in answered:
//       sightings = state.see(page, headlines, now)  // show the new ones
//       state.setValidators(page, the response's validators);
//       state.setAnswer(page, {answer, title, address, links});
//       state.recordFetch(page, {now, status, 200});
//     on a failure: state.setValidators(page, {}), and recordFetch.
//   after each round: if (state.save(&why) != kNone) print why
//     (the old file is whole; whether the run goes on is the caller's).
// Messages are one line each and name the file as given; a caller that
// prints them makes them safe for a terminal as it does any text.
#ifndef VANTOKI_HOST_FOLLOW_STATE_FILE_H_
#define VANTOKI_HOST_FOLLOW_STATE_FILE_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/system/file_lock.h"
#include "host/web/validators.h"

namespace vantoki {

// The version that this host reads and writes.
constexpr int kStateVersion = 1;
// The headlines kept for each page.
constexpr std::size_t kHeadlinesKept = 500;
// A state file larger than this is not read (nor written over).
constexpr std::size_t kMostStateBytes = 256u << 20;  // 256 MiB
// A wait for another run's lock that a caller may take as its default.
constexpr double kStateWaitSeconds = 30;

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
  std::string bytes;      // exactly as the plug-in answered it (Shift_JIS)
  std::string firstSeen;  // UTC, as utcNow gives it
};

// A page's last fetch.
struct FetchRecord {
  std::string time;                            // UTC, as utcNow gives it
  ExitStatus status = ExitStatus::kHeadlines;  // one of the page statuses
  long httpStatus = 0;                         // 0 when none came
};

// The plug-in's last answer for a page, and what the host read of the same
// page for a feed.
struct KeptAnswer {
  std::string bytes;    // the answer, exactly (Shift_JIS, lines in CR LF)
  std::string title;    // the page's title as text (UTF-8); may be empty
  std::string address;  // the page's address after redirects, a web address
                        // without a password; empty for a page not on the web
  std::vector<std::string> links;  // for each of the answer's lines in
                                   // order, its article's web address, or
                                   // empty; as many as it has, or fewer
};

// What the state holds of one page.
struct PageMemory {
  Validators validators;
  bool answered = false;  // answer holds the plug-in's last answer
  KeptAnswer answer;
  bool fetched = false;  // lastFetch holds a fetch
  FetchRecord lastFetch;
  // Oldest sighting first; at most kHeadlinesKept.
  std::vector<SeenHeadline> headlines;
};

// What see tells of one of the headlines it was given.
struct Sighting {
  bool isNew = false;     // the state had not seen it for this page
  std::string firstSeen;  // when it was first seen (now, when new)
};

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
  // and may end the wait), then reads the file: a missing file is an empty
  // state (the first run). Answers
  // kNone with the state open; otherwise the state stays closed (the lock
  // released, nothing will be written) and *why holds one line that
  // names the file and what is wrong.
  StateError open(const std::string& path, double waitSeconds, bool (*stop)(),
                  std::string* why);

  bool isOpen() const { return open_; }
  const std::string& path() const { return path_; }

  // The page's memory, or null when the state holds nothing of it.
  const PageMemory* find(const std::string& page) const;

  // The validators to send for the page (empty when none are kept).
  Validators validators(const std::string& page) const;

  // Marks the page's current headlines seen at now, and answers, for each
  // of them in order, whether it is new and when it was first seen. The
  // answers are as the state stood before the call (a headline that the
  // page shows twice is new both times). Each one moves to the newest end
  // of the page's list; the oldest beyond kHeadlinesKept are forgotten.
  std::vector<Sighting> see(const std::string& page,
                            const std::vector<std::string>& headlines,
                            const std::string& now);

  // When the state first saw headline on the page (UTC, as utcNow gives
  // it), or empty when it has not seen it (or has forgotten it).
  std::string firstSeen(const std::string& page,
                        const std::string& headline) const;

  // Keeps the validators of the page that the plug-in answered for (empty
  // ones after a failure).
  void setValidators(const std::string& page, const Validators& validators);

  // Keeps the plug-in's last answer for the page.
  void setAnswer(const std::string& page, const KeptAnswer& answer);

  // Keeps the page's latest fetch.
  void recordFetch(const std::string& page, const FetchRecord& fetch);

  // Writes the state to the file atomically. Answers kNone; kSaveFailed
  // with *why one line (the file as it was before); kClosed when the
  // state is not open.
  StateError save(std::string* why);

  // The state as the file holds it (what save writes).
  std::string serialized() const;

 private:
  StateError load(std::string* why);

  std::string path_;
  bool open_ = false;
  FileLock lock_;
  std::map<std::string, PageMemory> pages_;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_FILE_H_
