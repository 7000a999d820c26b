#include "host/follow/state_writer.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "host/base64.h"
#include "host/follow/state_format.h"
#include "host/hex.h"
#include "host/protocol/answer.h"
#include "host/url_text.h"
#include "host/utc_time.h"
#include "host/utf8.h"

namespace vantoki {
namespace {

// text as the inside of a JSON string; text is UTF-8. What needs no
// escape is copied a stretch at a time.
void appendEscaped(std::string_view text, std::string* out) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out->append(text.data() + plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else {
      out->append("\\u00");
      appendHex(c, HexCase::kLower, out);
    }
  }
  out->append(text.data() + plain, text.size() - plain);
}

// text as a JSON string; text is UTF-8.
void appendString(std::string_view text, std::string* out) {
  out->push_back('"');
  appendEscaped(text, out);
  out->push_back('"');
}

// A link as "links" writes it after the previous one, as a JSON string:
// "N:rest" (sharedFormCount), else the link itself.
void appendSharedForm(const std::string& previous, const std::string& link,
                      std::string* out) {
  const std::size_t shared = sharedFormCount(previous, link);
  if (shared == 0) {
    appendString(link, out);
    return;
  }
  out->push_back('"');
  out->append(std::to_string(shared)).push_back(':');
  appendEscaped(std::string_view(link).substr(shared), out);
  out->push_back('"');
}

// before (',' or '{'), then "name": (one of state_field's names).
void appendName(char before, const char* name, std::string* out) {
  out->push_back(before);
  out->push_back('"');
  out->append(name).append("\":");
}

// ,"name":"text"
void appendMember(const char* name, const std::string& text, std::string* out) {
  appendName(',', name, out);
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
  appendName(',', state_field::kLinks, out);
  out->push_back('[');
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
  appendName(',', state_field::kAnswer, out);
  appendName('{', state_field::kSjis64, out);
  out->push_back('"');
  appendBase64(answer.answer.bytes, out);
  out->push_back('"');
  appendMember(state_field::kTitle,
               isValidUtf8(answer.title) ? answer.title : "", out);
  appendMember(state_field::kAddress,
               isKeptAddress(answer.address) ? answer.address : "", out);
  appendLinks(answer.links.all(), out);
  std::int64_t fetched = 0;
  if (utcSecondsOf(answer.fetched, &fetched)) {
    appendMember(state_field::kFetched, answer.fetched, out);
  }
  appendName(',', state_field::kFirstSeen, out);
  out->push_back('[');
  for (std::size_t i = 0; i < firstSeen.size(); ++i) {
    if (i > 0) out->push_back(',');
    out->append(firstSeen[i] < 0 ? "null" : std::to_string(firstSeen[i]));
  }
  out->append("]}");
}

void appendSightings(const std::vector<SeenHeadline>& seen, std::string* out) {
  appendName(',', state_field::kSeen, out);
  out->push_back('[');
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) out->push_back(',');
    out->append("[\"").append(digestText(seen[i].digest)).append("\",");
    out->append(std::to_string(seen[i].firstSeen)).push_back(']');
  }
  out->push_back(']');
}

void appendFetch(const FetchRecord& fetch, std::string* out) {
  appendName(',', state_field::kLastFetch, out);
  appendName('{', state_field::kTime, out);
  out->push_back('"');
  out->append(fetch.time).push_back('"');
  appendName(',', state_field::kStatus, out);
  out->append(std::to_string(static_cast<int>(fetch.status)));
  appendName(',', state_field::kHttp, out);
  out->append(std::to_string(fetch.httpStatus)).push_back('}');
}

// The page's name, its validators and its rest: the start of its line.
void appendPageStart(const std::string& key, const PageMemory& memory,
                     std::string* out) {
  if (isValidUtf8(key)) {
    appendName('{', state_field::kPage, out);
    appendString(key, out);
  } else {
    appendName('{', state_field::kPageHex, out);
    out->push_back('"');
    out->append(lowerHex(key));
    out->push_back('"');
  }
  const Validators v = keptValidators(key, memory.validators);
  if (!v.url.empty() && v.url != key) {
    appendMember(state_field::kValidatorsUrl, v.url, out);
  }
  if (!v.etag.empty()) appendMember(state_field::kEtag, v.etag, out);
  if (!v.lastModified.empty()) {
    appendMember(state_field::kLastModified, v.lastModified, out);
  }
  if (memory.restingUntil && isUtcSeconds(*memory.restingUntil)) {
    appendName(',', state_field::kRestingUntil, out);
    out->append(std::to_string(*memory.restingUntil));
  }
}

void appendPage(const std::string& key, const PageMemory& memory,
                bool sameAnswer, std::string* out) {
  appendPageStart(key, memory, out);
  if (sameAnswer) {
    appendName(',', state_field::kSameAnswer, out);
    out->append("true");
  }
  std::vector<std::int64_t> current;
  std::vector<SeenHeadline> older;
  if (!sameAnswer) splitSightings(memory, &current, &older);
  if (!sameAnswer && memory.answer != nullptr) {
    appendAnswer(*memory.answer, current, out);
  }
  if (memory.fetched && isKeptFetch(memory.lastFetch)) {
    appendFetch(memory.lastFetch, out);
  }
  if (!sameAnswer) appendSightings(older, out);
  out->append("}\n");
}

