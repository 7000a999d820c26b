#include "host/follow/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "host/hex.h"
#include "host/page/html_text.h"
#include "host/system/atomic_file.h"
#include "host/system/host_platform.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

constexpr char kFormat[] = "vantoki-host state";

// Whether text is a time as utcNow writes it: "2026-12-15T03:44:40Z",
// with each field in its range.
bool isUtcTime(const std::string& text) {
  static const char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto field = [&text](std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  return field(5) >= 1 && field(5) <= 12 && field(8) >= 1 && field(8) <= 31 &&
         field(11) <= 23 && field(14) <= 59 && field(17) <= 60;
}

// The state file's bytes into *bytes. Answers kNone, kNone with *missing
// when there is no file, or kUnreadable with *why.
StateError readWhole(const std::string& path, std::string* bytes, bool* missing,
                     std::string* why) {
  *missing = false;
  errno = 0;
  std::FILE* file = openFile(path, "rb");
  if (file == nullptr) {
    *missing = errno == ENOENT;
    *why = std::strerror(errno);
    return *missing ? StateError::kNone : StateError::kUnreadable;
  }
  char chunk[65536];
  std::size_t n = 0;
  bool tooLarge = false;
  while (!tooLarge && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes->append(chunk, n);
    tooLarge = bytes->size() > kMostStateBytes;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (tooLarge) {
    *why = "larger than a state file can be";
    return StateError::kNotStateFile;
  }
  if (failed) {
    *why = std::strerror(error);
    return StateError::kUnreadable;
  }
  return StateError::kNone;
}

// A string member of object, or nothing. Answers false when it is there
// but not a string.
bool optionalText(const Json& object, const char* name, std::string* out) {
  const auto member = object.find(name);
  if (member == object.end()) return true;
  if (!member->is_string()) return false;
  *out = member->get_ref<const std::string&>();
  return true;
}

// One headline entry into *seen; answers what is wrong with it, or "".
std::string headlineFrom(const Json& entry, SeenHeadline* seen) {
  if (!entry.is_object()) return "a headline is not an object";
  std::string hex;
  if (!optionalText(entry, "sjis", &hex) ||
      !bytesOfLowerHex(hex, &seen->bytes) || seen->bytes.empty()) {
    return "a headline has no \"sjis\" bytes in hex";
  }
  if (!optionalText(entry, "first_seen", &seen->firstSeen) ||
      !isUtcTime(seen->firstSeen)) {
    return "a headline's \"first_seen\" is not a UTC time";
  }
  return "";
}

// A page's "last_fetch" into *memory; answers what is wrong, or "".
std::string fetchFrom(const Json& entry, PageMemory* memory) {
  const auto fetch = entry.find("last_fetch");
  if (fetch == entry.end()) return "";
  if (!fetch->is_object()) return "a \"last_fetch\" is not an object";
  FetchRecord* record = &memory->lastFetch;
  if (!optionalText(*fetch, "time", &record->time) ||
      !isUtcTime(record->time)) {
    return "a \"last_fetch\" has no UTC \"time\"";
  }
  const auto status = fetch->find("status");
  const auto http = fetch->find("http");
  if (status == fetch->end() || !status->is_number_integer() ||
      status->get<long long>() < 0 ||
      status->get<long long>() > static_cast<int>(ExitStatus::kSaveFailed)) {
    return "a \"last_fetch\" has no page \"status\"";
  }
  if (http == fetch->end() || !http->is_number_integer() ||
      http->get<long long>() < 0 || http->get<long long>() > 999) {
    return "a \"last_fetch\" has no \"http\" status";
  }
  record->status = static_cast<ExitStatus>(status->get<long long>());
  record->httpStatus = static_cast<long>(http->get<long long>());
  memory->fetched = true;
  return "";
}

// Whether text may stand as a kept address or link: nothing, or a web
// address of URL text, as the host makes them.
bool isKeptAddress(const std::string& text) {
  return text.empty() || (isWebAddress(text) && isUrlText(text));
}

// A page's "answer" into *memory; answers what is wrong, or "".
std::string answerFrom(const Json& entry, PageMemory* memory) {
  const auto answer = entry.find("answer");
  if (answer == entry.end()) return "";
  KeptAnswer* kept = &memory->answer;
  std::string hex;
  if (!answer->is_object() || !optionalText(*answer, "sjis", &hex) ||
      !bytesOfLowerHex(hex, &kept->bytes) ||
      !optionalText(*answer, "title", &kept->title) ||
      !optionalText(*answer, "address", &kept->address) ||
      !isKeptAddress(kept->address)) {
    return "an \"answer\" has no \"sjis\" bytes in hex or a bad address";
  }
  const auto links = answer->find("links");
  if (links != answer->end()) {
    if (!links->is_array()) return "an answer's \"links\" are not a list";
    for (const Json& link : *links) {
      if (!link.is_string() || !isKeptAddress(link.get<std::string>())) {
        return "an answer's link is not a web address";
      }
      kept->links.push_back(link.get<std::string>());
    }
  }
  memory->answered = true;
  return "";
}

// The page's key: "page" (UTF-8) or "page_hex" (any bytes).
std::string keyFrom(const Json& entry, std::string* key) {
  std::string hex;
  const bool text = entry.contains("page");
  if (text == entry.contains("page_hex")) {
    return "a page has not one \"page\" or \"page_hex\"";
  }
  if (text ? !optionalText(entry, "page", key)
           : !optionalText(entry, "page_hex", &hex) ||
                 !bytesOfLowerHex(hex, key)) {
    return "a page's name is not text";
  }
  return key->empty() ? "a page's name is empty" : "";
}

// One page entry into *key and *memory; answers what is wrong, or "".
std::string pageFrom(const Json& entry, std::string* key, PageMemory* memory) {
  if (!entry.is_object()) return "a page is not an object";
  std::string wrong = keyFrom(entry, key);
  if (!wrong.empty()) return wrong;
  // The validators are checked again as a response's are: a file edited
  // by hand must not put other bytes into a request.
  std::string url = *key;
  std::string etag;
  std::string lastModified;
  if (!optionalText(entry, "validators_url", &url) ||
      !optionalText(entry, "etag", &etag) ||
      !optionalText(entry, "last_modified", &lastModified)) {
    return "a page's validators are not text";
  }
  memory->validators = validatorsOf(url, etag, lastModified);
  wrong = fetchFrom(entry, memory);
  if (wrong.empty()) wrong = answerFrom(entry, memory);
  if (!wrong.empty()) return wrong;
  const auto headlines = entry.find("headlines");
  if (headlines == entry.end()) return "";
  if (!headlines->is_array() || headlines->size() > kHeadlinesKept) {
    return "a page's \"headlines\" are not a list of at most 500";
  }
  for (const Json& item : *headlines) {
    SeenHeadline seen;
    wrong = headlineFrom(item, &seen);
    if (!wrong.empty()) return wrong;
    memory->headlines.push_back(seen);
  }
  return "";
}

// The pages of a version-1 document; answers what is wrong, or "".
std::string pagesFrom(const Json& document,
                      std::map<std::string, PageMemory>* pages) {
  const auto list = document.find("pages");
  if (list == document.end() || !list->is_array()) {
    return "it has no list of \"pages\"";
  }
  for (const Json& entry : *list) {
    std::string key;
    PageMemory memory;
    const std::string wrong = pageFrom(entry, &key, &memory);
    if (!wrong.empty()) return wrong;
    if (!pages->emplace(key, memory).second) return "a page is there twice";
  }
  return "";
}

// The state in bytes (a whole file) into *pages. Answers kNone;
// kNotStateFile with *why; or kNewerVersion with *version.
StateError stateFrom(const std::string& bytes,
                     std::map<std::string, PageMemory>* pages,
                     long long* version, std::string* why) {
  const Json document = Json::parse(bytes, nullptr, false);
  if (document.is_discarded()) {
    *why = "not JSON, or cut off";
    return StateError::kNotStateFile;
  }
  std::string format;
  if (!document.is_object() || !optionalText(document, "format", &format) ||
      format != kFormat) {
    *why = std::string("no \"format\": \"") + kFormat + "\"";
    return StateError::kNotStateFile;
  }
  const auto number = document.find("version");
  if (number == document.end() || !number->is_number_integer() ||
      number->get<long long>() < 1) {
    *why = "no \"version\"";
    return StateError::kNotStateFile;
  }
  *version = number->get<long long>();
  if (*version > kStateVersion) return StateError::kNewerVersion;
  *why = pagesFrom(document, pages);
  if (why->empty()) return StateError::kNone;
  *why = "damaged: " + *why;
  return StateError::kNotStateFile;
}

// The JSON of one page.
Json pageJson(const std::string& key, const PageMemory& memory) {
  Json page = Json::object();
  if (isValidUtf8(key)) {
    page["page"] = key;
  } else {
    page["page_hex"] = lowerHex(key);
  }
  const Validators& v = memory.validators;
  if ((!v.etag.empty() || !v.lastModified.empty()) && v.url != key &&
      isValidUtf8(v.url)) {
    page["validators_url"] = v.url;
  }
  if (!v.etag.empty() && isValidUtf8(v.etag)) page["etag"] = v.etag;
  if (!v.lastModified.empty() && isValidUtf8(v.lastModified)) {
    page["last_modified"] = v.lastModified;
  }
  if (memory.answered) {
    const KeptAnswer& kept = memory.answer;
    page["answer"] = {{"sjis", lowerHex(kept.bytes)},
                      {"title", kept.title},
                      {"address", kept.address},
                      {"links", kept.links}};
  }
  if (memory.fetched) {
    page["last_fetch"] = {{"time", memory.lastFetch.time},
                          {"status", static_cast<int>(memory.lastFetch.status)},
                          {"http", memory.lastFetch.httpStatus}};
  }
  Json headlines = Json::array();
  for (const SeenHeadline& seen : memory.headlines) {
    headlines.push_back(
        {{"sjis", lowerHex(seen.bytes)}, {"first_seen", seen.firstSeen}});
  }
  page["headlines"] = headlines;
  return page;
}

}  // namespace

StateError StateFile::open(const std::string& path, double waitSeconds,
                           bool (*stop)(), std::string* why) {
  open_ = false;
  pages_.clear();
  path_ = path;
  switch (lock_.acquire(path + ".lock", waitSeconds, stop, why)) {
    case LockResult::kLocked: break;
    case LockResult::kBusy:
      *why = "the state file " + path + " is in use by another run";
      return StateError::kBusy;
    case LockResult::kInterrupted: return StateError::kInterrupted;
    case LockResult::kFailed:
      *why = "cannot lock the state file: " + *why;
      return StateError::kLockFailed;
  }
  const StateError loaded = load(why);
  if (loaded != StateError::kNone) {
    pages_.clear();
    lock_.release();
    return loaded;
  }
  open_ = true;
  return StateError::kNone;
}

StateError StateFile::load(std::string* why) {
  std::string bytes;
  bool missing = false;
  StateError result = readWhole(path_, &bytes, &missing, why);
  if (result == StateError::kNone && missing) return StateError::kNone;
  if (result == StateError::kUnreadable) {
    *why = "cannot read the state file " + path_ + ": " + *why;
    return result;
  }
  long long version = 0;
  if (result == StateError::kNone) {
    result = stateFrom(bytes, &pages_, &version, why);
  }
  const std::string leftAlone = "; it is left as it is";
  if (result == StateError::kNewerVersion) {
    *why = path_ + " is a state file of version " + std::to_string(version) +
           ", newer than this vantoki-host " + "reads (" +
           std::to_string(kStateVersion) + ")" + leftAlone;
  } else if (result == StateError::kNotStateFile) {
    *why =
        path_ + " is not a vantoki-host state file (" + *why + ")" + leftAlone;
  }
  return result;
}

const PageMemory* StateFile::find(const std::string& page) const {
  const auto found = pages_.find(page);
  return found == pages_.end() ? nullptr : &found->second;
}

Validators StateFile::validators(const std::string& page) const {
  const PageMemory* memory = find(page);
  return memory == nullptr ? Validators() : memory->validators;
}

std::vector<Sighting> StateFile::see(const std::string& page,
                                     const std::vector<std::string>& headlines,
                                     const std::string& now) {
  std::vector<SeenHeadline>& seen = pages_[page].headlines;
  std::vector<Sighting> sightings;
  for (const std::string& headline : headlines) {
    Sighting sighting{true, now};
    for (const SeenHeadline& old : seen) {
      if (old.bytes == headline) sighting = {false, old.firstSeen};
    }
    sightings.push_back(sighting);
  }
  // Each to the newest end, in the page's order, with its first sighting.
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    for (auto old = seen.begin(); old != seen.end(); ++old) {
      if (old->bytes == headlines[i]) {
        seen.erase(old);
        break;
      }
    }
    seen.push_back({headlines[i], sightings[i].firstSeen});
  }
  if (seen.size() > kHeadlinesKept) {
    seen.erase(seen.begin(), seen.end() - kHeadlinesKept);
  }
  return sightings;
}

