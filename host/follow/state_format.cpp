#include "host/follow/state_format.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "host/base64.h"
#include "host/hex.h"
#include "host/protocol/answer.h"
#include "host/url_text.h"
#include "host/utc_time.h"
#include "host/utf8.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

constexpr char kFormat[] = "vantoki-host state";
constexpr char kNoFormat[] = "no \"format\": \"vantoki-host state\"";
constexpr char kOutOfMemory[] = "too large to read in the memory there is";
constexpr char kDamaged[] = "not JSON, or cut off";
// Below this, a state is read and written on one thread: a thread costs
// more than it would save.
constexpr std::size_t kLeastBytesToShare = 1u << 20;

// A digest as "seen" writes it: 16 lower-case hex digits.
std::string digestText(std::uint64_t digest) {
  unsigned char bytes[8];
  for (int i = 7; i >= 0; --i, digest >>= 8) {
    bytes[i] = static_cast<unsigned char>(digest & 255);
  }
  return lowerHex(bytes, sizeof bytes);
}

bool digestOfText(const std::string& text, std::uint64_t* digest) {
  std::string bytes;
  if (text.size() != 16 || !bytesOfLowerHex(text, &bytes)) return false;
  *digest = 0;
  for (unsigned char c : bytes) *digest = *digest << 8 | c;
  return true;
}

// The link that text (as sharedForm writes it) stands for, after
// previous; false for a count that previous cannot give.
bool linkOfSharedForm(const std::string& previous, const std::string& text,
                      std::string* link) {
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    *link = text;
    return true;
  }
  std::size_t shared = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    shared = shared * 10 + static_cast<std::size_t>(text[at] - '0');
    if (shared > previous.size()) return false;
  }
  if (at == text.size() || text[at] != ':') return false;
  // Made at its own size: the links are kept as they are made.
  link->clear();
  link->reserve(shared + text.size() - at - 1);
  link->append(previous, 0, shared);
  link->append(text, at + 1, std::string::npos);
  return true;
}

// ---- What the writer writes and the reader takes, field by field ----

// A link or an address as kept: a storable address, or nothing.
bool isKeptAddress(const std::string& text) {
  return text.empty() || isStorableAddress(text);
}

// The validators as kept for the page key: none unless one is well formed
// and their URL is the page's own or a storable one.
Validators keptValidators(const std::string& key, const Validators& given) {
  if (given.url != key && !isStorableAddress(given.url)) return Validators();
  Validators kept = validatorsOf(given.url, given.etag, given.lastModified);
  if (kept.etag.empty() && kept.lastModified.empty()) return Validators();
  return kept;
}

bool isPageStatus(long long status) {
  return status >= 0 && status <= static_cast<int>(ExitStatus::kSaveFailed);
}

bool isKeptFetch(const FetchRecord& fetch) {
  std::int64_t seconds = 0;
  return utcSecondsOf(fetch.time, &seconds) &&
         isPageStatus(static_cast<int>(fetch.status)) &&
         fetch.httpStatus >= 0 && fetch.httpStatus <= 999;
}

// ---- Writing ----

// text as the inside of a JSON string; text is UTF-8. What needs no
// escape is copied in runs.
void appendEscaped(std::string_view text, std::string* out) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out->append(text.data() + run, i - run);
    run = i + 1;
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else {
      out->append("\\u00");
      appendHex(c, HexCase::kLower, out);
    }
  }
  out->append(text.data() + run, text.size() - run);
}

// text as a JSON string; text is UTF-8.
void appendString(std::string_view text, std::string* out) {
  out->push_back('"');
  appendEscaped(text, out);
  out->push_back('"');
}

// A link as "links" writes it after the previous one, as a JSON string:
// "N:rest" for one that starts with the previous one's first N bytes (N of
// 8 or more), else the link itself (a web address starts with a letter,
// never a digit).
void appendSharedForm(const std::string& previous, const std::string& link,
                      std::string* out) {
  std::size_t shared = 0;
  while (shared < previous.size() && shared < link.size() &&
         previous[shared] == link[shared]) {
    ++shared;
  }
  if (shared < 8) {
    appendString(link, out);
    return;
  }
  out->push_back('"');
  out->append(std::to_string(shared)).push_back(':');
  appendEscaped(std::string_view(link).substr(shared), out);
  out->push_back('"');
}

