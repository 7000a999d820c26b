#include "host/diagnosis.h"

#include <cstdint>
#include <cstring>

#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "headline/markers.h"
#include "host/encoding_guess.h"
#include "stream/buffered_filter.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// The markers as a message quotes them, in UTF-8.
constexpr char kNewsStartText[] = "<!-- ニュースここから -->";
constexpr char kHeaderStartText[] = "<!-- 記事ヘッダここから -->";
constexpr char kHeaderEndText[] = "<!-- 記事ヘッダここまで -->";

// A marker's words: the marker without "<!-- " before them and " -->"
// after them.
std::string wordsOf(const char* marker) {
  const std::string text = marker;
  return text.substr(5, text.size() - 9);
}

// Where the first search of each kind ends in the page.
struct Markers {
  bool opened = false;
  bool newsStart = false;    // the news-start marker is there
  bool headerStart = false;  // an article header begins after it
  bool headerEnd = false;    // and ends
};

Markers findMarkers(const std::string& path) {
  Markers found;
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return found;
  found.opened = true;
  found.newsStart =
      findMarker(&page, newsStartMarker, kNoLimit, kAfterMatch) != -1;
  found.headerStart =
      found.newsStart &&
      findMarker(&page, headerStartMarker, kNoLimit, kAfterMatch) != -1;
  found.headerEnd =
      found.headerStart &&
      findMarker(&page, headerEndMarker, kNoLimit, kBackToStart) != -1;
  page.close();
  return found;
}

// Whether the bytes occur in the page.
bool contains(const std::string& path, const std::string& bytes) {
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return false;
  const bool found =
      findMarker(&page, bytes.c_str(), kNoLimit, kAfterMatch) != -1;
  page.close();
  return found;
}

// What the plug-in's cleaner makes of the first header after the news
// start: 1 a headline, 0 the empty text, -1 nothing.
int32_t firstHeadline(const std::string& path) {
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return -1;
  int32_t answer = -1;
  if (findMarker(&page, newsStartMarker, kNoLimit, kAfterMatch) != -1) {
    TextString headline;
    answer = extractHeadline(&headline, &page);
  }
  page.close();
  return answer;
}

Encoding pageEncoding(const std::string& path) {
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) return Encoding::kUnknown;
  std::string bytes(kGuessBytes, '\0');
  const int32_t n = page.read(&bytes[0], static_cast<uint32_t>(bytes.size()));
  page.close();
  return guessEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                       n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::vector<std::string> diagnosePage(const std::string& path) {
  std::vector<std::string> lines;
  const Markers markers = findMarkers(path);
  if (!markers.opened) {
    lines.push_back("the page file cannot be read again to tell why");
    return lines;
  }
  // The marker whose words to look for, when it is the one missing.
  const char* missing = nullptr;
  const char* missingText = nullptr;
  if (!markers.newsStart) {
    lines.push_back(std::string("the news-start marker ") + kNewsStartText +
                    " is not in the page");
    missing = newsStartMarker;
    missingText = kNewsStartText;
  } else if (!markers.headerStart) {
    lines.push_back(std::string("the news-start marker is there, but no "
                                "article header ") +
                    kHeaderStartText + " follows it");
    missing = headerStartMarker;
    missingText = kHeaderStartText;
  } else if (!markers.headerEnd) {
    lines.push_back(std::string("the first article header is cut off: no ") +
                    kHeaderEndText + " follows it");
    missing = headerEndMarker;
    missingText = kHeaderEndText;
  } else if (firstHeadline(path) == 0) {
    lines.push_back(
        "the first article header is empty: it holds nothing but blanks and "
        "tags");
  } else {
    lines.push_back(
        "the first article header gives a headline when read again; the "
        "plug-in may have lacked memory");
  }

  const Encoding encoding = pageEncoding(path);
  if (encoding == Encoding::kUtf8 || encoding == Encoding::kEucJp) {
    lines.push_back(std::string("the page looks like ") +
                    encodingName(encoding) +
                    ", not Shift_JIS: the plug-in reads Shift_JIS only");
  }
  if (missing != nullptr && contains(path, wordsOf(missing))) {
    lines.push_back(std::string("the words of ") + missingText +
                    " are in the page, but with other spaces around them: "
                    "the marker must be written exactly so");
  }
  return lines;
}

}  // namespace vantoki
