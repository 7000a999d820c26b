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

// The landmark whose name and ":" start line (trimmed), or -1.
int landmarkOf(const std::string& line) {
  for (int i = 0; i < kLandmarkCount; ++i) {
    const std::string name =
        std::string(landmarkName(static_cast<Landmark>(i))) + ":";
    if (line.compare(0, name.size(), name) == 0) return i;
  }
  return -1;
}

// The value of a landmark's line after its name and ":": quoted or bare.
// Answers why it is refused, or empty.
std::string readLandmark(const std::string& text, std::string* value) {
  const std::string bare = trimmed(text);
  if (bare.empty() || bare[0] != '"') {
    *value = bare;
    return landmarkRefusal(*value);
  }
  value->clear();
  for (std::size_t at = 1; at < bare.size(); ++at) {
    const char c = bare[at];
    if (c == '"') {
      if (at + 1 != bare.size()) return "text after the closing quote";
      return landmarkRefusal(*value);
    }
    if (c == '\\') {
      if (at + 1 == bare.size() ||
          (bare[at + 1] != '"' && bare[at + 1] != '\\')) {
        return "in quotes, a backslash stands before \" or \\ only";
      }
      ++at;
    }
    value->push_back(bare[at]);
  }
  return "no closing quote";
}

// Takes the landmark line of kind into the last page listed (*page, null
// before the first), or answers why not.
std::string takeLandmark(const std::string& line, int kind, ListedPage* page) {
  if (page == nullptr) return "a landmark before any page";
  const char* name = landmarkName(static_cast<Landmark>(kind));
  std::string& slot = page->landmarks.text[kind];
  if (!slot.empty()) return std::string(name) + " is given twice for the page";
  const std::string refused =
      readLandmark(line.substr(std::strlen(name) + 1), &slot);
  if (refused.empty()) return refused;
  slot.clear();
  return std::string(name) + ": " + refused;
}

// Why page (listed at its line) has only some of the three landmarks, or
// empty.
std::string partialLandmarks(const ListedPage& page) {
  int given = 0;
  for (const std::string& text : page.landmarks.text) given += !text.empty();
  if (given == 0 || given == kLandmarkCount) return std::string();
  for (int i = 0; i < kLandmarkCount; ++i) {
    if (page.landmarks.text[i].empty()) {
      return "line " + std::to_string(page.line) + ": the page's landmarks " +
             "lack " + landmarkName(static_cast<Landmark>(i)) +
             ": give all three or none";
    }
  }
  return std::string();
}

// Reads one line (trimmed, numbered) into *pages, whose first `before`
// were there before the file; answers why it is refused, or empty.
std::string readLine(const std::string& line, long number,
                     std::vector<ListedPage>* pages, std::size_t before) {
  const std::string at = "line " + std::to_string(number) + ": ";
  const int kind = landmarkOf(line);
  if (kind >= 0) {
    ListedPage* last = pages->size() > before ? &pages->back() : nullptr;
    const std::string refused = takeLandmark(line, kind, last);
    return refused.empty() ? refused : at + refused;
  }
  if (pages->size() > before) {
    const std::string partial = partialLandmarks(pages->back());
    if (!partial.empty()) return partial;
  }
  const std::string refused = refusal(line);
  if (!refused.empty()) return at + refused;
  pages->push_back({line, number, Landmarks()});
  return std::string();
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
    const std::string line = trimmed(bytes.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string refused = readLine(line, number, pages, before);
    if (!refused.empty()) {
      *why = name + refused;
      return false;
    }
  }
  if (pages->size() > before) {
    const std::string partial = partialLandmarks(pages->back());
    if (partial.empty()) return true;
    *why = name + partial;
    return false;
  }
  *why = name + "it lists no page" + whatToEdit(path);
  return false;
}

}  // namespace vantoki
