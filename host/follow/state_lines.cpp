#include "host/follow/state_lines.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/follow/state_entry.h"
#include "host/follow/state_format.h"
#include "host/follow/state_json.h"

namespace vantoki {
namespace {

using Json = nlohmann::json;

// The longest first line that readFirstLine takes.
constexpr std::size_t kMostFirstLineBytes = 4096;
// The bytes read at a time; a line longer than this is read whole.
constexpr std::size_t kBlockBytes = 4u << 20;
// The most threads that take the lines of one block.
constexpr unsigned kMostLineThreads = 4;

// What one thread made of its share of a block's lines, in their order.
struct LineShare {
  const char* begin = nullptr;
  const char* end = nullptr;
  StatePages pages;
  std::set<std::string> sameAnswer;
  std::set<std::string> held;
  std::vector<std::string> notes;
  std::size_t pageLines = 0;  // lines that are neither blank nor "end"
  std::size_t damaged = 0;    // lines that are not whole JSON
  bool any = false;           // a line that is not blank
  bool lastIsEnd = false;     // the last such line is an "end"
  long long endCount = -1;    // the count of the last "end" line
  bool outOfMemory = false;
};

// Whether entry is the last line's {"end": count}; *count its count.
bool isEndLine(const Json& entry, long long* count) {
  if (!entry.is_object() || entry.size() != 1) return false;
  const auto end = entry.find(state_field::kEnd);
  if (end == entry.end()) return false;
  *count = end->is_number_integer() ? end->get<long long>() : -1;
  return true;
}

// One line of share (not blank) into it.
void takeLine(const char* begin, const char* end, EntryTaker* taker,
              LineShare* share) {
  share->any = true;
  Json entry;
  long long count = 0;
  if (!parseStateLine(begin, static_cast<std::size_t>(end - begin), &entry)) {
    ++share->damaged;
    share->lastIsEnd = false;
    return;
  }
  share->lastIsEnd = isEndLine(entry, &count);
  if (share->lastIsEnd) {
    share->endCount = count;
    return;
  }
  ++share->pageLines;
  try {
    taker->take(entry);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    ++share->damaged;  // an entry that could not be taken
  }
}

// The lines of share, each parsed and taken on its own.
void takeShare(std::int64_t now, bool journal, LineShare* share) {
  try {
    EntryTaker taker(now, &share->pages, &share->notes,
                     journal ? &share->sameAnswer : nullptr);
    taker.collectHeld(&share->held);
    for (const char* at = share->begin; at < share->end;) {
      const void* found = std::memchr(at, '\n', share->end - at);
      const char* stop =
          found != nullptr ? static_cast<const char*>(found) : share->end;
      const char* last = stop;
      while (last > at && (last[-1] == '\r' || last[-1] == ' ')) --last;
      if (last > at) takeLine(at, last, &taker, share);
      at = stop + 1;
    }
  } catch (const std::bad_alloc&) {
    share->outOfMemory = true;
  }
}

// The block's lines cut into shares of about equal size, at line feeds:
// one a thread, and one alone for a small block.
std::vector<LineShare> sharesOf(const char* begin, const char* end) {
  const std::size_t size = static_cast<std::size_t>(end - begin);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t count =
      size < kLeastStateBytesToShare ? 1 : std::min(kMostLineThreads, cores);
  std::vector<LineShare> shares;
  const char* at = begin;
  for (std::size_t k = 1; k <= count && at < end; ++k) {
    const char* stop = k == count ? end : begin + size * k / count;
    if (stop < at) stop = at;
    const void* feed =
        stop < end ? std::memchr(stop, '\n', end - stop) : nullptr;
    stop = feed != nullptr ? static_cast<const char*>(feed) + 1 : end;
    shares.emplace_back();
    shares.back().begin = at;
    shares.back().end = stop;
    at = stop;
  }
  return shares;
}

// What the counts of the lines say of the whole, into read's notes.
struct LineCounts {
  std::size_t pageLines = 0;
  std::size_t damaged = 0;
  bool lastIsEnd = false;
  long long end = -1;
};

// Adds share's pages, notes and counts to read and counts, in the file's
// order: a page that an earlier line named keeps that line's entry.
void addShare(LineShare* share, StateRead* read, LineCounts* counts) {
  for (std::string& note : share->notes) read->notes.push_back(std::move(note));
  for (auto page = share->pages.begin(); page != share->pages.end();) {
    const auto next = std::next(page);
    if (read->pages.count(page->first) != 0) {
      read->notes.push_back("page " + page->first +
                            ": a second entry of it was dropped");
    } else {
      if (share->sameAnswer.count(page->first) != 0) {
        read->sameAnswer.insert(page->first);
      }
      if (share->held.count(page->first) != 0) read->held.insert(page->first);
      read->pages.insert(share->pages.extract(page));
    }
    page = next;
  }
  counts->pageLines += share->pageLines;
  counts->damaged += share->damaged;
  if (share->any) {
    counts->lastIsEnd = share->lastIsEnd;
    counts->end = share->endCount;
  }
}

// Takes the lines from begin to end, on a few threads for a large block.
// Answers false when memory ran out.
bool takeBlock(const char* begin, const char* end, std::int64_t now,
               StateRead* read, LineCounts* counts) {
  std::vector<LineShare> shares = sharesOf(begin, end);
  const bool journal = !read->head.journalOf.empty();
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < shares.size(); ++k) {
    try {
      helpers.emplace_back(takeShare, now, journal, &shares[k]);
    } catch (const std::system_error&) {
      takeShare(now, journal, &shares[k]);  // on this thread instead
    }
  }
  if (!shares.empty()) takeShare(now, journal, &shares[0]);
  for (std::thread& helper : helpers) helper.join();
  for (LineShare& share : shares) {
    if (share.outOfMemory) return false;
    addShare(&share, read, counts);
  }
  return true;
}

// The notes that the counts call for: lines dropped, an end that is not
// there (a file cut short) or that counts other pages.
void noteCounts(const LineCounts& counts, StateRead* read) {
  if (counts.damaged > 0) {
    read->notes.push_back(std::to_string(counts.damaged) +
                          " damaged lines were dropped");
  }
  const std::string end = quotedName(state_field::kEnd);
  if (!counts.lastIsEnd) {
    read->notes.push_back("it ends without its " + end +
                          " line: it was cut short, and what followed is lost");
  } else if (counts.end < 0 ||
             static_cast<std::size_t>(counts.end) != counts.pageLines) {
    read->notes.push_back("its " + end + " counts " +
                          std::to_string(counts.end) + " pages, not the " +
                          std::to_string(counts.pageLines) + " it holds");
  }
}

}  // namespace

