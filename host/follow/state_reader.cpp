#include "host/follow/state_reader.h"

#include <istream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <utility>

#include "host/follow/state_entry.h"
#include "host/follow/state_entry_queue.h"
#include "host/follow/state_format.h"
#include "host/follow/state_lines.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

constexpr char kOutOfMemory[] = "too large to read in the memory there is";
constexpr char kDamaged[] = "not JSON, or cut off";

// Why a file is not a state file: it does not name the format.
std::string noFormat() {
  return "no " + quotedName(state_field::kFormat) + ": " +
         quotedName(kStateFormatName);
}

// Why a state file is damaged: its pages are not a list.
std::string pagesNotAList() {
  return "damaged: " + quotedName(state_field::kPages) + " is not a list";
}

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
    if (depth_ == 0) return fail(noFormat());
    if (depth_ == 1 && member_ == state_field::kFormat && value.is_string()) {
      format_ = value.get<std::string>();
    } else if (depth_ == 1 && member_ == state_field::kVersion) {
      version_ = value;
    } else if (depth_ == 1 && member_ == state_field::kPages) {
      return fail(pagesNotAList());
    } else if (inPages_ && depth_ == 2) {
      if (!queue_->note("an entry of " + quotedName(state_field::kPages) +
                        " that is no page was dropped")) {
        return fail(kOutOfMemory);
      }
    }
    return true;
  }

  bool open(bool array) {
    if (++depth_ > kMostStateDepth) return fail("damaged: nested too deeply");
    if (depth_ == 1 && array) return fail(noFormat());
    if (depth_ == 2 && member_ == state_field::kPages) {
      if (!array) return fail(pagesNotAList());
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

// What a file's "format" and "version" make of it: kNone for a state file
// of a version this host reads, with *version.
StateError judgeVersion(const std::string& format, const Json& number,
                        long long* version, std::string* why) {
  if (format != kStateFormatName) {
    *why = noFormat();
    return StateError::kNotStateFile;
  }
  if (!number.is_number_integer() || number.get<long long>() < 1) {
    *why = "no " + quotedName(state_field::kVersion);
    return StateError::kNotStateFile;
  }
  *version = number.get<long long>();
  return *version > kStateVersion ? StateError::kNewerVersion
                                  : StateError::kNone;
}

// Why a file of an older version is damaged: it has no list of pages.
std::string noPages() {
  return "damaged: it has no list of " + quotedName(state_field::kPages);
}

// Reads a state file of version 1 or 2: one document, as a stream.
StateError readDocument(std::FILE* file, std::uint64_t size, std::int64_t now,
                        StateRead* read, std::string* why) {
  EntryTaker taker(now, &read->pages, &read->notes);
  EntryQueue queue(&taker, size >= kLeastStateBytesToShare);
  StateReader reader(&queue);
  FileBuffer buffer(file);
  std::istream stream(&buffer);
  const bool parsed = Json::sax_parse(stream, &reader);
  if (!queue.finish()) {
    *why = queue.outOfMemory() ? kOutOfMemory : kDamaged;
    return StateError::kNotStateFile;
  }
  if (!parsed) {
    *why = reader.why().empty() ? kDamaged : reader.why();
    return StateError::kNotStateFile;
  }
  const StateError judged =
      judgeVersion(reader.format(), reader.version(), &read->head.version, why);
  if (judged == StateError::kNone && !reader.sawPages()) {
    *why = noPages();
    return StateError::kNotStateFile;
  }
  return judged;
}

// The head's ids, each when it is one (else left out: a journal that names
// none is no file's).
void takeIds(const Json& head, StateHead* into) {
  const std::pair<const char*, std::string*> ids[] = {
      {state_field::kId, &into->id},
      {state_field::kFolded, &into->folded},
      {state_field::kJournalOf, &into->journalOf}};
  for (const auto& id : ids) {
    const auto member = head.find(id.first);
    if (member != head.end() && member->is_string() &&
        isStateId(member->get_ref<const std::string&>())) {
      *id.second = member->get<std::string>();
    }
  }
}

// Reads a state file of version 3 or later, whose first line is head.
StateError readLines(std::FILE* file, std::uint64_t size, const Json& head,
                     std::int64_t now, StateRead* read, std::string* why) {
  const auto format = head.find(state_field::kFormat);
  const auto version = head.find(state_field::kVersion);
  const StateError judged = judgeVersion(
      format != head.end() && format->is_string() ? format->get<std::string>()
                                                  : std::string(),
      version != head.end() ? *version : Json(), &read->head.version, why);
  if (judged != StateError::kNone) return judged;
  if (read->head.version < 3) {
    *why = noPages();
    return StateError::kNotStateFile;
  }
  takeIds(head, &read->head);
  return readStateLines(file, size, now, read, why);
}

}  // namespace

StateError readState(std::FILE* file, std::uint64_t size, std::int64_t now,
                     StateRead* read, std::string* why) {
  try {
    std::string first;
    Json head;
    // A first line that is a whole object without "pages" starts the
    // lines; else the file is one document (versions 1 and 2).
    if (readFirstLine(file, &first) &&
        parseStateLine(first.data(), first.size(), &head) && head.is_object() &&
        !head.contains(state_field::kPages)) {
      return readLines(file, size, head, now, read, why);
    }
    std::rewind(file);
    return readDocument(file, size, now, read, why);
  } catch (const std::bad_alloc&) {
    *why = kOutOfMemory;
  } catch (const std::exception&) {
    *why = kDamaged;
  }
  return StateError::kNotStateFile;
}

}  // namespace vantoki
