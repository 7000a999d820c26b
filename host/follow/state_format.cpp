#include "host/follow/state_format.h"

#include <cstring>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "host/hex.h"
#include "host/protocol/answer.h"
#include "host/url_text.h"
#include "host/utf8.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

constexpr char kFormat[] = "vantoki-host state";
constexpr char kNoFormat[] = "no \"format\": \"vantoki-host state\"";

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

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// bytes in base64 (RFC 4648, with "=" padding).
void appendBase64(const std::string& bytes, std::string* out) {
  auto byte = [&bytes](std::size_t at) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned value = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    const std::size_t left = bytes.size() - i;
    out->push_back(kBase64[value >> 18]);
    out->push_back(kBase64[(value >> 12) & 63]);
    out->push_back(left > 1 ? kBase64[(value >> 6) & 63] : '=');
    out->push_back(left > 2 ? kBase64[value & 63] : '=');
  }
}

int base64Digit(char c) {
  const char* at = c == '\0' ? nullptr : std::strchr(kBase64, c);
  return at == nullptr ? -1 : static_cast<int>(at - kBase64);
}

// The bytes that text (as appendBase64 writes it) stands for.
bool bytesOfBase64(const std::string& text, std::string* bytes) {
  if (text.size() % 4 != 0) return false;
  bytes->clear();
  bytes->reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return false;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = k >= 4 - pad ? 0 : base64Digit(text[i + k]);
      if (digit < 0) return false;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    bytes->push_back(static_cast<char>(value >> 16));
    if (pad < 2) bytes->push_back(static_cast<char>((value >> 8) & 255));
    if (pad < 1) bytes->push_back(static_cast<char>(value & 255));
  }
  return true;
}

// A link as "links" writes it after the previous one: "N:rest" for one
// that starts with the previous one's first N bytes (N of 8 or more), else
// the link itself (a web address starts with a letter, never a digit).
std::string sharedForm(const std::string& previous, const std::string& link) {
  std::size_t shared = 0;
  while (shared < previous.size() && shared < link.size() &&
         previous[shared] == link[shared]) {
    ++shared;
  }
  if (shared < 8) return link;
  return std::to_string(shared) + ":" + link.substr(shared);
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
  *link = previous.substr(0, shared) + text.substr(at + 1);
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

// text as a JSON string; text is UTF-8.
void appendString(const std::string& text, std::string* out) {
  out->push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out->append("\\u00");
      appendHex(static_cast<unsigned char>(c), HexCase::kLower, out);
    } else {
      out->push_back(c);
    }
  }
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
    const std::vector<std::string> headlines =
        headlinesOf(memory.answer->answer);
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
  std::string previous;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i > 0) out->push_back(',');
    if (!isStorableAddress(links[i])) {
      out->append("\"\"");
      continue;
    }
    appendString(sharedForm(previous, links[i]), out);
    previous = links[i];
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
  std::string previous;
  for (std::size_t i = 0; links->is_array() && i < links->size(); ++i) {
    const Json& item = (*links)[i];
    std::string link;
    const bool ok =
        item.is_string() &&
        linkOfSharedForm(previous, item.get_ref<const std::string&>(), &link) &&
        isKeptAddress(link);
    kept->links.push_back(ok ? link : std::string());
    if (ok && !link.empty()) previous = link;
    bad = bad || !ok;
  }
  if (bad) dropped->push_back("links");
}

