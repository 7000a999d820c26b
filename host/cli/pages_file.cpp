#include "host/cli/pages_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files.h"
#include "host/url_text.h"

namespace vantoki {
namespace {

// line without the blanks and CRs at either end.
std::string trimmed(const std::string& line) {
  const char* const kBlanks = " \t\r";
  const std::size_t begin = line.find_first_not_of(kBlanks);
  if (begin == std::string::npos) return std::string();
  return line.substr(begin, line.find_last_not_of(kBlanks) + 1 - begin);
}

// Why a listed page is refused, or empty.
std::string refusal(const std::string& page) {
  if (page == "-") return "standard input (-) cannot be listed";
  if (page.find('\0') != std::string::npos) return "a NUL byte is no page";
  if (isOtherUrl(page)) {
    return "only http and https are supported: " + redactedUrl(page);
  }
  return std::string();
}

// What to do about a pages file that names no page to follow, which a
// service reads unattended: the file to edit, and what goes in it.
std::string whatToEdit(const std::string& path) {
  return ": list the pages to follow in " + path +
         ", one a line (a page file's path, or an http:// or https:// URL)";
}

}  // namespace

bool readPagesFile(const std::string& path, std::vector<ListedPage>* pages,
                   std::string* why) {
  const std::string name = "--pages " + path + ": ";
  std::string bytes;
  if (!readWholeFile(path, kMostPagesFileBytes, &bytes, why)) {
    const bool missing = *why == std::strerror(ENOENT);
    *why = name + *why + (missing ? whatToEdit(path) : std::string());
    return false;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  const std::size_t before = pages->size();
  long number = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string refused = refusal(line);
    if (!refused.empty()) {
      *why = name + "line " + std::to_string(number) + ": " + refused;
      return false;
    }
    pages->push_back({line, number});
  }
  if (pages->size() > before) return true;
  *why = name + "it lists no page" + whatToEdit(path);
  return false;
}

}  // namespace vantoki