// About what appendPage writes of a page, most often at least: a piece is
// made this large at once, not doubled as it grows, which would hold the
// old and the new buffer side by side at every step. Room that is
// reserved but not written is never touched, and costs no memory in use.
std::size_t pageSizeHint(const std::string& key, const PageMemory& memory) {
  std::size_t size = 2 * key.size() + 512 + memory.validators.url.size() +
                     memory.validators.etag.size() +
                     memory.validators.lastModified.size();
  // A sighting takes at most its entry in "seen" and a comma (in the
  // answer's "first_seen", its seconds alone).
  for (const SeenHeadline& seen : memory.headlines) {
    size += sightingBytes(seen) + 1;
  }
  if (memory.answer == nullptr) return size;
  const KeptAnswer& kept = *memory.answer;
  size += kept.answer.bytes.size() / 3 * 4 + 4 + 2 * kept.title.size() +
          2 * kept.address.size();
  size += kept.links.linkBytes() + 8 * kept.links.size();
  return size;
}

// The first line: the format, its version, and the head's ids.
void appendHeadLine(const StateHead& head, std::string* out) {
  appendName('{', state_field::kFormat, out);
  appendString(kStateFormatName, out);
  appendName(',', state_field::kVersion, out);
  out->append(std::to_string(kStateVersion));
  if (!head.id.empty()) appendMember(state_field::kId, head.id, out);
  if (!head.folded.empty()) {
    appendMember(state_field::kFolded, head.folded, out);
  }
  if (!head.journalOf.empty()) {
    appendMember(state_field::kJournalOf, head.journalOf, out);
  }
  out->append("}\n");
}

// The last line: the count of the page lines before it.
void appendEndLine(std::size_t pages, std::string* out) {
  appendName('{', state_field::kEnd, out);
  out->append(std::to_string(pages)).append("}\n");
}

// One piece of the file: the lines of the pages from first to last (not
// included).
void appendPages(StatePages::const_iterator first,
                 StatePages::const_iterator last, std::string* out) {
  for (; first != last; ++first) {
    // A page without a name, which no reader could tell by its name, is
    // left out: what is written is what reads again.
    if (!first->first.empty())
      appendPage(first->first, *first->second, false, out);
  }
}

constexpr unsigned kMostWriters = 4;

// A span of pages, in order, that one writer writes as one piece of the
// file.
struct PageSpan {
  StatePages::const_iterator first;
  StatePages::const_iterator last;
  std::size_t hint = 64;  // what its piece will hold, about
};

// The pages in order, cut into spans of about equal size, one a writer:
// a small state is one span.
std::vector<PageSpan> spansOf(const StatePages& pages) {
  std::vector<std::size_t> hints;
  std::size_t total = 0;
  for (const auto& page : pages) {
    hints.push_back(pageSizeHint(page.first, *page.second));
    total += hints.back();
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned writers =
      total < kLeastStateBytesToShare ? 1 : std::min(kMostWriters, cores);
  std::vector<PageSpan> spans(1, PageSpan{pages.begin(), pages.begin()});
  std::size_t i = 0;
  std::size_t done = 0;
  for (auto page = pages.begin(); page != pages.end(); ++page, ++i) {
    if (done * writers >= total * spans.size() && spans.back().hint > 64) {
      spans.back().last = page;
      spans.push_back(PageSpan{page, page, 64});
    }
    spans.back().hint += hints[i];
    done += hints[i];
  }
  spans.back().last = pages.end();
  return spans;
}

}  // namespace

std::size_t sightingBytes(const SeenHeadline& seen) {
  // ["<digest>",<seconds>], as appendSightings writes it.
  return 5 + kDigestDigits + std::to_string(seen.firstSeen).size();
}

std::vector<std::string> writeStatePieces(const StatePages& pages,
                                          const StateHead& head) {
  const std::vector<PageSpan> spans = spansOf(pages);
  const std::size_t named = pages.size() - pages.count(std::string());
  std::vector<std::string> pieces(spans.size());
  std::vector<char> failed(spans.size(), 0);
  auto write = [&](std::size_t k) {
    try {
      std::string& piece = pieces[k];
      piece.reserve(spans[k].hint);
      if (k == 0) appendHeadLine(head, &piece);
      appendPages(spans[k].first, spans[k].last, &piece);
      if (k + 1 == spans.size()) appendEndLine(named, &piece);
    } catch (const std::bad_alloc&) {
      failed[k] = 1;
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < spans.size(); ++k) {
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

std::string writeJournal(const std::vector<JournalLine>& lines,
                         const StateHead& head) {
  std::string out;
  std::size_t hint = 256;
  for (const JournalLine& line : lines) {
    hint += line.sameAnswer ? 512 + 2 * line.key->size()
                            : pageSizeHint(*line.key, *line.memory);
  }
  out.reserve(hint);
  appendHeadLine(head, &out);
  for (const JournalLine& line : lines) {
    appendPage(*line.key, *line.memory, line.sameAnswer, &out);
  }
  appendEndLine(lines.size(), &out);
  return out;
}

std::string writeState(const StatePages& pages, const StateHead& head) {
  const std::vector<std::string> pieces = writeStatePieces(pages, head);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace vantoki
