#include "host/page/page_scan.h"

#include <cstring>

#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "headline/markers.h"
#include "host/page/html_text.h"
#include "stream/buffered_filter.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// Every marker is "<!-- " + words + " -->".
constexpr int32_t kBeforeWords = 5;
constexpr int32_t kAfterWords = 4;

// Reads the page's first bytes for the encoding guess, then steps back to
// the top, where the walk begins.
void guessFromHead(BufferedFilter* page, PageScan* scan) {
  std::string head(kGuessBytes, '\0');
  const int32_t n = page->read(&head[0], static_cast<uint32_t>(head.size()));
  page->seek(0, kSeekStart);
  scan->encoding =
      guessEncoding(reinterpret_cast<const unsigned char*>(head.data()),
                    n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Moves page by count bytes from where it stands (back for a negative
// count), in steps that a seek's 32-bit offset holds. The stream's tell
// is no absolute position, so the walk keeps its own counts and moves by
// them.
void seekBy(BufferedFilter* page, int64_t count) {
  while (count != 0) {
    const int64_t step = count > INT32_MAX    ? INT32_MAX
                         : count < -INT32_MAX ? -INT32_MAX
                                              : count;
    if (page->seek(static_cast<int32_t>(step), kSeekCurrent) != 1) return;
    count -= step;
  }
}

// Moves page on to just after the next marker of kind. Every sighting of
// the marker's words on the way that is not the marker sets *nearMiss.
// Answers the bytes moved on, through the marker's last; or -1, at the end
// of the page, when the marker does not come.
//
// The words are searched for, not the marker: every marker holds its words,
// so the first sighting that the marker's other bytes surround is the
// marker that the plug-in's search for the whole marker finds, and the
// same walk tells whether the words also stand elsewhere.
int64_t findMarkerNoting(BufferedFilter* page, Marker kind, bool* nearMiss) {
  const std::string marker = markerBytes(kind);
  const std::string words = markerWords(kind);
  const int32_t wordsLength = static_cast<int32_t>(words.size());
  const int32_t length = static_cast<int32_t>(marker.size());
  std::string around(marker.size(), '\0');
  int64_t moved = 0;
  for (;;) {
    const int32_t found =
        findMarker(page, words.c_str(), kNoLimit, kAfterMatch);
    if (found == -1) return -1;
    moved += found;
    // Just after the words: read the whole marker's length from where the
    // marker would begin. A page whose words stand at its very top refuses
    // the step back, and holds no marker there.
    if (page->seek(-(wordsLength + kBeforeWords), kSeekCurrent) == 1) {
      const int32_t n = page->read(&around[0], static_cast<uint32_t>(length));
      if (n == length && around == marker) {
        return moved - wordsLength - kBeforeWords + length;
      }
      page->seek(kBeforeWords + wordsLength - (n > 0 ? n : 0), kSeekCurrent);
    }
    *nearMiss = true;
  }
}

// A stretch of the page from where it stands, limit bytes long at most,
// read forward a byte or a one-byte search at a time, so that it always
// knows how far it has read (unless the page ends inside it). Stepping
// back is only ever over bytes just read.
class Window {
 public:
  Window(BufferedFilter* page, int32_t limit)
      : page_(page), limit_(limit), left_(limit) {}

  // The bytes read so far.
  int32_t used() const { return limit_ - left_; }

  // The next byte into *c; false at the window's end or the page's.
  bool next(uint8_t* c) {
    if (left_ <= 0 || page_->read(c, 1) != 1) return false;
    --left_;
    return true;
  }

  // Steps back over the last count bytes read.
  void back(int32_t count) {
    if (page_->seek(-count, kSeekCurrent) == 1) left_ += count;
  }

  // Moves just past the next byte c; false when it does not come.
  bool skipPast(char c) {
    // findMarker takes a limit of 0 for none: an empty window is checked
    // first. A one-byte search that fails within the window stands
    // exactly at its end.
    if (left_ <= 0) return false;
    const char pattern[2] = {c, '\0'};
    const int32_t read = findMarker(page_, pattern, left_, kAfterMatch);
    if (read == -1) {
      left_ = 0;
      return false;
    }
    left_ -= read;
    return true;
  }

  // Moves just past the end of a comment whose "<!--" was just read: its
  // "-->", or a ">" or "->" at once (as HTML ends one).
  void skipComment() {
    const int32_t opened = used();
    int32_t dashes = 0;  // the "-" just before the byte read
    uint8_t c = 0;
    while (next(&c)) {
      const int32_t read = used() - opened;
      if (c == '>' &&
          (dashes >= 2 || read == 1 || (read == 2 && dashes == 1))) {
        return;
      }
      dashes = c == '-' ? dashes + 1 : 0;
    }
  }

  // Takes text (its letters in lower case) when it comes next, in any
  // case; with a whole name, only when a blank, "/" or ">" follows it
  // (which stays unread). Else reads nothing.
  bool take(const char* text, bool wholeName) {
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const int32_t wanted = wholeName ? length + 1 : length;
    int32_t read = 0;
    uint8_t c = 0;
    bool same = true;
    while (same && read < wanted && next(&c)) {
      ++read;
      same = read <= length ? lowered(c) == static_cast<uint8_t>(text[read - 1])
                            : endsName(c);
    }
    if (same && read == wanted) {
      if (wholeName) back(1);
      return true;
    }
    back(read);
    return false;
  }

  static bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  }
  static bool endsName(uint8_t c) { return isBlank(c) || c == '/' || c == '>'; }
  static uint8_t lowered(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
  }

 private:
  BufferedFilter* page_;
  int32_t limit_;
  int32_t left_;
};

// s without a lead byte at its end whose trail byte was cut off.
void dropCutCharacter(std::string* s) {
  std::size_t at = 0;
  while (at < s->size()) {
    const std::size_t step = isLeadByte(static_cast<uint8_t>((*s)[at])) ? 2 : 1;
    if (at + step > s->size()) {
      s->resize(at);
      return;
    }
    at += step;
  }
}

// Reads the first <title> element's text in the window (see PageScan).
std::string readTitle(Window* window) {
  bool found = false;
  while (!found && window->skipPast('<')) found = window->take("title", true);
  if (!found || !window->skipPast('>')) return std::string();
  std::string text;
  uint8_t c = 0;
  for (;;) {
    if (!window->next(&c)) return std::string();  // no end to it
    if (c == '<' && window->take("/title", true)) break;
    if (text.size() < kMostTitleBytes) text.push_back(static_cast<char>(c));
  }
  dropCutCharacter(&text);
  return text;
}

// Reads an attribute's value after its "=" (and the blanks after that):
// quoted or unquoted. Keeps at most kMostHrefBytes of it in *value, and
// sets *tooLong when there was more. Answers false at the window's end.
bool readValue(Window* window, std::string* value, bool* tooLong) {
  uint8_t c = 0;
  if (!window->next(&c)) return false;
  const bool quoted = c == '"' || c == '\'';
  const uint8_t quote = c;
  if (!quoted) window->back(1);
  for (;;) {
    if (!window->next(&c)) return false;
    if (quoted ? c == quote : Window::isBlank(c) || c == '>') break;
    if (value->size() < kMostHrefBytes) {
      value->push_back(static_cast<char>(c));
    } else {
      *tooLong = true;
    }
  }
  if (!quoted && c == '>') window->back(1);
  return true;
}

// Reads the next attribute's name into *name (lower case), and moves to
// just before its value when it has one (*valued). Answers false at the
// tag's end (then the ">" is read) or the window's.
bool readName(Window* window, std::string* name, bool* valued) {
  uint8_t c = 0;
  do {
    if (!window->next(&c)) return false;
  } while (Window::isBlank(c) || c == '/');
  if (c == '>') return false;
  name->clear();
  do {  // the name runs to a blank, "/", ">" or "="
    name->push_back(static_cast<char>(Window::lowered(c)));
    if (!window->next(&c)) return false;
  } while (!Window::endsName(c) && c != '=');
  while (Window::isBlank(c)) {
    if (!window->next(&c)) return false;
  }
  *valued = c == '=';
  if (*valued) {
    do {
      if (!window->next(&c)) return false;
    } while (Window::isBlank(c));
  }
  // What follows: the value's first byte, or the next attribute's.
  window->back(1);
  return true;
}

// Reads the attributes of a start tag whose name was just taken, through
// its ">". Answers whether one named href came, its value in *href (the
// first, as HTML takes it); *tooLong as readValue sets it.
bool readHref(Window* window, std::string* href, bool* tooLong) {
  bool found = false;
  std::string name;
  bool valued = false;
  while (readName(window, &name, &valued)) {
    if (!valued) continue;
    std::string value;
    bool cut = false;
    if (!readValue(window, &value, &cut)) break;
    if (name == "href" && !found) {
      found = true;
      *href = value;
      *tooLong = cut;
    }
  }
  return found;
}

// The link of the header whose region is the window (see ScannedHeader).
std::string readLink(Window* window) {
  while (window->skipPast('<')) {
    // Nothing in a comment is a link.
    if (window->take("!--", false)) {
      window->skipComment();
      continue;
    }
    if (!window->take("a", true)) continue;
    std::string href;
    bool tooLong = false;
    if (!readHref(window, &href, &tooLong)) continue;
    std::string text;
    std::string why;
    // The value is in the page's bytes: made text first, then decoded.
    if (tooLong || !toUtf8(href, &text, &why)) return std::string();
    return urlReference(decodeReferences(text));
  }
  return std::string();
}

constexpr int32_t kStartLength = sizeof headerStartMarker - 1;
constexpr int32_t kEndLength = sizeof headerEndMarker - 1;

// The link of the header region that begins where the page stands and
// holds length bytes; then steps back to where the region begins, and
// further back by before bytes.
std::string regionLink(BufferedFilter* page, int32_t length, int32_t before) {
  Window region(page, length);
  const std::string link = readLink(&region);
  seekBy(page, -(static_cast<int64_t>(region.used()) + before));
  return link;
}

// Reads the next header as the plug-in does, from where it stands: its
// link first, from its region found by the same two searches that the
// cleaner makes, then, back where it started, the cleaner's text. Answers
// false, where the plug-in's collection ends, when there is no header
// ahead or it gives no headline.
bool scanNextHeader(BufferedFilter* page, PageScan* scan) {
  const int32_t toRegion =
      findMarker(page, headerStartMarker, kNoLimit, kAfterMatch);
  if (toRegion == -1) return false;
  const int32_t throughEnd =
      findMarker(page, headerEndMarker, kNoLimit, kBackToStart);
  if (throughEnd == -1) return false;
  const std::string link = regionLink(page, throughEnd - kEndLength, toRegion);
  TextString headline;
  if (extractHeadline(&headline, page) != 1) return false;
  scan->headers.push_back({headline.text(), link});
  return true;
}

// Walks from the news start to the first header and what the cleaner
// makes of it; with extras.headers, on through the headers after it.
void scanFirstHeader(BufferedFilter* page, const ScanExtras& extras,
                     PageScan* scan) {
  const int start = static_cast<int>(Marker::kHeaderStart);
  const int end = static_cast<int>(Marker::kHeaderEnd);
  scan->found[start] = findMarkerNoting(page, Marker::kHeaderStart,
                                        &scan->nearMiss[start]) != -1;
  if (!scan->found[start]) return;
  // The bytes from the header's region to just after its end marker.
  const int64_t region =
      findMarkerNoting(page, Marker::kHeaderEnd, &scan->nearMiss[end]);
  scan->found[end] = region != -1;
  if (!scan->found[end]) return;
  // The cleaner reads the header as the plug-in does, from its start.
  std::string link;
  if (extras.headers > 0 && region <= INT32_MAX) {
    seekBy(page, -region);
    link = regionLink(page, static_cast<int32_t>(region) - kEndLength,
                      kStartLength);
  } else {
    seekBy(page, -(region + kStartLength));
  }
  TextString headline;
  scan->firstHeadline = extractHeadline(&headline, page);
  if (scan->firstHeadline != 1 || extras.headers <= 0) return;
  scan->headers.push_back({headline.text(), link});
  while (static_cast<int32_t>(scan->headers.size()) < extras.headers &&
         scanNextHeader(page, scan)) {
  }
}

// Reads the title from the top of the page, within the window before the
// news start, which ends newsEnd bytes from the top (-1: there is none);
// then the page stands there again.
void scanTitle(BufferedFilter* page, int64_t newsEnd, PageScan* scan) {
  int64_t limit = kTitleWindow;
  if (newsEnd >= 0) {
    const int64_t newsStart = newsEnd - (sizeof newsStartMarker - 1);
    if (newsStart < limit) limit = newsStart;
  }
  if (limit <= 0 || page->seek(0, kSeekStart) != 1) return;
  Window head(page, static_cast<int32_t>(limit));
  scan->title = readTitle(&head);
  if (newsEnd >= 0 && page->seek(0, kSeekStart) == 1) seekBy(page, newsEnd);
}

}  // namespace

const char* markerBytes(Marker kind) {
  switch (kind) {
    case Marker::kNewsStart: return newsStartMarker;
    case Marker::kHeaderStart: return headerStartMarker;
    case Marker::kHeaderEnd: return headerEndMarker;
  }
  return newsStartMarker;
}

std::string markerWords(Marker kind) {
  const std::string marker = markerBytes(kind);
  return marker.substr(kBeforeWords,
                       marker.size() - kBeforeWords - kAfterWords);
}

PageScan scanPage(const std::string& path, const ScanExtras& extras) {
  PageScan scan;
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return scan;
  scan.opened = true;
  // Whether the page has a byte, seen where it lies: nothing is read twice.
  const uint8_t* first = nullptr;
  scan.empty = page.peek(&first) == 0;
  if (extras.encoding) guessFromHead(&page, &scan);
  const int news = static_cast<int>(Marker::kNewsStart);
  // The walk starts at the top, so the count is the news start's end.
  const int64_t newsEnd =
      findMarkerNoting(&page, Marker::kNewsStart, &scan.nearMiss[news]);
  scan.found[news] = newsEnd != -1;
  if (extras.title) scanTitle(&page, newsEnd, &scan);
  if (scan.found[news]) scanFirstHeader(&page, extras, &scan);
  page.close();
  return scan;
}

}  // namespace vantoki