bool readFirstLine(std::FILE* file, std::string* line) {
  line->clear();
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
    if (c == '\n') return true;
    if (line->size() == kMostFirstLineBytes) return false;
    line->push_back(static_cast<char>(c));
  }
  return !line->empty();
}

bool parseStateLine(const char* bytes, std::size_t size, Json* value) {
  return parseJsonLine(bytes, size, kMostStateDepth, value);
}

StateError readStateLines(std::FILE* file, std::uint64_t size, std::int64_t now,
                          StateRead* read, std::string* why) {
  // A block no larger than the file (and a byte, to see its end).
  const std::size_t blockBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size + 1));
  LineCounts counts;
  try {
    // The lines not yet taken (held bytes), then the next block read after
    // them; room that is not read into is never written.
    std::unique_ptr<char[]> bytes;
    std::size_t room = 0;
    std::size_t held = 0;
    for (;;) {
      if (room < held + blockBytes) {
        std::unique_ptr<char[]> larger(new char[held + blockBytes]);
        if (held > 0) std::memcpy(larger.get(), bytes.get(), held);
        bytes = std::move(larger);
        room = held + blockBytes;
      }
      const std::size_t got = std::fread(&bytes[held], 1, blockBytes, file);
      const std::size_t total = held + got;
      const bool last = got < blockBytes;
      std::size_t taken = total;
      while (!last && taken > 0 && bytes[taken - 1] != '\n') --taken;
      if (taken > 0 &&
          !takeBlock(bytes.get(), bytes.get() + taken, now, read, &counts)) {
        break;
      }
      held = total - taken;
      if (held > 0) std::memmove(bytes.get(), &bytes[taken], held);
      if (last) {
        noteCounts(counts, read);
        return StateError::kNone;
      }
    }
  } catch (const std::bad_alloc&) {
  }
  *why = "too large to read in the memory there is";
  return StateError::kNotStateFile;
}

}  // namespace vantoki