std::string StateFile::firstSeen(const std::string& page,
                                 const std::string& headline) const {
  const PageMemory* memory = find(page);
  if (memory == nullptr) return std::string();
  for (const SeenHeadline& seen : memory->headlines) {
    if (seen.bytes == headline) return seen.firstSeen;
  }
  return std::string();
}

void StateFile::setAnswer(const std::string& page, const KeptAnswer& answer) {
  PageMemory& memory = pages_[page];
  memory.answered = true;
  memory.answer = answer;
}

void StateFile::setValidators(const std::string& page,
                              const Validators& validators) {
  pages_[page].validators = validators;
}

void StateFile::recordFetch(const std::string& page, const FetchRecord& fetch) {
  PageMemory& memory = pages_[page];
  memory.fetched = true;
  memory.lastFetch = fetch;
}

std::string StateFile::serialized() const {
  Json document = {{"format", kFormat}, {"version", kStateVersion}};
  Json pages = Json::array();
  for (const auto& entry : pages_) {
    pages.push_back(pageJson(entry.first, entry.second));
  }
  document["pages"] = pages;
  // Everything is UTF-8 by now; the handler only keeps dump from throwing.
  return document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

StateError StateFile::save(std::string* why) {
  if (!open_) {
    *why = "the state file " + path_ + " is not open: nothing is saved";
    return StateError::kClosed;
  }
  if (!replaceFile(path_, serialized(), FileAccess::kOwnerOnly, why)) {
    *why = "cannot save the state: " + *why;
    return StateError::kSaveFailed;
  }
  return StateError::kNone;
}

}  // namespace vantoki
