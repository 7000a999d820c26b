// PageMemory: what the host remembers of one page, from round to round
// and, with a state file, from run to run: the validators, the plug-in's
// last answer with what the host read of the page for a feed (KeptAnswer),
// the last fetch, a time to rest until, and the headlines the page has
// shown (its sightings), each recognised by a digest of its bytes, the
// newest kHeadlinesKept of them.
// The state file keeps these records (host/follow/state_file.h);
// host/follow/state_format.h says how they are written.
#ifndef VANTOKI_HOST_FOLLOW_PAGE_MEMORY_H_
#define VANTOKI_HOST_FOLLOW_PAGE_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The sightings kept for each page.
constexpr std::size_t kHeadlinesKept = 500;

// One headline that a page has shown.
struct SeenHeadline {
  std::uint64_t digest = 0;    // headlineDigest of its bytes
  std::int64_t firstSeen = 0;  // UTC, seconds since 1970
};

// A page's last fetch.
struct FetchRecord {
  std::string time;                     // UTC text, as utcNow gives it
  ExitStatus status = ExitStatus::kOk;  // one of the page statuses
  long httpStatus = 0;                  // 0 when none came
};

// The article links of an answer's lines, in order, held in one block:
// each link as the count of the bytes it shares with the last link before
// it that is not empty, the count of its other bytes, and those bytes.
// Five hundred links take a few KiB, not a string each.
class ArticleLinks {
 public:
  ArticleLinks() = default;
  ArticleLinks(std::initializer_list<std::string> links);

  // Adds link (empty for none) after the others. Throws std::bad_alloc
  // when memory runs out.
  void push_back(std::string_view link);
  // Room for links that take about bytes in all.
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  void clear();
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Every link, in order.
  std::vector<std::string> all() const;
  // The bytes of all the links together, as all() would make them.
  std::size_t linkBytes() const { return linkBytes_; }

  bool operator==(const ArticleLinks& other) const {
    return count_ == other.count_ && bytes_ == other.bytes_;
  }
  bool operator!=(const ArticleLinks& other) const { return !(*this == other); }

 private:
  // Each link's record: its shared count and the count of its other bytes
  // (each 7 bits a byte, the last byte below 128), then those bytes.
  std::string bytes_;
  std::size_t count_ = 0;
  std::string last_;  // the last link added that is not empty
  std::size_t linkBytes_ = 0;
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
  ArticleLinks links;   // for each of the answer's lines in order, its
                        // article's storable address, or empty; as many as
                        // it has, or fewer
  // When the page that gave the answer was fetched (UTC, as utcNow gives
  // it), or empty when not known (a state written before it was kept).
  // (Initialized here so that a list that leaves it out means empty.)
  std::string fetched = std::string();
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

// The pages of a state by their keys; each record is shared with the page
// that follows it in a run.
using StatePages = std::map<std::string, std::shared_ptr<PageMemory>>;

// The digest by which a headline's bytes are recognised (FNV-1a, 64 bits).
// A page could make two of its own headlines share one; no other page's.
std::uint64_t headlineDigest(std::string_view bytes);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_PAGE_MEMORY_H_
