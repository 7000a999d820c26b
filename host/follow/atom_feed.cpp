#include "host/follow/atom_feed.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/hex.h"
#include "host/page/html_text.h"
#include "host/system/sha1.h"
#include "host/url_text.h"
#include "version.h"

namespace vantoki {
namespace {

// Whether XML 1.0 takes c as it is (the C1 controls and DEL, which it
// takes but discourages, are not taken either).
bool allowedInXml(uint32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0x7F && c <= 0x9F) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

// "<name>text</name>", the text escaped.
std::string element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + xmlText(text) + "</" + name + ">";
}

std::string link(const char* rel, const std::string& href) {
  return std::string("<link rel=\"") + rel + "\" href=\"" + xmlText(href) +
         "\"/>";
}

// The newest of the page's entry times, or its fetch time.
std::string newestTime(const AtomPage& page) {
  std::string newest;
  for (const AtomEntry& entry : page.entries) {
    newest = std::max(newest, entry.updated);
  }
  return newest.empty() ? page.fetched : newest;
}

// The feed's own lines, up to its first entry.
struct FeedHead {
  std::string id;
  std::string title;
  std::string updated;
  std::string alternate;  // one page's address, or empty
};

// Writes the elements of the feed before its entries.
void writeHead(const FeedHead& head, const AtomFeedSettings& settings,
               std::string* out) {
  *out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  *out += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  *out += "  " + element("id", head.id) + "\n";
  *out += "  <title type=\"text\">" + xmlText(head.title) + "</title>\n";
  *out += "  " + element("updated", head.updated) + "\n";
  *out += "  <author>" + element("name", head.title) + "</author>\n";
  if (!settings.selfUrl.empty()) {
    *out += "  " + link("self", settings.selfUrl) + "\n";
  }
  if (!head.alternate.empty()) {
    *out += "  " + link("alternate", head.alternate) + "\n";
  }
  *out +=
      "  <generator version=\"" VANTOKI_VERSION "\">vantoki-host</generator>\n";
}

// The page's title as a feed shows it: its own, else its name.
std::string pageTitle(const AtomPage& page) {
  return page.title.empty() ? page.url : page.title;
}

// The page's address on the web: its address, else its url when that is
// one; empty for a page that is not on the web.
std::string webAddress(const AtomPage& page) {
  if (isWebAddress(page.address)) return page.address;
  return isWebAddress(page.url) ? page.url : std::string();
}

// Writes one entry of page; source: the page's <source> element, or empty.
bool writeEntry(const AtomPage& page, const AtomEntry& entry,
                const std::string& source, std::string* out) {
  std::string id;
  if (!nameUuid(kAtomNamespace,
                std::string("entry", 6) + page.url + '\0' + entry.bytes, &id)) {
    return false;
  }
  *out += "  <entry>\n";
  *out += "    " + element("id", id) + "\n";
  *out += "    <title type=\"text\">" + xmlText(entry.title) + "</title>\n";
  const std::string target =
      isWebAddress(entry.link) ? entry.link : webAddress(page);
  if (!target.empty()) {
    *out += "    " + link("alternate", target) + "\n";
  } else {
    *out +=
        "    <content type=\"text\">" + xmlText(entry.title) + "</content>\n";
  }
  *out += "    " + element("published", entry.updated) + "\n";
  *out += "    " + element("updated", entry.updated) + "\n";
  *out += source;
  *out += "  </entry>\n";
  return true;
}

// The <source> element of page in a feed of several pages.
bool sourceOf(const AtomPage& page, std::string* source) {
  std::string id;
  if (!nameUuid(kAtomNamespace, std::string("feed", 5) + page.url, &id)) {
    return false;
  }
  *source = "    <source>\n      " + element("id", id) + "\n";
  *source +=
      "      <title type=\"text\">" + xmlText(pageTitle(page)) + "</title>\n";
  if (!webAddress(page).empty()) {
    *source += "      " + link("alternate", webAddress(page)) + "\n";
  }
  *source += "      " + element("updated", newestTime(page)) + "\n";
  *source += "    </source>\n";
  return true;
}

// Writes the page's entries, each id once.
bool writeEntries(const AtomPage& page, bool several, std::string* out) {
  std::string source;
  if (several && !sourceOf(page, &source)) return false;
  std::set<std::string> written;
  for (const AtomEntry& entry : page.entries) {
    if (!written.insert(entry.bytes).second) continue;
    if (!writeEntry(page, entry, source, out)) return false;
  }
  return true;
}

// The feed's id, title, time and link.
bool headOf(const std::vector<AtomPage>& pages,
            const AtomFeedSettings& settings, FeedHead* head) {
  std::set<std::string> urls;
  for (const AtomPage& page : pages) urls.insert(page.url);
  std::string name("feed", 4);
  for (const std::string& url : urls) name += std::string(1, '\0') + url;
  if (!nameUuid(kAtomNamespace, name, &head->id)) return false;
  if (pages.size() == 1) {
    head->title = pageTitle(pages[0]);
    head->alternate = webAddress(pages[0]);
  } else {
    head->title =
        !settings.title.empty()
            ? settings.title
            : "Headlines of " + std::to_string(pages.size()) + " pages";
  }
  for (const AtomPage& page : pages) {
    head->updated = std::max(head->updated, newestTime(page));
  }
  if (head->updated.empty()) head->updated = settings.now;
  return true;
}

}  // namespace

std::string xmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    uint32_t c = nextCodePoint(text, &at);
    if (!allowedInXml(c)) c = kReplacementCharacter;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // A well-formed character goes as it came; a replaced one anew.
        if (c == kReplacementCharacter || c < 0x80) {
          appendUtf8(c, &out);
        } else {
          out.append(text, start, at - start);
        }
    }
  }
  return out;
}

bool nameUuid(const Uuid& ns, const std::string& name, std::string* urn) {
  Sha1Digest digest;
  if (!sha1(std::string(ns.begin(), ns.end()) + name, &digest)) return false;
  // The hash's first 16 bytes, with the version (5) and the variant
  // (RFC 4122's) set in their bits.
  digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);
  *urn = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) urn->push_back('-');
    appendHex(digest[i], HexCase::kLower, urn);
  }
  return true;
}

bool atomFeed(const std::vector<AtomPage>& pages,
              const AtomFeedSettings& settings, std::string* document,
              std::string* why) {
  FeedHead head;
  std::string out;
  bool made = headOf(pages, settings, &head);
  if (made) writeHead(head, settings, &out);
  for (const AtomPage& page : pages) {
    made = made && writeEntries(page, pages.size() > 1, &out);
  }
  if (!made) {
    *why = "cannot make the feed's ids: the system's SHA-1 is not at hand";
    return false;
  }
  out += "</feed>\n";
  *document = out;
  return true;
}

}  // namespace vantoki
