#include "host/follow/followed_page.h"

#include "host/page/html_text.h"
#include "host/system/host_platform.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"
#include "host/utc_time.h"

namespace vantoki {
namespace {

// The headline as a feed shows it: as a reader reads it (headlineText),
// on one line.
std::string entryTitle(const std::string& headline) {
  std::string title;
  std::string why;
  headlineText(headline, &title, &why);
  return oneLine(title);
}

}  // namespace

FollowedPage followedPage(const std::string& name, StateFile* state) {
  FollowedPage page;
  page.name = name;
  if (isWebAddress(name)) page.url = requestUrl(name);
  page.key = redactedUrl(name);
  page.remembered = state != nullptr;
  page.memory =
      state != nullptr ? state->page(page.key) : std::make_shared<PageMemory>();
  if (!page.answered()) return page;
  // A state written before answers kept their time gives the last fetch's.
  page.answeredAt = !page.memory->answer->fetched.empty()
                        ? page.memory->answer->fetched
                        : page.memory->lastFetch.time;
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

ExitStatus FollowedPage::status() const {
  return answered() ? statusOf(answer().form) : ExitStatus::kOk;
}

bool FollowedPage::restsAt(std::int64_t now) const {
  return !url.empty() && memory->restingUntil && now < *memory->restingUntil;
}

std::vector<Sighting> learnRound(FollowedPage* page, RoundNews news) {
  PageMemory* memory = page->memory.get();
  memory->recordFetch({news.fetched, news.status, news.httpStatus});
  std::vector<Sighting> sightings;
  switch (news.outcome) {
    case PageFile::Outcome::kFailed:
    case PageFile::Outcome::kNotSaved:
      // Whatever the failure, the server's word that the page is unchanged
      // must not hide a page that never reached the plug-in.
      memory->validators = Validators();
      memory->restingUntil = news.restingUntil;
      return sightings;
    case PageFile::Outcome::kNotModified:
      memory->restingUntil.reset();
      return sightings;
    case PageFile::Outcome::kInterrupted: return sightings;
    case PageFile::Outcome::kReady: break;
  }
  if (news.answer == nullptr) return sightings;
  // The validators hold only once the plug-in has answered for this very
  // body: a page that never reached it is asked for again in full.
  keepValidators(page, news.validators);
  memory->restingUntil.reset();
  if (page->remembered) {
    std::int64_t now = 0;
    utcSecondsOf(news.fetched, &now);
    sightings = memory->see(headlineViews(news.answer->answer), now);
    // The first sightings go with the answer to the report and the feed.
    page->firstSeen.assign(news.answer->answer.lineCount(), -1);
    for (std::size_t i = 0; i < sightings.size(); ++i) {
      page->firstSeen[i] = sightings[i].firstSeen;
    }
  }
  news.answer->fetched = news.fetched;
  page->answeredAt = news.fetched;
  // A new record for the new answer: the last one is never changed.
  memory->answer = std::move(news.answer);
  return sightings;
}

ScanExtras feedFactsExtras(const Answer& answer) {
  ScanExtras extras;
  extras.title = true;
  extras.headers = static_cast<int32_t>(
      answer.form == AnswerForm::kHeadlines ? answer.lineCount() : 0);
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
  const std::vector<std::string> links = kept.links.all();
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    AtomEntry entry;
    entry.title = entryTitle(headlines[i]);
    entry.bytes = headlines[i];
    if (i < links.size()) entry.link = links[i];
    if (i < page.firstSeen.size() && page.firstSeen[i] >= 0) {
      entry.updated = utcTextOf(page.firstSeen[i]);
    }
    if (entry.updated.empty()) entry.updated = page.answeredAt;
    atom.entries.push_back(entry);
  }
  return atom;
}

}  // namespace vantoki
