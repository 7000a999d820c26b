#include "host/follow/state_entry.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "host/base64.h"
#include "host/follow/state_format.h"
#include "host/hex.h"
#include "host/protocol/answer.h"
#include "host/utc_time.h"
#include "host/utf8.h"
#include "host/web/retry_after.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

// The fields of one page entry that failed their checks, by name.
using Dropped = std::vector<std::string>;

// A string member of object into *out. Answers false when it is missing
// or not a string.
bool textMember(const Json& object, const char* name, std::string* out) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_string()) return false;
  *out = member->get_ref<const std::string&>();
  return true;
}

// The page's key: "page" (UTF-8) or "page_hex" (any bytes); false when it
// has neither, or an empty one.
bool keyFrom(const Json& entry, std::string* key) {
  std::string hex;
  if (textMember(entry, state_field::kPage, key)) return !key->empty();
  return textMember(entry, state_field::kPageHex, &hex) &&
         bytesOfLowerHex(hex, key) && !key->empty();
}

void validatorsFrom(const Json& entry, const std::string& key,
                    PageMemory* memory, Dropped* dropped) {
  Validators given;
  given.url = key;
  const bool any = entry.contains(state_field::kEtag) ||
                   entry.contains(state_field::kLastModified);
  const bool url = !entry.contains(state_field::kValidatorsUrl) ||
                   textMember(entry, state_field::kValidatorsUrl, &given.url);
  textMember(entry, state_field::kEtag, &given.etag);
  textMember(entry, state_field::kLastModified, &given.lastModified);
  memory->validators = url ? keptValidators(key, given) : Validators();
  const Validators& kept = memory->validators;
  if (!url || (entry.contains(state_field::kEtag) && kept.etag.empty()) ||
      (entry.contains(state_field::kLastModified) &&
       kept.lastModified.empty()) ||
      (any && kept.url.empty())) {
    dropped->push_back("validators");
  }
}

void fetchFrom(const Json& entry, PageMemory* memory, Dropped* dropped) {
  const auto fetch = entry.find(state_field::kLastFetch);
  if (fetch == entry.end()) return;
  FetchRecord* record = &memory->lastFetch;
  const bool ok =
      fetch->is_object() &&
      textMember(*fetch, state_field::kTime, &record->time) &&
      fetch->contains(state_field::kStatus) &&
      (*fetch)[state_field::kStatus].is_number_integer() &&
      isPageStatus((*fetch)[state_field::kStatus].get<long long>()) &&
      fetch->contains(state_field::kHttp) &&
      (*fetch)[state_field::kHttp].is_number_integer();
  if (ok) {
    record->status =
        static_cast<ExitStatus>((*fetch)[state_field::kStatus].get<int>());
    const long long http = (*fetch)[state_field::kHttp].get<long long>();
    record->httpStatus =
        http >= 0 && http <= 999 ? static_cast<long>(http) : -1;
  }
  memory->fetched = ok && isKeptFetch(*record);
  if (!memory->fetched) dropped->push_back("last fetch");
}

void linksFrom(const Json& answer, KeptAnswer* kept, Dropped* dropped) {
  const auto links = answer.find(state_field::kLinks);
  if (links == answer.end()) return;
  bool bad = !links->is_array();
  if (!bad) {
    std::size_t bytes = 0;
    for (const Json& item : *links) {
      if (item.is_string()) bytes += item.get_ref<const std::string&>().size();
    }
    kept->links.reserve(bytes + 2 * links->size());
  }
  std::string previous;  // the last link that is one
  std::string link;
  for (std::size_t i = 0; links->is_array() && i < links->size(); ++i) {
    const Json& item = (*links)[i];
    const bool ok =
        item.is_string() &&
        linkOfSharedForm(previous, item.get_ref<const std::string&>(), &link) &&
        isKeptAddress(link);
    if (!ok) link.clear();
    kept->links.push_back(link);
    if (!link.empty()) previous.swap(link);
    bad = bad || !ok;
  }
  if (bad) dropped->push_back(state_field::kLinks);
}

// The answer's bytes: "sjis64" (base64), or "sjis" (hex, version 1).
bool answerBytesFrom(const Json& answer, std::string* bytes) {
  const auto base64 = answer.find(state_field::kSjis64);
  if (base64 != answer.end() && base64->is_string()) {
    return bytesOfBase64(base64->get_ref<const std::string&>(), bytes);
  }
  std::string text;
  return textMember(answer, state_field::kSjis, &text) &&
         bytesOfLowerHex(text, bytes);
}

