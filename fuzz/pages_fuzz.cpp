// Fuzzes the host's readers of a user's files: a --pages file, and the
// settings file as --settings reports it. The input is both files.
//   - readPagesFile lists exactly the lines that are neither blank, a
//     comment nor a landmark's, in order, each as its line says it
//     (without the CRs and blanks at either end) with its right line
//     number; it refuses a file with a line that names standard input,
//     holds a NUL or names another scheme, and a file that lists nothing,
//     in a message that names the file. A file with landmarks may be
//     refused for them too; one that is read gives each page all three
//     landmarks or none, each one that a landmark may be.
//   - settingsReport says the headline count that load sets from the same
//     file, and the file's bytes reach the report only as a key that is
//     the headlines key but for blanks and case: no control but TAB.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/cli/pages_file.h"
#include "host/cli/settings_report.h"
#include "host/url_text.h"
#include "plugin/exports.h"
#include "plugin/globals.h"
#include "plugin/settings_step.h"
#include "testing/host_calls.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "pages fuzzer", what);
}

// line without the CRs and blanks at either end, in any mix.
std::string trimmed(const std::string& line) {
  const std::size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return std::string();
  return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

// The file's lines as the pages file reads them: after a byte-order mark,
// split at LF, each trimmed.
std::vector<std::string> linesOf(std::string bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(trimmed(bytes.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

bool isLandmarkLine(const std::string& line) {
  for (const char* name : {"news-start:", "headline-start:", "headline-end:"}) {
    if (line.compare(0, std::strlen(name), name) == 0) return true;
  }
  return false;
}

bool refused(const std::string& page) {
  return page == "-" || page.find('\0') != std::string::npos ||
         vantoki::isOtherUrl(page);
}

void checkPagesFile(const std::string& path, const std::string& bytes) {
  std::vector<vantoki::ListedPage> pages;
  // A page of the command line.
  pages.push_back({"first.html", 0, vantoki::Landmarks()});
  std::string error;
  const bool read = vantoki::readPagesFile(path, &pages, &error);
  const std::vector<std::string> lines = linesOf(bytes);
  std::vector<vantoki::ListedPage> want;
  bool refuse = false;
  bool landmarks = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') continue;
    if (isLandmarkLine(lines[i])) {
      landmarks = true;
      continue;
    }
    refuse = refuse || refused(lines[i]);
    want.push_back({lines[i], static_cast<long>(i + 1), vantoki::Landmarks()});
  }
  refuse = refuse || want.empty();
  check(read == !refuse || (landmarks && !read),
        "a file read that is refused, or refused that is not");
  check(pages.front().page == "first.html", "the command line's page lost");
  if (!read) {
    check(error.compare(0, 8 + path.size(), "--pages " + path) == 0,
          "a refusal that does not name the file");
    return;
  }
  check(pages.size() == want.size() + 1, "not every page line listed");
  for (std::size_t i = 0; i < want.size(); ++i) {
    check(pages[i + 1].page == want[i].page, "a page not as its line says");
    check(pages[i + 1].line == want[i].line, "a page's line number is wrong");
    const vantoki::Landmarks& own = pages[i + 1].landmarks;
    for (const std::string& text : own.text) {
      check(own.given() ? vantoki::landmarkRefusal(text).empty() : text.empty(),
            "a page with some of its landmarks, or one refused");
    }
  }
}

void checkSettingsReport(const std::string& directory) {
  const std::string report =
      vantoki::settingsReport(directory, directory, "the folder");
  vantoki::headlineCount = vantoki::kDefaultHeadlineCount;
  ::load(vantoki::testing::hostBlock(directory),
         static_cast<int32_t>(directory.size()));
  ::unload();
  const std::string said =
      "\nheadlines: " + std::to_string(vantoki::headlineCount) + " (";
  check(report.find(said) != std::string::npos,
        "the report's count is not load's");
  check(report.find("present: yes\n") != std::string::npos,
        "the file is not reported present");
  for (char c : report) {
    const unsigned char byte = static_cast<unsigned char>(c);
    check(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F),
          "a control of the file in the report");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string pagesPath = vantoki::fuzz::scratchName("pages");
  static const std::string directory = [] {
    std::string name =
        vantoki::fuzz::scratchName("settings", vantoki::kSettingsFileName);
    mkdir(name.c_str(), 0700);
    return name;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!vantoki::fuzz::writeFile(pagesPath, bytes) ||
      !vantoki::fuzz::writeFile(directory + "/" + vantoki::kSettingsFileName,
                                bytes)) {
    return 0;
  }
  checkPagesFile(pagesPath, bytes);
  checkSettingsReport(directory);
  return 0;
}
