#include "host/follow/followed_page.h"

#include "host/page/html_text.h"
#include "host/system/host_platform.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

// The validators as the state keeps them: the page's own under its key,
// a redirect target's as they are, and none of a URL with a password.
Validators storedValidators(const FollowedPage& page) {
  Validators kept = page.validators;
  if (kept.url == page.url) {
    kept.url = page.key;
  } else if (redactedUrl(kept.url) != kept.url) {
    return Validators();
  }
  return kept;
}

// The validators to send, from the ones the state keeps.
Validators requestValidators(const FollowedPage& page, const Validators& kept) {
  Validators sent = kept;
  if (sent.url == page.key) sent.url = page.url;
  return sent;
}

// The headline as a feed shows it: text, its references decoded.
std::string entryTitle(const std::string& headline) {
  std::string title;
  std::string why;
  pageText(headline, &title, &why);
  return title;
}

}  // namespace

FollowedPage followedPage(const std::string& name) {
  FollowedPage page;
  page.name = name;
  if (isWebAddress(name)) page.url = requestUrl(name);
  page.key = redactedUrl(name);
  return page;
}

void restorePage(const StateFile& state, FollowedPage* page) {
  const PageMemory* memory = state.find(page->key);
  if (memory == nullptr) return;
  page->restingUntil = memory->restingUntil;
  if (memory->answer == nullptr) return;
  page->kept = memory->answer;  // the state's own record, shared
  page->status = statusOf(page->answer().kind);
  page->validators = requestValidators(*page, memory->validators);
  page->answeredAt = memory->lastFetch.time;
  page->firstSeen = state.firstSeen(page->key, page->answer());
  page->firstSeen.resize(page->answer().lineCount(), -1);
}

void keepPage(const FollowedPage& page, StateFile* state) {
  state->setValidators(page.key, storedValidators(page));
  state->setRestingUntil(page.key, page.restingUntil);
  if (page.answered()) state->setAnswer(page.key, page.kept);
}

const Answer& FollowedPage::answer() const {
  static const Answer none;
  return kept != nullptr ? kept->answer : none;
}

ScanExtras feedFactsExtras(const Answer& answer) {
  ScanExtras extras;
  extras.title = true;
  extras.headers = static_cast<int32_t>(
      answer.kind == AnswerKind::kHeadlines ? answer.lineCount() : 0);
  return extras;
}

void readFeedFacts(const PageScan& scan, KeptAnswer* kept) {
  const std::vector<std::string> headlines = headlinesOf(kept->answer);
  std::string why;
  kept->title.clear();
  pageText(scan.title, &kept->title, &why);
  kept->links.clear();
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    std::string link;
    if (i < scan.headers.size() && scan.headers[i].headline == headlines[i] &&
        !scan.headers[i].link.empty()) {
      link = resolveUrl(kept->address, scan.headers[i].link).value_or("");
    }
    kept->links.push_back(link);
  }
}

AtomPage atomPageOf(const FollowedPage& page) {
  AtomPage atom;
  atom.url = page.key;
  atom.fetched = page.fetched;
  if (!page.answered()) return atom;
  const KeptAnswer& kept = *page.kept;
  atom.address = kept.address;
  atom.title = kept.title;
  const std::vector<std::string> headlines = headlinesOf(kept.answer);
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    AtomEntry entry;
    entry.title = entryTitle(headlines[i]);
    entry.bytes = headlines[i];
    if (i < kept.links.size()) entry.link = kept.links[i];
    if (i < page.firstSeen.size() && page.firstSeen[i] >= 0) {
      entry.updated = utcTextOf(page.firstSeen[i]);
    }
    if (entry.updated.empty()) entry.updated = page.answeredAt;
    atom.entries.push_back(entry);
  }
  return atom;
}

}  // namespace vantoki