// The answer's time, held to now: a time after it (a clock that ran
// ahead) is taken as now.
void answerTimeFrom(const Json& answer, std::int64_t now, KeptAnswer* kept,
                    Dropped* dropped, bool* held) {
  if (!answer.contains(state_field::kFetched)) return;
  std::int64_t seconds = 0;
  if (!textMember(answer, state_field::kFetched, &kept->fetched) ||
      !utcSecondsOf(kept->fetched, &seconds)) {
    kept->fetched.clear();
    dropped->push_back(state_field::kFetched);
  } else if (seconds > now) {
    kept->fetched = utcTextOf(now);
    *held = true;
  }
}

void answerFrom(const Json& entry, std::int64_t now, PageMemory* memory,
                Dropped* dropped, bool* held) {
  const auto answer = entry.find(state_field::kAnswer);
  if (answer == entry.end()) return;
  auto kept = std::make_shared<KeptAnswer>();
  std::string bytes;
  if (!answer->is_object() || !answerBytesFrom(*answer, &bytes)) {
    dropped->push_back(state_field::kAnswer);
    return;
  }
  kept->answer = readAnswer(std::move(bytes));
  memory->answer = kept;
  if (answer->contains(state_field::kTitle) &&
      (!textMember(*answer, state_field::kTitle, &kept->title) ||
       !isValidUtf8(kept->title))) {
    kept->title.clear();
    dropped->push_back(state_field::kTitle);
  }
  if (answer->contains(state_field::kAddress) &&
      (!textMember(*answer, state_field::kAddress, &kept->address) ||
       !isKeptAddress(kept->address))) {
    kept->address.clear();
    dropped->push_back(state_field::kAddress);
  }
  linksFrom(*answer, kept.get(), dropped);
  answerTimeFrom(*answer, now, kept.get(), dropped, held);
}

// A version 1 sighting: {"sjis": hex, "first_seen": UTC text}.
bool oldSightingFrom(const Json& item, SeenHeadline* seen) {
  std::string hex;
  std::string bytes;
  std::string time;
  if (!item.is_object() || !textMember(item, state_field::kSjis, &hex) ||
      !bytesOfLowerHex(hex, &bytes) || bytes.empty() ||
      !textMember(item, state_field::kFirstSeen, &time)) {
    return false;
  }
  seen->digest = headlineDigest(bytes);
  return utcSecondsOf(time, &seen->firstSeen);
}

// A version 2 sighting: [digest, seconds].
bool sightingFrom(const Json& item, SeenHeadline* seen) {
  return item.is_array() && item.size() == 2 && item[0].is_string() &&
         digestOfText(item[0].get_ref<const std::string&>(), &seen->digest) &&
         item[1].is_number_integer() &&
         isUtcSeconds(seen->firstSeen = item[1].get<std::int64_t>());
}

void sightingsFrom(const Json& entry, const char* name, bool old,
                   PageMemory* memory, Dropped* dropped) {
  const auto list = entry.find(name);
  if (list == entry.end()) return;
  bool bad = !list->is_array();
  for (std::size_t i = 0; list->is_array() && i < list->size(); ++i) {
    SeenHeadline seen;
    const bool ok = old ? oldSightingFrom((*list)[i], &seen)
                        : sightingFrom((*list)[i], &seen);
    if (ok) memory->headlines.push_back(seen);
    bad = bad || !ok;
  }
  if (bad) dropped->push_back("sightings");
}

// The sightings of the answer's own headlines (its "first_seen", line by
// line: seconds, or null for none), at the newest end, in the answer's
// order, each headline once.
void answerSightingsFrom(const Json& entry, PageMemory* memory,
                         Dropped* dropped) {
  const auto answer = entry.find(state_field::kAnswer);
  if (memory->answer == nullptr || !answer->contains(state_field::kFirstSeen)) {
    return;
  }
  const Json& times = (*answer)[state_field::kFirstSeen];
  const std::vector<std::string_view> headlines =
      headlineViews(memory->answer->answer);
  bool bad = !times.is_array() || times.size() > headlines.size();
  std::vector<std::uint64_t> digests;
  digests.reserve(bad ? 0 : times.size());
  for (std::size_t i = 0; !bad && i < times.size(); ++i) {
    digests.push_back(headlineDigest(headlines[i]));
  }
  // Whether two lines share a digest (rare): only then is each one taken
  // checked against those before it.
  std::vector<std::uint64_t> sorted = digests;
  std::sort(sorted.begin(), sorted.end());
  const bool twice =
      std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  std::unordered_set<std::uint64_t> taken;
  for (std::size_t i = 0; !bad && i < times.size(); ++i) {
    SeenHeadline seen;
    seen.digest = digests[i];
    if (times[i].is_null() || (twice && !taken.insert(seen.digest).second)) {
      continue;
    }
    bad = !times[i].is_number_integer() ||
          !isUtcSeconds(seen.firstSeen = times[i].get<std::int64_t>());
    if (!bad) memory->headlines.push_back(seen);
  }
  if (bad) dropped->push_back("first sightings");
}

