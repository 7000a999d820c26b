/*
 * Builds the sentences that explain why a page gave no headline, working from a PageScan already
 * taken of the page. A directory, an unreadable file and an empty page are each answered with one
 * sentence alone. Otherwise the first sentence says what the markers show. A second is added when
 * the scan guessed UTF-8 or EUC-JP, and a third when the first missing marker's words appear with
 * other spacing. missingMarker fixes the search order (news-start, header-start, header-end), so
 * each later message assumes the earlier markers were found.
 */
#include "host/page/diagnosis.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/page/encoding_guess.h"
#include "host/page/page_scan.h"
#include "host/system/paths.h"

namespace vantoki {
namespace {

// The markers as a message quotes them, in UTF-8.
const char* quoted(Marker kind) {
  switch (kind) {
    case Marker::kNewsStart: return "<!-- ニュースここから -->";
    case Marker::kHeaderStart: return "<!-- 記事ヘッダここから -->";
    case Marker::kHeaderEnd: return "<!-- 記事ヘッダここまで -->";
  }
  // Reached only for a value outside the three enumerators, giving an empty quote.
  return "";
}

// The first marker that the plug-in looks for and does not find, if any.
std::optional<Marker> missingMarker(const PageScan& scan) {
  for (Marker kind :
       {Marker::kNewsStart, Marker::kHeaderStart, Marker::kHeaderEnd}) {
    // Order matters: header-start counts as missing only after news-start was found, which the
    // messages below rely on.
    if (!scan.has(kind)) return kind;
  }
  return std::nullopt;
}

// What the markers show, in one sentence.
std::string whatTheMarkersShow(const PageScan& scan) {
  const std::optional<Marker> missing = missingMarker(scan);
  if (!missing) {
    // All three markers were found here, so firstHeadline alone picks between an empty header and
    // a plug-in that lacked memory.
    if (scan.firstHeadline == 0) {
      return "the first article header is empty: it holds nothing but "
             "blanks and tags";
    }
    return "the first article header gives a headline when read again; the "
           "plug-in may have lacked memory";
  }
  const std::string marker = quoted(*missing);
  switch (*missing) {
    case Marker::kNewsStart:
      return "the news-start marker " + marker + " is not in the page";
    case Marker::kHeaderStart:
      return "the news-start marker is there, but no article header " + marker +
             " follows it";
    // Falls through to the return after the switch, which words the header-end case.
    case Marker::kHeaderEnd: break;
  }
  return "the first article header is cut off: no " + marker + " follows it";
}

}  // namespace

std::vector<std::string> diagnosePage(const std::string& path,
                                      const PageScan& scan,
                                      const std::string& readAs) {
  std::vector<std::string> lines;
  // A directory opens for reading on Linux, and reads as nothing.
  if (isDirectory(path)) {
    lines.push_back("the page is a directory, not a file");
    return lines;
  }
  if (!scan.opened) {
    lines.push_back("the page file cannot be read again to tell why");
    return lines;
  }
  if (scan.empty) {
    lines.push_back("the page is empty");
    return lines;
  }
  lines.push_back(whatTheMarkersShow(scan));
  // ASCII, Shift_JIS and unknown add no sentence; an empty readAs picks the parenthetical over
  // naming the declaration.
  if (scan.encoding == Encoding::kUtf8 || scan.encoding == Encoding::kEucJp) {
    lines.push_back(
        std::string("the page looks like ") + encodingName(scan.encoding) +
        ", but went to the plug-in as Shift_JIS" +
        (readAs.empty() ? std::string(" (the host reads the encoding of "
                                      "plain files alone)")
                        : ", " + readAs + ": the declaration may be wrong"));
  }
  const std::optional<Marker> missing = missingMarker(scan);
  if (missing && scan.nearlyHas(*missing)) {
    lines.push_back(std::string("the words of ") + quoted(*missing) +
                    " are in the page, but with other spaces around them: "
                    "the marker must be written exactly so");
  }
  return lines;
}

}  // namespace vantoki
