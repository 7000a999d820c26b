// What the host learns of a page by reading it itself: one open of the page
// file and one forward walk through it, with the plug-in's own stream
// classes, marker search and cleaner, so that it finds what the plug-in
// finds. The host uses it to explain a page that gave no headline.
#ifndef VANTOKI_HOST_PAGE_SCAN_H_
#define VANTOKI_HOST_PAGE_SCAN_H_

#include <cstdint>
#include <string>

#include "host/encoding_guess.h"

namespace vantoki {

// The three markers, in the order in which the plug-in looks for them.
enum class MarkerKind {
  kNewsStart,
  kHeaderStart,
  kHeaderEnd
};
constexpr int kMarkerKinds = 3;

struct PageScan {
  bool opened = false;  // the file could be opened for reading
  bool empty = false;   // it gave no byte
  // A guess at the encoding, from the page's first kGuessBytes.
  Encoding encoding = Encoding::kUnknown;

  // Each marker where the plug-in looks for it: the news start from the
  // top of the page, the first header's start after the news start, its
  // end after that start.
  bool found[kMarkerKinds] = {false, false, false};
  // Whether the marker's words stood, where the plug-in looked for it and
  // before it was found, with other bytes around them than the marker's
  // "<!-- " and " -->": a marker written with other spaces.
  bool nearMiss[kMarkerKinds] = {false, false, false};

  // What the plug-in's cleaner makes of the first header: 1 a headline, 0
  // the empty text, -1 nothing (no header, or no end to it).
  int32_t firstHeadline = -1;

  bool has(MarkerKind kind) const { return found[static_cast<int>(kind)]; }
  bool nearlyHas(MarkerKind kind) const {
    return nearMiss[static_cast<int>(kind)];
  }
};

// Reads the page file at path; opened is false when it cannot be read.
PageScan scanPage(const std::string& path);

// A marker's bytes (Shift_JIS), and its words: the marker without the
// "<!-- " before them and the " -->" after them.
const char* markerBytes(MarkerKind kind);
std::string markerWords(MarkerKind kind);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_SCAN_H_