// ,"name":"text"
void appendMember(const char* name, const std::string& text, std::string* out) {
  out->append(",\"").append(name).append("\":");
  appendString(text, out);
}

// The first-seen times of the answer's headlines, line by line (-1 for
// a line without one), and the other sightings, oldest first.
void splitSightings(const PageMemory& memory,
                    std::vector<std::int64_t>* current,
                    std::vector<SeenHeadline>* older) {
  std::unordered_map<std::uint64_t, std::size_t> lineOf;
  if (memory.answer != nullptr) {
    const std::vector<std::string_view> headlines =
        headlineViews(memory.answer->answer);
    lineOf.reserve(headlines.size());
    for (std::size_t i = 0; i < headlines.size(); ++i) {
      lineOf.emplace(headlineDigest(headlines[i]), i);
    }
    current->assign(headlines.size(), -1);
  }
  for (const SeenHeadline& seen : memory.headlines) {
    const auto line = lineOf.find(seen.digest);
    if (line != lineOf.end() && (*current)[line->second] < 0) {
      (*current)[line->second] = seen.firstSeen;
    } else {
      older->push_back(seen);
    }
  }
}

void appendLinks(const std::vector<std::string>& links, std::string* out) {
  out->append(",\"links\":[");
  static const std::string none;
  const std::string* previous = &none;  // the last link written
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i > 0) out->push_back(',');
    if (!isStorableAddress(links[i])) {
      out->append("\"\"");
      continue;
    }
    appendSharedForm(*previous, links[i], out);
    previous = &links[i];
  }
  out->push_back(']');
}

void appendAnswer(const KeptAnswer& answer,
                  const std::vector<std::int64_t>& firstSeen,
                  std::string* out) {
  out->append(",\"answer\":{\"sjis64\":\"");
  appendBase64(answer.answer.bytes, out);
  out->push_back('"');
  appendMember("title", isValidUtf8(answer.title) ? answer.title : "", out);
  appendMember("address", isKeptAddress(answer.address) ? answer.address : "",
               out);
  appendLinks(answer.links, out);
  out->append(",\"first_seen\":[");
  for (std::size_t i = 0; i < firstSeen.size(); ++i) {
    if (i > 0) out->push_back(',');
    out->append(firstSeen[i] < 0 ? "null" : std::to_string(firstSeen[i]));
  }
  out->append("]}");
}

void appendSightings(const std::vector<SeenHeadline>& seen, std::string* out) {
  out->append(",\"seen\":[");
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) out->push_back(',');
    out->append("[\"").append(digestText(seen[i].digest)).append("\",");
    out->append(std::to_string(seen[i].firstSeen)).push_back(']');
  }
  out->push_back(']');
}

void appendFetch(const FetchRecord& fetch, std::string* out) {
  out->append(",\"last_fetch\":{\"time\":\"")
      .append(fetch.time)
      .append("\",\"status\":")
      .append(std::to_string(static_cast<int>(fetch.status)))
      .append(",\"http\":")
      .append(std::to_string(fetch.httpStatus))
      .push_back('}');
}

void appendPage(const std::string& key, const PageMemory& memory,
                std::string* out) {
  if (isValidUtf8(key)) {
    out->append("{\"page\":");
    appendString(key, out);
  } else {
    out->append("{\"page_hex\":\"");
    out->append(lowerHex(key));
    out->push_back('"');
  }
  const Validators v = keptValidators(key, memory.validators);
  if (!v.url.empty() && v.url != key)
    appendMember("validators_url", v.url, out);
  if (!v.etag.empty()) appendMember("etag", v.etag, out);
  if (!v.lastModified.empty()) {
    appendMember("last_modified", v.lastModified, out);
  }
  if (memory.restingUntil && *memory.restingUntil >= 0) {
    out->append(",\"resting_until\":")
        .append(std::to_string(*memory.restingUntil));
  }
  std::vector<std::int64_t> current;
  std::vector<SeenHeadline> older;
  splitSightings(memory, &current, &older);
  if (memory.answer != nullptr) appendAnswer(*memory.answer, current, out);
  if (memory.fetched && isKeptFetch(memory.lastFetch)) {
    appendFetch(memory.lastFetch, out);
  }
  appendSightings(older, out);
  out->push_back('}');
}

