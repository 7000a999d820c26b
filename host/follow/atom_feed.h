// host/follow/: following pages across rounds and runs (the followed page, the
// state file, the Atom feed).
//
// An Atom 1.0 feed (RFC 4287) of the headlines of one or more pages, so
// that any feed reader can follow a page that has no feed of its own.
//
// The document is UTF-8 XML. Every text in it is escaped character data:
// nothing a page says is ever read as markup (a headline "<b>" shows as
// "<b>"). Characters that XML 1.0 does not allow (C0 controls but TAB, LF
// and CR; DEL and the C1 controls; U+FFFE and U+FFFF) and bytes that are
// not well-formed UTF-8 come out as U+FFFD.
//
// Identifiers are name-based UUIDs (RFC 4122 version 5, SHA-1), the same
// on every run and every machine, in a namespace of vantoki-host's own
// (kAtomNamespace, chosen at random once):
//   entry   urn:uuid of "entry" NUL url NUL the headline's bytes
//   page    urn:uuid of "feed" NUL url  (a one-page feed's id, and a
//           page's <source> id in a feed of several)
//   feed    urn:uuid of "feed", then NUL url for each page's url, sorted
//           and without repeats (the same set of pages in any order keeps
//           its feed's id)
// where url is AtomPage::url. A headline that a page shows twice is one
// entry (Atom allows an id once in a feed).
//
// Shape of the document:
//   <feed xmlns="http://www.w3.org/2005/Atom">
//     <id/> <title type="text"/> <updated/> <author><name/></author>
//     <link rel="self"/>       (when AtomFeedSettings::selfUrl is given)
//     <link rel="alternate"/>  (one page on the web: its address)
//     <generator version="VANTOKI_VERSION">vantoki-host</generator>
//     <entry> per headline, pages in order, headlines in order:
//       <id/> <title type="text"/> <link rel="alternate"/> (or, for a page
//       not on the web with no link of its own, <content type="text"/>
//       with the headline) <published/> <updated/>
//       <source> (only with several pages): the page's <id/>, <title/>,
//       <link rel="alternate"/> and <updated/>
//   </feed>
// The feed's <updated> is its newest entry's time; without entries, the
// newest fetch time of its pages, else AtomFeedSettings::now. Times are
// compared as the text utcNow writes, which sorts as time does.
//
// Without a state file a caller gives each entry the fetch time: a reader
// then takes every headline of every run for a new one, since nothing
// remembers when it was first seen.
#ifndef VANTOKI_HOST_FOLLOW_ATOM_FEED_H_
#define VANTOKI_HOST_FOLLOW_ATOM_FEED_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantoki {

using Uuid = std::array<uint8_t, 16>;

// vantoki-host's namespace for its name-based UUIDs:
// 1cab581d-ef06-4f98-ab54-5e29c0ebfb37.
constexpr Uuid kAtomNamespace = {0x1c, 0xab, 0x58, 0x1d, 0xef, 0x06,
                                 0x4f, 0x98, 0xab, 0x54, 0x5e, 0x29,
                                 0xc0, 0xeb, 0xfb, 0x37};

// One headline of a page.
struct AtomEntry {
  std::string title;    // the headline as text: UTF-8, references decoded
                        // (pageText of the plug-in's headline)
  std::string bytes;    // the headline's exact bytes, as the plug-in answered
  std::string link;     // the article: an absolute http(s) URL (resolveUrl
                        // of the header's link); empty: the page's address
  std::string updated;  // first seen (with a state), else the fetch time:
                        // UTC as utcNow writes it
};

// One page and its headlines.
struct AtomPage {
  // The page as the command line named it, a URL with any password
  // already redacted by the caller, or a path: the page's name in ids and
  // the title when the page has none.
  std::string url;
  // The page's address after redirects (redacted likewise), for links;
  // empty: the url, when that is a web address (a page that is not on the
  // web has none).
  std::string address;
  std::string title;    // the page's <title> as text (pageText); may be empty
  std::string fetched;  // when it was fetched: UTC as utcNow writes it
  std::vector<AtomEntry> entries;
};

struct AtomFeedSettings {
  // The title of a feed of several pages; empty: "Headlines of N pages".
  // (A feed of one page takes the page's title, else its url.)
  std::string title;
  // Where the feed itself is served, for <link rel="self">; empty: none.
  std::string selfUrl;
  // The feed's <updated> when neither an entry nor a page has a time.
  std::string now;
};

// Makes the feed of pages into *document. Answers false, with one phrase
// in *why, only when the system's SHA-1 cannot be had for the ids.
bool atomFeed(const std::vector<AtomPage>& pages,
              const AtomFeedSettings& settings, std::string* document,
              std::string* why);

// The name-based UUID (version 5) of name in ns, as "urn:uuid:" and 36
// lower-case characters. Answers false when SHA-1 cannot be had.
bool nameUuid(const Uuid& ns, const std::string& name, std::string* urn);

// text as XML character data, escaped for an element or a quoted
// attribute alike, with what XML does not allow replaced (see above).
std::string xmlText(const std::string& text);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_ATOM_FEED_H_