// The time a page rests until, held to the bound of a rest from now (one
// asked for while the clock ran ahead, or written by hand, never outlasts
// it).
void restingFrom(const Json& entry, std::int64_t now, PageMemory* memory,
                 Dropped* dropped, bool* held) {
  const auto resting = entry.find(state_field::kRestingUntil);
  if (resting == entry.end()) return;
  if (resting->is_number_integer() &&
      isUtcSeconds(resting->get<std::int64_t>())) {
    memory->restingUntil = restWithinBound(resting->get<std::int64_t>(), now);
    *held = *held || *memory->restingUntil != resting->get<std::int64_t>();
  } else {
    dropped->push_back("resting time");
  }
}

// How many sightings entry lists, at most: those of its lists, and the
// answer's first sightings.
std::size_t sightingsCount(const Json& entry) {
  std::size_t count = 0;
  for (const char* name : {state_field::kHeadlines, state_field::kSeen}) {
    const auto list = entry.find(name);
    if (list != entry.end() && list->is_array()) count += list->size();
  }
  const auto answer = entry.find(state_field::kAnswer);
  if (answer != entry.end() && answer->is_object()) {
    const auto times = answer->find(state_field::kFirstSeen);
    if (times != answer->end() && times->is_array()) count += times->size();
  }
  return count;
}

// One page entry into *key and *memory, its failed fields into *dropped,
// its times held to now (*held true when that changed one). Answers false
// when the entry names no page (nothing of it is kept).
bool pageFrom(const Json& entry, std::int64_t now, std::string* key,
              PageMemory* memory, Dropped* dropped, bool* held) {
  if (!entry.is_object() || !keyFrom(entry, key)) return false;
  validatorsFrom(entry, *key, memory, dropped);
  restingFrom(entry, now, memory, dropped, held);
  answerFrom(entry, now, memory, dropped, held);
  fetchFrom(entry, memory, dropped);
  memory->headlines.reserve(sightingsCount(entry));
  sightingsFrom(entry, state_field::kHeadlines, true, memory, dropped);
  sightingsFrom(entry, state_field::kSeen, false, memory, dropped);
  answerSightingsFrom(entry, memory, dropped);
  std::vector<SeenHeadline>& kept = memory->headlines;
  // Seen at now at the latest: a time after it (a clock that ran ahead)
  // would stand in the feed for good.
  for (SeenHeadline& seen : kept) {
    *held = *held || seen.firstSeen > now;
    seen.firstSeen = std::min(seen.firstSeen, now);
  }
  if (kept.size() > kHeadlinesKept) {
    kept.erase(kept.begin(), kept.end() - kHeadlinesKept);
    kept.shrink_to_fit();
    dropped->push_back("sightings beyond " + std::to_string(kHeadlinesKept));
  }
  return true;
}

}  // namespace

void EntryTaker::take(const Json& entry) {
  std::string key;
  auto memory = std::make_shared<PageMemory>();
  Dropped dropped;
  bool held = false;
  if (!pageFrom(entry, now_, &key, memory.get(), &dropped, &held)) {
    note("an entry of " + quotedName(state_field::kPages) +
         " without a page's name was dropped");
    return;
  }
  const std::string name = "page " + key + ": ";
  if (pages_->count(key) != 0) {
    note(name + "a second entry of it was dropped");
    return;
  }
  if (!dropped.empty()) {
    std::string fields;
    for (const std::string& field : dropped) {
      fields += (fields.empty() ? "" : ", ") + field;
    }
    note(name + "dropped what could not be read back (" + fields + ")");
  }
  if (held && held_ != nullptr) held_->insert(key);
  const auto same = entry.find(state_field::kSameAnswer);
  if (sameAnswer_ != nullptr && same != entry.end() && same->is_boolean() &&
      same->get<bool>()) {
    sameAnswer_->insert(key);
  }
  pages_->emplace(std::move(key), std::move(memory));
}

}  // namespace vantoki