// ---- Reading one page's entry (a small tree of its own) ----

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
  if (textMember(entry, "page", key)) return !key->empty();
  return textMember(entry, "page_hex", &hex) && bytesOfLowerHex(hex, key) &&
         !key->empty();
}

void validatorsFrom(const Json& entry, const std::string& key,
                    PageMemory* memory, Dropped* dropped) {
  Validators given;
  given.url = key;
  const bool any = entry.contains("etag") || entry.contains("last_modified");
  const bool url = !entry.contains("validators_url") ||
                   textMember(entry, "validators_url", &given.url);
  textMember(entry, "etag", &given.etag);
  textMember(entry, "last_modified", &given.lastModified);
  memory->validators = url ? keptValidators(key, given) : Validators();
  const Validators& kept = memory->validators;
  if (!url || (entry.contains("etag") && kept.etag.empty()) ||
      (entry.contains("last_modified") && kept.lastModified.empty()) ||
      (any && kept.url.empty())) {
    dropped->push_back("validators");
  }
}

void fetchFrom(const Json& entry, PageMemory* memory, Dropped* dropped) {
  const auto fetch = entry.find("last_fetch");
  if (fetch == entry.end()) return;
  FetchRecord* record = &memory->lastFetch;
  const bool ok =
      fetch->is_object() && textMember(*fetch, "time", &record->time) &&
      fetch->contains("status") && (*fetch)["status"].is_number_integer() &&
      isPageStatus((*fetch)["status"].get<long long>()) &&
      fetch->contains("http") && (*fetch)["http"].is_number_integer();
  if (ok) {
    record->status = static_cast<ExitStatus>((*fetch)["status"].get<int>());
    const long long http = (*fetch)["http"].get<long long>();
    record->httpStatus =
        http >= 0 && http <= 999 ? static_cast<long>(http) : -1;
  }
  memory->fetched = ok && isKeptFetch(*record);
  if (!memory->fetched) dropped->push_back("last fetch");
}

void linksFrom(const Json& answer, KeptAnswer* kept, Dropped* dropped) {
  const auto links = answer.find("links");
  if (links == answer.end()) return;
  bool bad = !links->is_array();
  if (!bad) kept->links.reserve(links->size());
  static const std::string none;
  const std::string* previous = &none;  // the last link that is one
  for (std::size_t i = 0; links->is_array() && i < links->size(); ++i) {
    const Json& item = (*links)[i];
    std::string link;
    const bool ok = item.is_string() &&
                    linkOfSharedForm(
                        *previous, item.get_ref<const std::string&>(), &link) &&
                    isKeptAddress(link);
    if (!ok) link.clear();
    kept->links.push_back(std::move(link));
    if (!kept->links.back().empty()) previous = &kept->links.back();
    bad = bad || !ok;
  }
  if (bad) dropped->push_back("links");
}

// The answer's bytes: "sjis64" (base64), or "sjis" (hex, version 1).
bool answerBytesFrom(const Json& answer, std::string* bytes) {
  const auto base64 = answer.find("sjis64");
  if (base64 != answer.end() && base64->is_string()) {
    return bytesOfBase64(base64->get_ref<const std::string&>(), bytes);
  }
  std::string text;
  return textMember(answer, "sjis", &text) && bytesOfLowerHex(text, bytes);
}

