// FollowedPage: what the host knows of one page between rounds and, with a
// state file (host/follow/state_file.h), across runs: the plug-in's answer in
// effect, the validators of the page that gave it, and what the host read
// of that same page for a feed (its title, its address, each headline's
// link); with the ways between it, the state file and the Atom feed. The
// answer with its feed facts is one record (KeptAnswer), made once for
// each answer and shared with the state, never copied into it.
//
// A page has two names besides the argument: the URL the host asks for,
// password included, and its key, the name it has in the state file, the
// feed and the JSON output: in UTF-8, a password shown as "***"
// (redactedUrl). Nothing with a password in it goes to the state or the
// feed: the page's own validators are kept under its key and sent to its
// URL; a redirect target's that carries a password are not kept at all.
#ifndef VANTOKI_HOST_FOLLOW_FOLLOWED_PAGE_H_
#define VANTOKI_HOST_FOLLOW_FOLLOWED_PAGE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/exit_status.h"
#include "host/follow/atom_feed.h"
#include "host/follow/state_file.h"
#include "host/page/page_scan.h"
#include "host/protocol/answer.h"
#include "host/web/validators.h"

namespace vantoki {

struct FollowedPage {
  std::string name;  // the argument, as given
  std::string url;   // a web page's URL as asked for (requestUrl), else empty
  std::string key;   // UTF-8, any password as "***"

  // The answer in effect with what was read of its page for a feed
  // (readFeedFacts), or null when none is.
  std::shared_ptr<const KeptAnswer> kept;
  ExitStatus status = ExitStatus::kHeadlines;
  // Of the page the plug-in last answered for; none after a failure.
  Validators validators;
  std::string answeredAt;  // when the page that gave the answer was fetched

  // With a state: for each answer line, when the state first saw its
  // headline (UTC, seconds since 1970), or -1 (a message's line); as see()
  // answered them.
  std::vector<std::int64_t> firstSeen;
  // Not to be asked for before this time (UTC, seconds since 1970); kept
  // in the state.
  std::optional<std::int64_t> restingUntil;

  std::string fetched;  // when the current round fetched it (UTC)

  bool answered() const { return kept != nullptr; }
  // The answer in effect; an empty one when none is.
  const Answer& answer() const;
};

// The page an argument names, with nothing known of it yet.
FollowedPage followedPage(const std::string& name);

// Takes what the state keeps of the page: its last answer, with the
// validators that belong to it, what was read for the feed and when its
// headlines were first seen, and its resting time. Nothing of the answer
// when the state holds none for it.
void restorePage(const StateFile& state, FollowedPage* page);

// Keeps the page's answer, validators, feed facts and resting time in the
// state.
void keepPage(const FollowedPage& page, StateFile* state);

// What readFeedFacts needs of a page's scan (host/page/page_scan.h), for
// the page that the plug-in answered for with answer: its title and as
// many headers as the answer has headlines.
ScanExtras feedFactsExtras(const Answer& answer);

// Takes the page's title and each headline's link for the feed from scan,
// a scan with at least feedFactsExtras(kept->answer) of the page file that
// the plug-in has just answered for with kept->answer: a headline's link
// is resolved against kept->address, and only taken when the scan's header
// at its line's index gives the very headline of that line.
void readFeedFacts(const PageScan& scan, KeptAnswer* kept);

// The page as the Atom feed shows it: one entry per headline of the answer
// in effect (none for a message), each at the time the state first saw
// it (page.firstSeen), or without one at answeredAt.
AtomPage atomPageOf(const FollowedPage& page);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_FOLLOWED_PAGE_H_