// The answer's bytes: "sjis64" (base64), or "sjis" (hex, version 1).
bool answerBytesFrom(const Json& answer, std::string* bytes) {
  std::string text;
  if (textMember(answer, "sjis64", &text)) return bytesOfBase64(text, bytes);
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
  kept->answer = readAnswer(bytes.data(), bytes.size());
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
         (seen->firstSeen = item[1].get<std::int64_t>()) >= 0 &&
         !utcTextOf(seen->firstSeen).empty();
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
  const std::vector<std::string> headlines =
      headlinesOf(memory->answer->answer);
  bool bad = !times.is_array() || times.size() > headlines.size();
  std::unordered_map<std::uint64_t, bool> taken;
  for (std::size_t i = 0; !bad && i < times.size(); ++i) {
    SeenHeadline seen;
    seen.digest = headlineDigest(headlines[i]);
    if (times[i].is_null() || !taken.emplace(seen.digest, true).second) {
      continue;
    }
    bad = !times[i].is_number_integer() ||
          (seen.firstSeen = times[i].get<std::int64_t>()) < 0 ||
          utcTextOf(seen.firstSeen).empty();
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

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// The events of the whole file, as nlohmann-json's parser gives them. The
// document's own members are taken as they come; each entry of "pages" is
// built as a small tree of its own, read into a PageMemory as soon as it
// ends, then let go: the reader never holds more than one page's tree.
class StateReader {
 public:
  StateReader(StatePages* pages, std::vector<std::string>* notes)
      : pages_(pages), notes_(notes) {}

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
  bool end_object() { return close(false); }
  bool end_array() { return close(true); }
  bool key(std::string& name) {
    if (depth_ == 1) member_ = name;
    return builder_ == nullptr || builder_->key(name);
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) {
    return fail("not JSON, or cut off");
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

  // A value that is no container, at the current depth.
  bool scalar(Json value) {
    if (builder_ != nullptr) return forward(&value);
    if (depth_ == 0) return fail(kNoFormat);
    if (depth_ == 1 && member_ == "format" && value.is_string()) {
      format_ = value.get<std::string>();
    } else if (depth_ == 1 && member_ == "version") {
      version_ = value;
    } else if (depth_ == 1 && member_ == "pages") {
      return fail("damaged: \"pages\" is not a list");
    } else if (inPages_ && depth_ == 2) {
      notes_->push_back("an entry of \"pages\" that is no page was dropped");
    }
    return true;
  }

  bool forward(Json* value) {
    switch (value->type()) {
      case Json::value_t::null: return builder_->null();
      case Json::value_t::boolean: return builder_->boolean(value->get<bool>());
      case Json::value_t::number_integer:
        return builder_->number_integer(value->get<Json::number_integer_t>());
      case Json::value_t::number_unsigned:
        return builder_->number_unsigned(value->get<Json::number_unsigned_t>());
      case Json::value_t::number_float:
        return builder_->number_float(value->get<double>(), std::string());
      default: return builder_->string(value->get_ref<std::string&>());
    }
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
      builder_ = std::make_unique<DomBuilder>(entry_, false);
    }
    if (builder_ == nullptr) return true;
    const std::size_t unknown = static_cast<std::size_t>(-1);
    return array ? builder_->start_array(unknown)
                 : builder_->start_object(unknown);
  }

  bool close(bool array) {
    bool ok = true;
    if (builder_ != nullptr) {
      ok = array ? builder_->end_array() : builder_->end_object();
      if (depth_ == 3) {
        builder_.reset();
        takeEntry();
        entry_ = Json();
      }
    } else if (depth_ == 2 && inPages_) {
      inPages_ = false;
    }
    --depth_;
    return ok;
  }

  // The page entry just built, into pages_, or a note of why not.
  void takeEntry() {
    std::string key;
    PageMemory memory;
    Dropped dropped;
    if (!pageFrom(entry_, &key, &memory, &dropped)) {
      notes_->push_back(
          "an entry of \"pages\" without a page's name was "
          "dropped");
      return;
    }
    const std::string name = "page " + key + ": ";
    if (pages_->count(key) != 0) {
      notes_->push_back(name + "a second entry of it was dropped");
      return;
    }
    if (!dropped.empty()) {
      std::string fields;
      for (const std::string& field : dropped) {
        fields += (fields.empty() ? "" : ", ") + field;
      }
      notes_->push_back(name + "dropped what could not be read back (" +
                        fields + ")");
    }
    pages_->emplace(std::move(key), std::move(memory));
  }

  StatePages* pages_;
  std::vector<std::string>* notes_;
  int depth_ = 0;
  std::string member_;  // the document's member being read
  bool inPages_ = false;
  bool sawPages_ = false;
  std::string format_;
  Json version_;
  Json entry_;  // the page entry being built
  std::unique_ptr<DomBuilder> builder_;
  std::string why_;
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

std::uint64_t headlineDigest(const std::string& bytes) {
  std::uint64_t digest = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    digest ^= c;
    digest *= 1099511628211ull;
  }
  return digest;
}

StateError readState(std::FILE* file, StatePages* pages,
                     std::vector<std::string>* notes, long long* version,
                     std::string* why) {
  try {
    StateReader reader(pages, notes);
    if (!Json::sax_parse(file, &reader)) {
      *why = reader.why().empty() ? "not JSON, or cut off" : reader.why();
      return StateError::kNotStateFile;
    }
    return judgeDocument(reader, version, why);
  } catch (const std::bad_alloc&) {
    *why = "too large to read in the memory there is";
  } catch (const std::exception&) {
    *why = "not JSON, or cut off";
  }
  return StateError::kNotStateFile;
}

// At least what writeState writes of pages, most often: its string is made
// this large at once, not doubled as it grows, which would hold the old
// and the new buffer side by side at every step. Room that is reserved
// but not written is never touched, and costs no memory in use.
std::size_t writtenSizeHint(const StatePages& pages) {
  std::size_t size = 64;
  for (const auto& page : pages) {
    const PageMemory& memory = page.second;
    size += 2 * page.first.size() + 512 + memory.validators.url.size() +
            memory.validators.etag.size() +
            memory.validators.lastModified.size() +
            48 * memory.headlines.size();
    if (memory.answer == nullptr) continue;
    const KeptAnswer& kept = *memory.answer;
    size += kept.answer.bytes.size() / 3 * 4 + 4 + 2 * kept.title.size() +
            2 * kept.address.size();
    for (const std::string& link : kept.links) size += link.size() + 8;
  }
  return size;
}

std::string writeState(const StatePages& pages) {
  std::string out;
  out.reserve(writtenSizeHint(pages));
  out.append("{\"format\":\"");
  out.append(kFormat).append("\",\"version\":");
  out.append(std::to_string(kStateVersion)).append(",\"pages\":[\n");
  bool first = true;
  for (const auto& page : pages) {
    // A page without a name, which no reader could tell by its name, is
    // left out: what is written is what reads again.
    if (page.first.empty()) continue;
    if (!first) out.append(",\n");
    first = false;
    appendPage(page.first, page.second, &out);
  }
  out.append("\n]}\n");
  return out;
}

}  // namespace vantoki
