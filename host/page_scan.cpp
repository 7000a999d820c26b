#include "host/page_scan.h"

#include <cstring>

#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "headline/markers.h"
#include "stream/buffered_filter.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// Every marker is "<!-- " + words + " -->".
constexpr int32_t kBeforeWords = 5;
constexpr int32_t kAfterWords = 4;

// Reads the page's first bytes for the encoding guess, and tells whether
// there are any, then steps back to the top, where the walk begins.
void guessFromHead(BufferedFilter* page, PageScan* scan) {
  std::string head(kGuessBytes, '\0');
  const int32_t n = page->read(&head[0], static_cast<uint32_t>(head.size()));
  page->seek(0, kSeekStart);
  scan->empty = n <= 0;
  scan->encoding =
      guessEncoding(reinterpret_cast<const unsigned char*>(head.data()),
                    n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Moves page on to just after the next marker of kind. Every sighting of
// the marker's words on the way that is not the marker sets *nearMiss.
// Answers false, at the end of the page, when the marker does not come.
//
// The words are searched for, not the marker: every marker holds its words,
// so the first sighting that the marker's other bytes surround is the
// marker that the plug-in's search for the whole marker finds, and the
// same walk tells whether the words also stand elsewhere.
bool findMarkerNoting(BufferedFilter* page, MarkerKind kind, bool* nearMiss) {
  const std::string marker = markerBytes(kind);
  const std::string words = markerWords(kind);
  const int32_t wordsLength = static_cast<int32_t>(words.size());
  const int32_t length = static_cast<int32_t>(marker.size());
  std::string around(marker.size(), '\0');
  for (;;) {
    if (findMarker(page, words.c_str(), kNoLimit, kAfterMatch) == -1) {
      return false;
    }
    // Just after the words: read the whole marker's length from where the
    // marker would begin. A page whose words stand at its very top refuses
    // the step back, and holds no marker there.
    if (page->seek(-(wordsLength + kBeforeWords), kSeekCurrent) == 1) {
      const int32_t n = page->read(&around[0], static_cast<uint32_t>(length));
      if (n == length && around == marker) return true;
      page->seek(kBeforeWords + wordsLength - (n > 0 ? n : 0), kSeekCurrent);
    }
    *nearMiss = true;
  }
}

// Walks from the news start to the first header and what the cleaner
// makes of it.
void scanFirstHeader(BufferedFilter* page, PageScan* scan) {
  const int start = static_cast<int>(MarkerKind::kHeaderStart);
  const int end = static_cast<int>(MarkerKind::kHeaderEnd);
  scan->found[start] =
      findMarkerNoting(page, MarkerKind::kHeaderStart, &scan->nearMiss[start]);
  if (!scan->found[start]) return;
  const int32_t headerStart =
      page->tell() -
      static_cast<int32_t>(std::strlen(markerBytes(MarkerKind::kHeaderStart)));
  scan->found[end] =
      findMarkerNoting(page, MarkerKind::kHeaderEnd, &scan->nearMiss[end]);
  if (!scan->found[end]) return;
  // The cleaner reads the header as the plug-in does, from its start.
  if (page->seek(headerStart, kSeekStart) == 1) {
    TextString headline;
    scan->firstHeadline = extractHeadline(&headline, page);
  }
}

}  // namespace

const char* markerBytes(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::kNewsStart: return newsStartMarker;
    case MarkerKind::kHeaderStart: return headerStartMarker;
    case MarkerKind::kHeaderEnd: return headerEndMarker;
  }
  return newsStartMarker;
}

std::string markerWords(MarkerKind kind) {
  const std::string marker = markerBytes(kind);
  return marker.substr(kBeforeWords,
                       marker.size() - kBeforeWords - kAfterWords);
}

PageScan scanPage(const std::string& path) {
  PageScan scan;
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return scan;
  scan.opened = true;
  guessFromHead(&page, &scan);
  const int news = static_cast<int>(MarkerKind::kNewsStart);
  scan.found[news] =
      findMarkerNoting(&page, MarkerKind::kNewsStart, &scan.nearMiss[news]);
  if (scan.found[news]) scanFirstHeader(&page, &scan);
  page.close();
  return scan;
}

}  // namespace vantoki
