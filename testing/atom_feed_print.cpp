// Test helper: prints the Atom feed that a JSON description asks for, so
// that a test can hand it to a real feed reader
// (host/follow/atom_feed_test.py).
//
//   atom_feed_print REQUEST.json
//
// REQUEST: {"title": "...", "self": "...", "now": "...", "pages": [PAGE...]}.
// A PAGE names "url", "address" (optional) and "fetched", and either
//   - "file" (a page file) and "count": the title and headers that the
//     host's page scan reads there, each headline made text (pageText) and
//     each link resolved against the address, else the url when it is a
//     web address (resolveUrl), every entry with the fetch time; or
//   - "title_hex" and "entries": [{"title_hex", "bytes_hex", "link",
//     "updated"}], taken as they are (hex, so that a test can hand in any
//     bytes, UTF-8 or not).
// "url_hex" may stand for "url". Exits 0 with the feed on stdout, or 1 with
// what went wrong on stderr.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/follow/atom_feed.h"
#include "host/page/html_text.h"
#include "host/page/page_scan.h"
#include "host/system/standard_streams.h"
#include "host/system/url_resolve.h"
#include "host/url_text.h"

namespace {

using Json = nlohmann::json;
using vantoki::AtomEntry;
using vantoki::AtomPage;

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string text(const Json& object, const char* name) {
  return object.contains(name) ? object[name].get<std::string>() : "";
}

// The title and entries of a page file, as the host reads them.
void readPageFile(const Json& request, AtomPage* page) {
  vantoki::ScanExtras extras;
  extras.title = true;
  extras.headers = request["count"].get<int>();
  const vantoki::PageScan scan =
      vantoki::scanPage(request["file"].get<std::string>(), extras);
  std::string error;
  vantoki::pageText(scan.title, &page->title, &error);
  // The address to resolve links against; a page that is not on the web
  // has none, and only an absolute link stands.
  const std::string base = !page->address.empty()             ? page->address
                           : vantoki::isWebAddress(page->url) ? page->url
                                                              : "";
  for (const vantoki::ScannedHeader& header : scan.headers) {
    AtomEntry entry;
    vantoki::pageText(header.headline, &entry.title, &error);
    entry.bytes = header.headline;
    if (!header.link.empty()) {
      entry.link = vantoki::resolveUrl(base, header.link).value_or("");
    }
    entry.updated = page->fetched;
    page->entries.push_back(entry);
  }
}

AtomPage pageFrom(const Json& request) {
  AtomPage page;
  page.url = request.contains("url_hex") ? fromHex(text(request, "url_hex"))
                                         : text(request, "url");
  page.address = text(request, "address");
  page.fetched = text(request, "fetched");
  if (request.contains("file")) {
    readPageFile(request, &page);
    return page;
  }
  page.title = fromHex(text(request, "title_hex"));
  for (const Json& item : request["entries"]) {
    page.entries.push_back({fromHex(text(item, "title_hex")),
                            fromHex(text(item, "bytes_hex")),
                            text(item, "link"), text(item, "updated")});
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atom_feed_print REQUEST.json\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const Json request =
      Json::parse(std::istreambuf_iterator<char>(in),
                  std::istreambuf_iterator<char>(), nullptr, false);
  if (request.is_discarded()) {
    std::fprintf(stderr, "atom_feed_print: %s is not JSON\n", argv[1]);
    return 1;
  }
  std::vector<AtomPage> pages;
  for (const Json& page : request["pages"]) pages.push_back(pageFrom(page));
  vantoki::AtomFeedSettings settings;
  settings.title = text(request, "title");
  settings.selfUrl = text(request, "self");
  settings.now = text(request, "now");
  std::string feed;
  std::string error;
  if (!vantoki::atomFeed(pages, settings, &feed, &error)) {
    std::fprintf(stderr, "atom_feed_print: %s\n", error.c_str());
    return 1;
  }
  vantoki::useBinaryStandardOutput();
  std::fwrite(feed.data(), 1, feed.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
