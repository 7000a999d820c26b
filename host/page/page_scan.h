// What the host learns of a page by reading it itself: one open of the page
// file and one forward walk through it, with the plug-in's own stream
// classes, marker search and cleaner, so that it finds what the plug-in
// finds. One scan serves whatever the host wants of a page that the
// plug-in has answered for (ScanExtras): the notes that explain a page
// that gave no headline (host/page/diagnosis.h), with a guess at its
// encoding, and the page's title and the link of each article header for
// a feed.
//
// The walk goes forward; it steps back only within bounded stretches that
// it has just read: to the top of the page once for the title (at most
// kTitleWindow bytes, all before the news start), and within each header
// for its link.
#ifndef VANTOKI_HOST_PAGE_PAGE_SCAN_H_
#define VANTOKI_HOST_PAGE_PAGE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/page/encoding_guess.h"

namespace vantoki {

// The three markers, in the order in which the plug-in looks for them.
enum class Marker {
  kNewsStart,
  kHeaderStart,
  kHeaderEnd
};
constexpr int kMarkerCount = 3;

// The page's title is looked for in its first kTitleWindow bytes, before
// the news start; at most kMostTitleBytes of its text are kept.
constexpr int32_t kTitleWindow = 256 * 1024;
constexpr std::size_t kMostTitleBytes = 1024;
// An href longer than this, in the page's bytes, gives no link.
constexpr std::size_t kMostHrefBytes = 4096;

// What the scan reads beyond its notes.
struct ScanExtras {
  bool title = false;     // the page's <title>
  int32_t headers = 0;    // the first this many article headers (see below)
  bool encoding = false;  // a guess at the page's encoding
};

// One article header as the plug-in reads it.
struct ScannedHeader {
  // The plug-in's cleaned text of the header (Shift_JIS): the headline of
  // the plug-in's answer line at the same index, without "■" and CR LF.
  std::string headline;
  // The href of the header's first <a> start tag that has one (quoted with
  // '"' or "'", or unquoted; at most kMostHrefBytes), converted to UTF-8,
  // its references decoded as an attribute's are, and made a URL reference
  // (urlReference in host/page/html_text.h): ready for resolveUrl against the
  // page's address. Empty when the header holds no such link, or a link
  // that cannot be one. Tags inside comments ("<!-- ... -->") do not count.
  std::string link;
};

struct PageScan {
  bool opened = false;  // the file could be opened for reading
  bool empty = false;   // it gave no byte
  // With ScanExtras::encoding: a guess at the encoding, from the page's
  // first kGuessBytes (read once more for it); else kUnknown.
  Encoding encoding = Encoding::kUnknown;

  // Each marker where the plug-in looks for it: the news start from the
  // top of the page, the first header's start after the news start, its
  // end after that start.
  bool found[kMarkerCount] = {false, false, false};
  // Whether the marker's words stood, where the plug-in looked for it and
  // before it was found, with other bytes around them than the marker's
  // "<!-- " and " -->": a marker written with other spaces.
  bool nearMiss[kMarkerCount] = {false, false, false};

  // What the plug-in's cleaner makes of the first header: 1 a headline, 0
  // the empty text, -1 nothing (no header, or no end to it).
  int32_t firstHeadline = -1;

  // With ScanExtras::title: the text of the page's first <title> element
  // (a start tag "<title" in any case, followed by a blank, "/" or ">",
  // then everything up to "</title" in any case), as the page's bytes
  // (Shift_JIS), cut to at most kMostTitleBytes at a character's boundary.
  // Empty when there is none before the news start within kTitleWindow
  // bytes, or it has no end there. pageText (host/page/html_text.h) makes it a
  // line of text.
  std::string title;

  // With ScanExtras::headers = n: the article headers that the plug-in
  // turns into headlines, in order, at most n of them. They map to the
  // plug-in's answer lines by index: the plug-in's collection ends at the
  // first header that gives no headline (empty, missing or without an
  // end), and so does this list. A caller passes the number of headlines
  // that the plug-in answered (the count in effect) and compares each
  // headline with the answer's line before taking its link: a plug-in that
  // ran short of memory answers fewer lines than the page has headers.
  std::vector<ScannedHeader> headers;

  bool has(Marker kind) const { return found[static_cast<int>(kind)]; }
  bool nearlyHas(Marker kind) const { return nearMiss[static_cast<int>(kind)]; }
};

// Reads the page file at path, in one open; opened is false when it cannot
// be read. The notes above (empty, found, nearMiss, firstHeadline) are the
// same whatever extras asks for.
PageScan scanPage(const std::string& path, const ScanExtras& extras = {});

// A marker's bytes (Shift_JIS), and its words: the marker without the
// "<!-- " before them and the " -->" after them.
const char* markerBytes(Marker kind);
std::string markerWords(Marker kind);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_PAGE_SCAN_H_
