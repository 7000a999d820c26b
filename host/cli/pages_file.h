// The pages of a --pages file, read as the command line's are: one page a
// line (a file's path or an http:// or https:// URL), after the pages of
// the command line, in order.
//
// A page's landmarks (host/page/landmark_copy.h) follow its line, one a
// line, all three or none, in any order:
//
//   https://news.example.jp/list.html
//     news-start: <ul class="topics">
//     headline-start: <li>
//     headline-end: "</li> "
//
// A line is a landmark's when it starts with its name and ":"; the value
// is the rest of the line without the blanks around it, or, when it
// starts with '"', what stands between that quote and the next one that
// ends the line, where \" is a quote and \\ a backslash: a value with
// blanks at either end is written so. A landmark before any page, given
// twice for a page, or refused (empty, not UTF-8, longer than
// kMostLandmarkBytes), and a page with only some of the three, are usage
// errors naming the file and the line.
//
// The CRs (a file written on Windows) and blanks (spaces, TABs) at either
// end of a line are dropped, in any mix; blank lines and lines whose first
// other character is "#" are skipped; a UTF-8 byte-order mark at the very start
// is skipped. Standard input ("-") cannot be listed, and a file that lists
// no page is refused: either is a usage error, as is a page of another
// scheme, naming the file and the line.
#ifndef VANTOKI_HOST_CLI_PAGES_FILE_H_
#define VANTOKI_HOST_CLI_PAGES_FILE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/page/landmark_copy.h"

namespace vantoki {

// A --pages file larger than this is refused.
constexpr std::size_t kMostPagesFileBytes = 1 << 20;  // 1 MiB

struct ListedPage {
  std::string page;
  long line = 0;        // its line in the file, from 1
  Landmarks landmarks;  // its own, or none given
};

// Reads the file at path into *pages (appended). Answers false, with one
// line in *why that names the file (and the line, for a line that is
// refused), when it cannot be read, is larger than kMostPagesFileBytes,
// lists no page, or a line is refused. For a file that lists no page or is
// not there, the line also says to list the pages to follow in it.
bool readPagesFile(const std::string& path, std::vector<ListedPage>* pages,
                   std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_PAGES_FILE_H_
