#include "host/follow/followed_page.h"

#include "host/page/html_text.h"
#include "host/system/host_platform.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

// The headline as a feed shows it: text, its references decoded.
std::string entryTitle(const std::string& headline) {
  std::string title;
  std::string why;
  pageText(headline, &title, &why);
  return title;
}

}  // namespace

FollowedPage followedPage(const std::string& name, StateFile* state) {
  FollowedPage page;
  page.name = name;
  if (isWebAddress(name)) page.url = requestUrl(name);
  page.key = redactedUrl(name);
  page.memory =
      state != nullptr ? state->page(page.key) : std::make_shared<PageMemory>();
  if (!page.answered()) return page;
  page.status = statusOf(page.answer().kind);
  page.answeredAt = page.memory->lastFetch.time;
  page.firstSeen = page.memory->firstSeen(page.answer());
  page.firstSeen.resize(page.answer().lineCount(), -1);
  return page;
}

Validators requestValidators(const FollowedPage& page) {
  Validators sent = page.memory->validators;
  if (sent.url == page.key) sent.url = page.url;
  return sent;
}

void keepValidators(FollowedPage* page, const Validators& validators) {
  Validators kept = validators;
  if (kept.url == page->url) {
    kept.url = page->key;
  } else if (redactedUrl(kept.url) != kept.url) {
    kept = Validators();
  }
  page->memory->validators = kept;
}

const Answer& FollowedPage::answer() const {
  static const Answer none;
  return memory->answer != nullptr ? memory->answer->answer : none;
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
  const KeptAnswer& kept = *page.memory->answer;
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