void answerFrom(const Json& entry, PageMemory* memory, Dropped* dropped) {
  const auto answer = entry.find("answer");
  if (answer == entry.end()) return;
  auto kept = std::make_shared<KeptAnswer>();
  std::string bytes;
  if (!answer->is_object() || !answerBytesFrom(*answer, &bytes)) {
    dropped->push_back("answer");
    return;
  }
  kept->answer = readAnswer(std::move(bytes));
  memory->answer = kept;
  if (answer->contains("title") &&
      (!textMember(*answer, "title", &kept->title) ||
       !isValidUtf8(kept->title))) {
    kept->title.clear();
    dropped->push_back("title");
  }
  if (answer->contains("address") &&
      (!textMember(*answer, "address", &kept->address) ||
       !isKeptAddress(kept->address))) {
    kept->address.clear();
    dropped->push_back("address");
  }
  linksFrom(*answer, kept.get(), dropped);
}

// A version 1 sighting: {"sjis": hex, "first_seen": UTC text}.
bool oldSightingFrom(const Json& item, SeenHeadline* seen) {
  std::string hex;
  std::string bytes;
  std::string time;
  if (!item.is_object() || !textMember(item, "sjis", &hex) ||
      !bytesOfLowerHex(hex, &bytes) || bytes.empty() ||
      !textMember(item, "first_seen", &time)) {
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
  const auto answer = entry.find("answer");
  if (memory->answer == nullptr || !answer->contains("first_seen")) return;
  const Json& times = (*answer)["first_seen"];
  const std::vector<std::string_view> headlines =
      headlineViews(memory->answer->answer);
  bool bad = !times.is_array() || times.size() > headlines.size();
  std::unordered_map<std::uint64_t, bool> taken;
  for (std::size_t i = 0; !bad && i < times.size(); ++i) {
    SeenHeadline seen;
    seen.digest = headlineDigest(headlines[i]);
    if (times[i].is_null() || !taken.emplace(seen.digest, true).second) {
      continue;
    }
    bad = !times[i].is_number_integer() ||
          !isUtcSeconds(seen.firstSeen = times[i].get<std::int64_t>());
    if (!bad) memory->headlines.push_back(seen);
  }
  if (bad) dropped->push_back("first sightings");
}

void restingFrom(const Json& entry, PageMemory* memory, Dropped* dropped) {
  const auto resting = entry.find("resting_until");
  if (resting == entry.end()) return;
  if (resting->is_number_integer() && resting->get<std::int64_t>() >= 0) {
    memory->restingUntil = resting->get<std::int64_t>();
  } else {
    dropped->push_back("resting time");
  }
}

// One page entry into *key and *memory, its failed fields into *dropped.
// Answers false when the entry names no page (nothing of it is kept).
bool pageFrom(const Json& entry, std::string* key, PageMemory* memory,
              Dropped* dropped) {
  if (!entry.is_object() || !keyFrom(entry, key)) return false;
  validatorsFrom(entry, *key, memory, dropped);
  restingFrom(entry, memory, dropped);
  answerFrom(entry, memory, dropped);
  fetchFrom(entry, memory, dropped);
  sightingsFrom(entry, "headlines", true, memory, dropped);
  sightingsFrom(entry, "seen", false, memory, dropped);
  answerSightingsFrom(entry, memory, dropped);
  std::vector<SeenHeadline>& kept = memory->headlines;
  if (kept.size() > kHeadlinesKept) {
    kept.erase(kept.begin(), kept.end() - kHeadlinesKept);
    dropped->push_back("sightings beyond " + std::to_string(kHeadlinesKept));
  }
  return true;
}

// ---- Reading the file as a stream of events ----

// Builds one page entry's tree from the parser's events, moving each value
// into place: the answers' bytes, most of the file, are not copied on the
// way. A pointer on the stack is never to an element of a container that
// is still growing: only the innermost container grows.
class EntryBuilder {
 public:
  explicit EntryBuilder(Json* root) : root_(root) {}

  void key(std::string& name) { key_ = std::move(name); }
  void value(Json value) { place(std::move(value)); }
  void open(bool array) {
    stack_.push_back(place(array ? Json::array() : Json::object()));
  }
  void close() { stack_.pop_back(); }

 private:
  Json* place(Json value) {
    if (stack_.empty()) return &(*root_ = std::move(value));
    Json* top = stack_.back();
    if (top->is_array()) {
      top->push_back(std::move(value));
      return &top->back();
    }
    return &((*top)[key_] = std::move(value));
  }

  Json* root_;
  std::vector<Json*> stack_;
  std::string key_;
};

// Turns each page entry's tree into a PageMemory in *pages, in the file's
// order, with a note for each entry or field that could not be taken.
class EntryTaker {
 public:
  EntryTaker(StatePages* pages, std::vector<std::string>* notes)
      : pages_(pages), notes_(notes) {}

  void note(std::string text) { notes_->push_back(std::move(text)); }

  void take(const Json& entry) {
    std::string key;
    auto memory = std::make_shared<PageMemory>();
    Dropped dropped;
    if (!pageFrom(entry, &key, memory.get(), &dropped)) {
      note("an entry of \"pages\" without a page's name was dropped");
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
    pages_->emplace(std::move(key), std::move(memory));
  }

 private:
  StatePages* pages_;
  std::vector<std::string>* notes_;
};

// Hands the parser's page entries (and notes) to an EntryTaker on a thread
// of its own (for a large file: a thread costs more than a small one's
// reading), so that parsing one entry and taking the one before it run
// side by side. At most kMostWaiting entries wait: memory stays a few
// pages' trees. Without a thread (a small file, or none could be made)
// each is taken at once. An allocation failure on the taker's side stops it;
// every later hand-over then answers false.
class EntryQueue {
 public:
  EntryQueue(EntryTaker* taker, bool thread) : taker_(taker) {
    try {
      if (thread) thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // Taken on the parser's thread instead.
    }
  }
  ~EntryQueue() { finish(); }

  bool entry(Json entry) { return hand(Item{std::move(entry), {}, false}); }
  bool note(std::string text) {
    return hand(Item{Json(), std::move(text), true});
  }

  // Waits for every entry handed over to be taken. Answers false when the
  // taker failed (why() says how).
  bool finish() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    return !failed_;
  }
  const char* why() const { return why_; }

 private:
  static constexpr std::size_t kMostWaiting = 4;

  struct Item {
    Json entry;
    std::string note;
    bool isNote;
  };

  void takeItem(const Item& item) {
    if (item.isNote) {
      taker_->note(item.note);
    } else {
      taker_->take(item.entry);
    }
  }

  bool hand(Item item) {
    if (!thread_.joinable()) {
      if (!failed_) takeItem(item);
      return !failed_;
    }
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold,
                  [this] { return failed_ || waiting_.size() < kMostWaiting; });
    if (failed_) return false;
    waiting_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }

  void work() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (true) {
      changed_.wait(hold, [this] { return closed_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      Item item = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all();
      hold.unlock();
      const char* why = nullptr;
      // What leaves this thread ends the program: every failure stays here.
      try {
        takeItem(item);
      } catch (const std::bad_alloc&) {
        why = kOutOfMemory;
      } catch (const std::exception&) {
        why = kDamaged;
      }
      hold.lock();
      if (why != nullptr) {
        failed_ = true;
        why_ = why;
        waiting_.clear();
        changed_.notify_all();
        return;
      }
    }
  }

  EntryTaker* taker_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;
  bool closed_ = false;
  bool failed_ = false;  // written under mutex_, or with no thread
  const char* why_ = kOutOfMemory;
};

// The events of the whole file, as nlohmann-json's parser gives them. The
// document's own members are taken as they come; each entry of "pages" is
// built as a small tree of its own and handed to the queue as soon as it
// ends: the reader never holds more than a few pages' trees.
class StateReader {
 public:
  explicit StateReader(EntryQueue* queue) : queue_(queue) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) {
    return scalar(Json(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return scalar(Json(value));
  }
  bool number_float(Json::number_float_t value, const std::string&) {
    return scalar(Json(value));
  }
  bool string(std::string& value) { return scalar(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail("not JSON"); }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (depth_ == 1) member_ = name;
    if (builder_ != nullptr) builder_->key(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) {
    return fail(kDamaged);
  }

  const std::string& why() const { return why_; }
  const std::string& format() const { return format_; }
  const Json& version() const { return version_; }
  bool sawPages() const { return sawPages_; }

 private:
  bool fail(const std::string& why) {
    if (why_.empty()) why_ = why;
    return false;
  }

  // A value that is no container: within a page's entry, moved into its
  // tree.
  bool scalar(Json value) {
    if (builder_ != nullptr) {
      builder_->value(std::move(value));
      return true;
    }
    if (depth_ == 0) return fail(kNoFormat);
    if (depth_ == 1 && member_ == "format" && value.is_string()) {
      format_ = value.get<std::string>();
    } else if (depth_ == 1 && member_ == "version") {
      version_ = value;
    } else if (depth_ == 1 && member_ == "pages") {
      return fail("damaged: \"pages\" is not a list");
    } else if (inPages_ && depth_ == 2) {
      if (!queue_->note("an entry of \"pages\" that is no page was dropped")) {
        return fail(kOutOfMemory);
      }
    }
    return true;
  }

  bool open(bool array) {
    if (++depth_ > kMostStateDepth) return fail("damaged: nested too deeply");
    if (depth_ == 1 && array) return fail(kNoFormat);
    if (depth_ == 2 && member_ == "pages") {
      if (!array) return fail("damaged: \"pages\" is not a list");
      inPages_ = sawPages_ = true;
      return true;
    }
    if (depth_ == 3 && inPages_) {
      entry_ = Json();
      builder_ = std::make_unique<EntryBuilder>(&entry_);
    }
    if (builder_ != nullptr) builder_->open(array);
    return true;
  }

  bool close() {
    if (builder_ != nullptr) {
      builder_->close();
      if (depth_ == 3) {
        builder_.reset();
        if (!queue_->entry(std::move(entry_))) return fail(kOutOfMemory);
        entry_ = Json();
      }
    } else if (depth_ == 2 && inPages_) {
      inPages_ = false;
    }
    --depth_;
    return true;
  }

  EntryQueue* queue_;
  int depth_ = 0;
  std::string member_;  // the document's member being read
  bool inPages_ = false;
  bool sawPages_ = false;
  std::string format_;
  Json version_;
  Json entry_;  // the page entry being built
  std::unique_ptr<EntryBuilder> builder_;
  std::string why_;
};

// A file read through a buffer of its own: the parser takes one byte at a
// time, which stdio answers with a locked call each.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file) : file_(file), bytes_(new char[kSize]) {}

 protected:
  int_type underflow() override {
    const std::size_t got = std::fread(bytes_.get(), 1, kSize, file_);
    if (got == 0) return traits_type::eof();
    setg(bytes_.get(), bytes_.get(), bytes_.get() + got);
    return traits_type::to_int_type(bytes_[0]);
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  std::FILE* file_;
  std::unique_ptr<char[]> bytes_;
};

// What the reader's document members make of the file, once read whole.
StateError judgeDocument(const StateReader& reader, long long* version,
                         std::string* why) {
  if (reader.format() != kFormat) {
    *why = kNoFormat;
    return StateError::kNotStateFile;
  }
  const Json& number = reader.version();
  if (!number.is_number_integer() || number.get<long long>() < 1) {
    *why = "no \"version\"";
    return StateError::kNotStateFile;
  }
  *version = number.get<long long>();
  if (*version > kStateVersion) return StateError::kNewerVersion;
  if (!reader.sawPages()) {
    *why = "damaged: it has no list of \"pages\"";
    return StateError::kNotStateFile;
  }
  return StateError::kNone;
}

}  // namespace

StateError readState(std::FILE* file, std::uint64_t size, StatePages* pages,
                     std::vector<std::string>* notes, long long* version,
                     std::string* why) {
  try {
    EntryTaker taker(pages, notes);
    EntryQueue queue(&taker, size >= kLeastBytesToShare);
    StateReader reader(&queue);
    FileBuffer buffer(file);
    std::istream stream(&buffer);
    const bool parsed = Json::sax_parse(stream, &reader);
    if (!queue.finish()) {
      *why = queue.why();
    } else if (!parsed) {
      *why = reader.why().empty() ? kDamaged : reader.why();
    } else {
      return judgeDocument(reader, version, why);
    }
    return StateError::kNotStateFile;
  } catch (const std::bad_alloc&) {
    *why = kOutOfMemory;
  } catch (const std::exception&) {
    *why = kDamaged;
  }
  return StateError::kNotStateFile;
}

namespace {

// About what appendPage writes of a page, most often at least: a piece is
// made this large at once, not doubled as it grows, which would hold the
// old and the new buffer side by side at every step. Room that is
// reserved but not written is never touched, and costs no memory in use.
std::size_t pageSizeHint(const std::string& key, const PageMemory& memory) {
  std::size_t size = 2 * key.size() + 512 + memory.validators.url.size() +
                     memory.validators.etag.size() +
                     memory.validators.lastModified.size() +
                     48 * memory.headlines.size();
  if (memory.answer == nullptr) return size;
  const KeptAnswer& kept = *memory.answer;
  size += kept.answer.bytes.size() / 3 * 4 + 4 + 2 * kept.title.size() +
          2 * kept.address.size();
  for (const std::string& link : kept.links) size += link.size() + 8;
  return size;
}

// One piece of the file: the pages from first to last (not included), each
// after ",\n" when a page was written before it (wroteBefore: in an earlier
// piece).
void appendPages(StatePages::const_iterator first,
                 StatePages::const_iterator last, bool wroteBefore,
                 std::string* out) {
  for (; first != last; ++first) {
    // A page without a name, which no reader could tell by its name, is
    // left out: what is written is what reads again.
    if (first->first.empty()) continue;
    if (wroteBefore) out->append(",\n");
    wroteBefore = true;
    appendPage(first->first, *first->second, out);
  }
}

constexpr unsigned kMostWriters = 4;

// A run of pages that one writer writes as one piece of the file.
struct Run {
  StatePages::const_iterator first;
  StatePages::const_iterator last;
  std::size_t hint = 64;     // what its piece will hold, about
  bool wroteBefore = false;  // a page with a name stands in a run before
};

// The pages in order, cut into runs of about equal size, one a writer:
// a small state is one run.
std::vector<Run> runsOf(const StatePages& pages) {
  std::vector<std::size_t> hints;
  std::size_t total = 0;
  for (const auto& page : pages) {
    hints.push_back(pageSizeHint(page.first, *page.second));
    total += hints.back();
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned writers =
      total < kLeastBytesToShare ? 1 : std::min(kMostWriters, cores);
  std::vector<Run> runs(1, Run{pages.begin(), pages.begin()});
  bool named = false;
  std::size_t i = 0;
  std::size_t done = 0;
  for (auto page = pages.begin(); page != pages.end(); ++page, ++i) {
    if (done * writers >= total * runs.size() && runs.back().hint > 64) {
      runs.back().last = page;
      runs.push_back(Run{page, page, 64, named});
    }
    runs.back().hint += hints[i];
    done += hints[i];
    named = named || !page->first.empty();
  }
  runs.back().last = pages.end();
  return runs;
}

}  // namespace

std::vector<std::string> writeStatePieces(const StatePages& pages) {
  const std::vector<Run> runs = runsOf(pages);
  std::vector<std::string> pieces(runs.size());
  std::vector<char> failed(runs.size(), 0);
  auto write = [&](std::size_t k) {
    try {
      std::string& piece = pieces[k];
      piece.reserve(runs[k].hint);
      if (k == 0) {
        piece.append("{\"format\":\"").append(kFormat);
        piece.append("\",\"version\":").append(std::to_string(kStateVersion));
        piece.append(",\"pages\":[\n");
      }
      appendPages(runs[k].first, runs[k].last, runs[k].wroteBefore, &piece);
      if (k + 1 == runs.size()) piece.append("\n]}\n");
    } catch (const std::bad_alloc&) {
      failed[k] = 1;
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < runs.size(); ++k) {
    try {
      helpers.emplace_back(write, k);
    } catch (const std::system_error&) {
      write(k);  // on this thread instead
    }
  }
  write(0);
  for (std::thread& helper : helpers) helper.join();
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
    throw std::bad_alloc();
  }
  return pieces;
}

std::string writeState(const StatePages& pages) {
  const std::vector<std::string> pieces = writeStatePieces(pages);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace vantoki
