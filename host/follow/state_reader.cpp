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

// What the reader's document members make of the file, once read whole.
StateError judgeDocument(const StateReader& reader, long long* version,
                         std::string* why) {
  if (reader.format() != kStateFormatName) {
    *why = noFormat();
    return StateError::kNotStateFile;
  }
  const Json& number = reader.version();
  if (!number.is_number_integer() || number.get<long long>() < 1) {
    *why = "no " + quotedName(state_field::kVersion);
    return StateError::kNotStateFile;
  }
  *version = number.get<long long>();
  if (*version > kStateVersion) return StateError::kNewerVersion;
  if (!reader.sawPages()) {
    *why = "damaged: it has no list of " + quotedName(state_field::kPages);
    return StateError::kNotStateFile;
  }
  return StateError::kNone;
}

}  // namespace

StateError readState(std::FILE* file, std::uint64_t size, std::int64_t now,
                     StatePages* pages, std::vector<std::string>* notes,
                     long long* version, std::string* why) {
  try {
    EntryTaker taker(now, pages, notes);
    EntryQueue queue(&taker, size >= kLeastStateBytesToShare);
    StateReader reader(&queue);
    FileBuffer buffer(file);
    std::istream stream(&buffer);
    const bool parsed = Json::sax_parse(stream, &reader);
    if (!queue.finish()) {
      *why = queue.outOfMemory() ? kOutOfMemory : kDamaged;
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

}  // namespace vantoki
