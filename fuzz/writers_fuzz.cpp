// Fuzzes the host's writers of documents for programs: the Atom feed and
// the --json lines. The input is split at \x01 into pages (at most four),
// each a list of lines: the page's name, its address, its title, its fetch
// time, then for each headline its text, its link and its time; the
// headline's bytes are its text. The same input is one --json report: the
// first line the page, the second its failure, the whole input the
// plug-in's answer. Whatever the bytes:
//   - the feed is well-formed XML to libxml2, with one entry for each
//     distinct headline of each page, and every entry's link an http or
//     https URL;
//   - the report is one line that a strict JSON parser takes whole, with
//     no raw control character (C0, DEL, C1) and no raw line or paragraph
//     separator (U+2028, U+2029), which some readers of JSON lines take for
//     a line end.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/follow/atom_feed.h"
#include "host/protocol/answer.h"
#include "host/run/output.h"
#include "host/url_text.h"

namespace {

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "writers fuzzer", what);
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(at, begin);
    parts.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

std::vector<vantoki::AtomPage> pagesOf(const std::string& input,
                                       std::size_t* distinct) {
  std::vector<vantoki::AtomPage> pages;
  *distinct = 0;
  for (const std::string& section : split(input, '\x01')) {
    if (pages.size() == 4) break;
    std::vector<std::string> lines = split(section, '\n');
    lines.resize(std::max<std::size_t>(lines.size(), 4));
    vantoki::AtomPage page;
    page.url = lines[0];
    page.address = lines[1];
    page.title = lines[2];
    page.fetched = lines[3];
    std::set<std::string> seen;
    for (std::size_t i = 4; i < lines.size(); i += 3) {
      vantoki::AtomEntry entry;
      entry.title = entry.bytes = lines[i];
      if (i + 1 < lines.size()) entry.link = lines[i + 1];
      if (i + 2 < lines.size()) entry.updated = lines[i + 2];
      seen.insert(entry.bytes);
      page.entries.push_back(entry);
    }
    *distinct += seen.size();
    pages.push_back(page);
  }
  return pages;
}

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::string();
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

void checkFeed(const std::string& input) {
  std::size_t distinct = 0;
  const std::vector<vantoki::AtomPage> pages = pagesOf(input, &distinct);
  vantoki::AtomFeedSettings settings;
  settings.now = "2026-12-15T03:44:40Z";
  std::string document, error;
  check(vantoki::atomFeed(pages, settings, &document, &error), "no feed");
  xmlDoc* doc = xmlReadMemory(
      document.data(), static_cast<int>(document.size()), "feed.xml", nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) std::fprintf(stderr, "%s\n", document.c_str());
  check(doc != nullptr, "the feed is not well-formed XML");
  xmlNode* feed = xmlDocGetRootElement(doc);
  check(feed != nullptr && named(feed, "feed"), "the feed has no <feed>");
  std::size_t entries = 0;
  for (xmlNode* entry = feed->children; entry != nullptr; entry = entry->next) {
    if (!named(entry, "entry")) continue;
    ++entries;
    for (xmlNode* link = entry->children; link != nullptr; link = link->next) {
      if (!named(link, "link")) continue;
      check(vantoki::isWebAddress(attribute(link, "href")),
            "an entry's link is not an http or https URL");
    }
  }
  xmlFreeDoc(doc);
  check(entries == distinct, "not one entry for each distinct headline");
}

// Standard output, in memory: what Output prints goes here.
int captured() {
  static const int fd = [] {
    const int memory = memfd_create("vantoki-fuzz-stdout", 0);
    if (memory < 0 || dup2(memory, STDOUT_FILENO) < 0) std::abort();
    return memory;
  }();
  return fd;
}

std::string takeOutput() {
  std::fflush(stdout);
  const off_t size = lseek(captured(), 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0 && pread(captured(), &bytes[0], bytes.size(), 0) != size) {
    std::abort();
  }
  if (ftruncate(captured(), 0) != 0) std::abort();
  lseek(captured(), 0, SEEK_SET);
  return bytes;
}

void checkJson(const std::string& input) {
  const std::vector<std::string> lines = split(input, '\n');
  vantoki::PageReport report;
  report.page = lines[0];
  report.why = lines.size() > 1 ? lines[1] : std::string();
  report.fetched = lines.size() > 2 ? lines[2] : std::string();
  const vantoki::Answer answer =
      vantoki::readAnswer(input.data(), input.size());
  report.answer = &answer;
  report.status = vantoki::statusOf(answer.form);
  report.shown = answer.lines();
  report.web = true;
  report.httpStatus = 200;
  report.remembered = true;
  // First sightings from the input's bytes: any number, a time or -1 (a
  // message's line) or one past what a time can be written as.
  for (const std::string& text : lines) {
    std::uint64_t seen = ~std::uint64_t{0};
    for (unsigned char c : text) seen = seen * 131 + c;
    report.firstSeen.push_back(static_cast<std::int64_t>(seen));
  }
  vantoki::Output output(vantoki::Format::kJson, false, stdout);
  takeOutput();
  output.report(report);
  const std::string line = takeOutput();
  check(!line.empty() && line.back() == '\n' &&
            line.find('\n') == line.size() - 1,
        "the report is not one line");
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const unsigned char next = static_cast<unsigned char>(line[i + 1]);
    check(c >= 0x20 && c != 0x7F, "a raw control in the report");
    check(!(c == 0xC2 && next >= 0x80 && next <= 0x9F),
          "a raw C1 control in the report");
    check(line.compare(i, 3, "\xE2\x80\xA8") != 0 &&
              line.compare(i, 3, "\xE2\x80\xA9") != 0,
          "a raw line or paragraph separator in the report");
  }
  const nlohmann::json parsed =
      nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  check(!parsed.is_discarded() && parsed.is_object(),
        "the report is not a JSON object");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  checkFeed(input);
  checkJson(input);
  return 0;
}
