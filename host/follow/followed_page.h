// FollowedPage: one page that the host follows, from round to round and,
// with a state file (host/follow/state_file.h), from run to run. What is
// remembered of it (PageMemory: the plug-in's answer in effect with what
// the host read of that same page for a feed, the validators of the page
// that gave it, its rest, its last fetch, the headlines seen) is one
// record, which the state holds too: a round changes it in place, and the
// state writes it as it stands. The answer with its feed facts
// (KeptAnswer) is made once for each answer and never changed after.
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
#include "host/web/page_fetch.h"
#include "host/web/validators.h"

namespace vantoki {

struct FollowedPage {
  std::string name;  // the argument, as given
  std::string url;   // a web page's URL as asked for (requestUrl), else empty
  std::string key;   // UTF-8, any password as "***"

  // What is remembered of the page; with a state, the state's record of
  // it. Never null.
  std::shared_ptr<PageMemory> memory;
  bool remembered = false;  // memory is a state's: sightings are kept
  // When the page that gave the answer in effect was fetched (UTC), as
  // the answer keeps it (KeptAnswer::fetched); a later fetch, failed or
  // unchanged, leaves it as it is.
  std::string answeredAt;

  // With a state: for each answer line, when the state first saw its
  // headline (UTC, seconds since 1970), or -1 (a message's line); as see()
  // answered them.
  std::vector<std::int64_t> firstSeen;

  std::string fetched;  // when the current round fetched it (UTC)

  // This round's: the page rests (its server's Retry-After) and is not
  // asked for.
  bool resting = false;
  // The end of the page's rest that stderr has told of in this run.
  std::optional<std::int64_t> restSaid;

  bool answered() const { return memory->answer != nullptr; }
  // The answer in effect; an empty one when none is.
  const Answer& answer() const;
  // The status of the answer in effect (kHeadlines when none is).
  ExitStatus status() const;
  // Whether the page, a web page, rests at now (UTC seconds): its server
  // asked not to be asked for again before a later time.
  bool restsAt(std::int64_t now) const;
};

// What one round learned of a page, for its record (learnRound).
struct RoundNews {
  // What came of the page's file: kReady with answer for a new answer,
  // kReady without one when the plug-in's call failed, kNotModified for
  // an unchanged page, kFailed or kNotSaved when its bytes did not come.
  PageFile::Outcome outcome = PageFile::Outcome::kReady;
  std::string fetched;  // when the fetch ended (UTC, as utcNow gives it)
  ExitStatus status = ExitStatus::kOk;  // the page's round's status
  long httpStatus = 0;                  // 0 when none came
  // kReady with an answer: the validators of the page that gave it.
  Validators validators;
  // kFailed, kNotSaved: the server asks not to be asked again before this.
  std::optional<std::int64_t> restingUntil;
  // kReady: the plug-in's new answer, with what was read of its page; its
  // time (fetched) is set here. Null when the call failed.
  std::shared_ptr<KeptAnswer> answer;
};

// Records in the page's record what a round that fetched it learned: the
// fetch; for a new answer, the answer (at the fetch's time), its
// validators, the end of any rest and, when remembered, the sightings of
// its headlines; for an unchanged page, the end of any rest; for a page
// whose bytes did not come, no validators (the next request asks in full)
// and the server's rest. The answer in effect and its time stay unless a
// new answer came. Answers the sightings of the new answer's headlines
// (empty without one, or when the page is not remembered).
std::vector<Sighting> learnRound(FollowedPage* page, RoundNews news);

// The page an argument names, with what state (when not null) remembers
// of it: its record is the state's own.
FollowedPage followedPage(const std::string& name, StateFile* state);

// The validators to send for the page: those its record keeps, for the
// page's own URL (its password included) where they are for its key.
Validators requestValidators(const FollowedPage& page);

// Keeps the validators of the page the plug-in has just answered for, as
// the record keeps them: the page's own under its key, a redirect target's
// as they are, and none of a URL with a password (the next request then
// asks in full).
void keepValidators(FollowedPage* page, const Validators& validators);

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
