// host/page/: what the host reads of a page itself (the page scan, HTML text,
// the encoding guess, the diagnosis).
//
// Why a page gave no headline: the host reads the page file itself, as the
// plug-in reads it, with the project's own stream classes, marker search
// and cleaner, and says what it found.
#ifndef VANTOKI_HOST_PAGE_DIAGNOSIS_H_
#define VANTOKI_HOST_PAGE_DIAGNOSIS_H_

#include <string>
#include <vector>

#include "host/page/page_scan.h"

namespace vantoki {

// Explains the page file at path that gave the parse-failure answer, from
// scan, its scan with ScanExtras::encoding (scanPage in
// host/page/page_scan.h), in one to three sentences (no program name, no
// line end). A directory or an empty page is said to be that, alone.
// Otherwise:
//   1. what the markers show: the news-start marker is missing; it is
//      there but no article header follows it; the first header has no
//      end marker; or the first header holds nothing but blanks and tags;
//   2. when the first 64 KiB of what the plug-in read look like UTF-8 or
//      EUC-JP (which the host would have converted): that, and how the
//      host took it for Shift_JIS, readAs ("by its HTTP Content-Type",
//      say; empty when the host did not read the page's encoding);
//   3. when a marker's words stand in the page while the marker itself
//      does not: that its spaces are missing or changed.
std::vector<std::string> diagnosePage(const std::string& path,
                                      const PageScan& scan,
                                      const std::string& readAs);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_DIAGNOSIS_H_
