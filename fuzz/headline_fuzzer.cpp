// Fuzzes findMarker and extractHeadline over a BufferedFilter on a real
// file, every way the search runs (byte by byte, and over the buffered
// bytes in place with each block scan), against a model of each written
// here over plain strings (the leftmost-match search with its limit, and
// the cleaner's rules). Answers, texts and where the reader stands
// afterwards must all agree. The marker search is fuzzed with short
// patterns of few letters, which give many partial matches, and with the
// markers among near misses (a marker with one byte changed, whose rare
// bytes often agree; a marker's first bytes) at every offset from the
// vector scan's 16-byte lanes and from the filter's 1024-byte blocks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "stream/buffered_filter.h"
#include "testing/page_text.h"
#include "testing/search_ways.h"
#include "testing/stream_reading.h"
#include "text/text_string.h"

namespace {

using vantoki::testing::kEnd;
using vantoki::testing::kNews;
using vantoki::testing::kSearchWays;
using vantoki::testing::kStart;
using vantoki::testing::SearchWay;

void check(bool condition, const char* what) {
  vantoki::fuzz::check(condition, "headline fuzzer", what);
}

struct Found {
  int32_t answer;
  size_t position;  // where the reader stands afterwards
};

// The search: attempts begin at each byte from start on; a failed attempt
// resumes one byte after its first byte. consumed counts the bytes from
// start to the furthest byte read; limit bounds it.
Found modelFind(const std::string& data, size_t start,
                const std::string& pattern, int32_t limit, bool stayAfter) {
  const int64_t bound = limit <= 0 ? INT32_MAX : limit;
  const size_t length = pattern.size();
  for (size_t a = 0;; ++a) {
    if (start + a >= data.size()) return {-1, data.size()};
    if (data[start + a] == pattern[0]) {
      if (length == 1) {
        return {static_cast<int32_t>(a + 1), stayAfter ? start + a + 1 : start};
      }
      size_t k = 1;
      for (;;) {
        if (start + a + k >= data.size()) return {-1, data.size()};
        const int64_t consumed = static_cast<int64_t>(a + k + 1);
        if (consumed >= bound) {
          return {-1, stayAfter ? start + a + k + 1 : start};
        }
        if (data[start + a + k] != pattern[k]) break;
        if (++k == length) {
          return {static_cast<int32_t>(a + length),
                  stayAfter ? start + a + length : start};
        }
      }
    }
    if (static_cast<int64_t>(a + 1) >= bound) return {-1, start + a + 1};
  }
}

struct Headline {
  int32_t answer;
  bool touched;      // whether the target was assigned
  std::string text;  // what the target holds then
  size_t position;
};

bool isLead(uint8_t b) {
  return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isBlank(uint8_t b) {
  return b == '\t' || b == '\n' || b == '\r' || b == ' ';
}

std::string cText(const std::string& bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

Headline modelExtract(const std::string& data, size_t start) {
  const Found opening = modelFind(data, start, kStart, 0, true);
  if (opening.answer == -1) return {-1, false, "", opening.position};
  const size_t regionStart = opening.position;
  const Found closing = modelFind(data, regionStart, kEnd, 0, false);
  if (closing.answer == -1) return {-1, false, "", closing.position};
  const int64_t region = closing.answer;

  std::string stored;
  bool trailDue = false;
  // Stores one byte; true when that makes 80.
  auto store = [&](char b) {
    if (trailDue) {
      trailDue = false;
    } else if (isLead(static_cast<uint8_t>(b))) {
      trailDue = true;
    }
    stored += b;
    return stored.size() == 80;
  };
  size_t at = regionStart;
  int64_t used = 0;  // region bytes consumed, a tag's "<" counted last
  for (;;) {
    if (at >= data.size()) return {-1, true, cText(stored), at};
    const char b = data[at++];
    bool separates = isBlank(static_cast<uint8_t>(b));
    if (b == '<') {
      bool closed = false;
      while (at < data.size()) {
        const char c = data[at++];
        if (++used >= region) break;
        if (c == '>') {
          closed = true;
          break;
        }
      }
      if (!closed) return {-1, true, cText(stored), at};
      separates = true;
    }
    bool full = false;
    if (!separates) {
      full = store(b);
    } else if (!stored.empty() && stored.back() != ' ') {
      full = store(' ');
    }
    if (full) {
      if (trailDue) stored.pop_back();
      return {1, true, cText(stored) + vantoki::cutMark, at};
    }
    if (++used >= region) {
      return {stored.empty() ? 0 : 1, true, cText(stored), at};
    }
  }
}

// A near miss of marker: its first bytes, or the whole marker with one
// byte changed (most of them keep the rare bytes that the vector scan
// tests).
std::string nearMiss(FuzzedDataProvider& in, const std::string& marker) {
  if (in.ConsumeBool()) {
    return marker.substr(
        0, in.ConsumeIntegralInRange<size_t>(1, marker.size() - 1));
  }
  std::string changed = marker;
  const size_t at = in.ConsumeIntegralInRange<size_t>(0, marker.size() - 1);
  changed[at] = static_cast<char>(changed[at] ^
                                  in.ConsumeIntegralInRange<uint8_t>(1, 255));
  return changed;
}

// A page of tokens that the cleaner cares about, of at most about 6 KB:
// enough for several headers and for the reader's 1024-byte blocks to end
// anywhere in them, small enough to keep every execution fast. Near misses
// (the start of a marker, then something else) and padding up to a few
// bytes before a block's end put partial and whole markers across the
// edges of the blocks.
std::string makePage(FuzzedDataProvider& in) {
  std::string page;
  while (page.size() < 6000 && in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 13)) {
      case 0: page += kStart; break;
      case 1: page += kEnd; break;
      case 2: page += '<'; break;
      case 3: page += '>'; break;
      case 4: page += in.PickValueInArray({'\t', '\n', '\r', ' '}); break;
      case 5:  // a two-byte character, or a stray lead byte
        page += static_cast<char>(in.PickValueInArray<uint8_t>(
            {0x80, 0x81, 0x82, 0x83, 0x8C, 0x9F, 0xE0, 0xFC}));
        page += static_cast<char>(in.ConsumeIntegral<uint8_t>());
        break;
      case 6:
        page += std::string(in.ConsumeIntegralInRange(1, 100), 'a');
        break;
      case 7: page += '\0'; break;
      case 8: page += static_cast<char>(in.ConsumeIntegral<uint8_t>()); break;
      case 9:
        page += std::string(in.ConsumeIntegralInRange(1, 1000), 'x');
        break;
      case 10:  // a near miss: a marker's first bytes, or a byte changed
        page += nearMiss(in, in.ConsumeBool() ? kStart : kEnd);
        break;
      case 11: {  // padding up to a few bytes before the next block's end
        const size_t room = 1024 - page.size() % 1024;
        const size_t before = in.ConsumeIntegralInRange<size_t>(0, 30);
        if (room > before) page += std::string(room - before, 'p');
        break;
      }
      default: page += "<b>"; break;
    }
  }
  return page;
}

// A filter on the file at path, moved ahead by skip bytes.
bool openAt(vantoki::BufferedFilter* filter, const std::string& path,
            size_t skip) {
  if (filter->open(path.c_str(), vantoki::kOpenRead) != 1) return false;
  std::string ahead(skip, '\0');
  return skip == 0 || filter->read(&ahead[0], static_cast<uint32_t>(skip)) ==
                          static_cast<int32_t>(skip);
}

// Short patterns of few letters, which give many partial matches, in data
// made of a repeated unit, which crosses block edges.
void letters(FuzzedDataProvider& in, std::string* pattern, std::string* data) {
  const int length = in.ConsumeIntegralInRange(1, 6);
  for (int i = 0; i < length; ++i)
    *pattern += static_cast<char>(in.ConsumeIntegralInRange('a', 'c'));
  std::string unit;
  const int unitLength = in.ConsumeIntegralInRange(1, 40);
  for (int i = 0; i < unitLength; ++i)
    unit += static_cast<char>(in.ConsumeIntegralInRange('a', 'd'));
  const int repeats = in.ConsumeIntegralInRange(0, 120);
  for (int i = 0; i < repeats; ++i) *data += unit;
}

// A marker (or a piece of one of at least two bytes) among its near
// misses, with padding that puts the next piece at any offset from a
// 16-byte lane or a few bytes before a 1024-byte block's end.
void markers(FuzzedDataProvider& in, std::string* pattern, std::string* data) {
  const std::string& marker = *in.PickValueInArray({&kNews, &kStart, &kEnd});
  *pattern = marker;
  if (in.ConsumeBool()) {
    const size_t from = in.ConsumeIntegralInRange<size_t>(0, marker.size() - 2);
    *pattern = marker.substr(
        from, in.ConsumeIntegralInRange<size_t>(2, marker.size() - from));
  }
  while (data->size() < 5000 && in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: *data += marker; break;
      case 1: *data += nearMiss(in, marker); break;
      case 2:  // to an offset from the next 16-byte lane
        *data += std::string(
            (16 - data->size() % 16 + in.ConsumeIntegralInRange(0, 15)) % 16,
            'l');
        break;
      case 3: {  // to a few bytes before the next block's end
        const size_t room = 1024 - data->size() % 1024;
        const size_t before = in.ConsumeIntegralInRange<size_t>(0, 40);
        if (room > before) *data += std::string(room - before, 'p');
        break;
      }
      case 4: *data += static_cast<char>(in.ConsumeIntegral<uint8_t>()); break;
      default:
        *data += std::string(in.ConsumeIntegralInRange(1, 200), '<');
        break;
    }
  }
}

void fuzzMarker(FuzzedDataProvider& in, const std::string& path) {
  std::string pattern;
  std::string data;
  if (in.ConsumeBool()) {
    letters(in, &pattern, &data);
  } else {
    markers(in, &pattern, &data);
  }
  data += in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 64));
  const size_t start = in.ConsumeIntegralInRange<size_t>(0, data.size());
  const int32_t limit = in.ConsumeBool()
                            ? in.PickValueInArray<int32_t>({0, -1, INT32_MIN})
                            : in.ConsumeIntegralInRange<int32_t>(
                                  1, static_cast<int32_t>(data.size()) + 8);
  const int32_t stayAfter =
      in.ConsumeBool() ? vantoki::kAfterMatch : vantoki::kBackToStart;

  if (!vantoki::fuzz::writeFile(path, data.data(), data.size())) return;
  const Found expected = modelFind(data, start, pattern, limit, stayAfter);
  for (SearchWay way : kSearchWays) {
    vantoki::BufferedFilter filter;
    check(openAt(&filter, path, start), "cannot open the page");
    const int32_t answer = vantoki::testing::findMarkerBy(
        way, &filter, pattern.c_str(), limit, stayAfter);
    check(answer == expected.answer, "findMarker answers differ");
    check(vantoki::testing::readRestAtOnce(filter, data.size()) ==
              data.substr(expected.position),
          "findMarker leaves the reader elsewhere");
  }
}

void fuzzHeadlines(FuzzedDataProvider& in, const std::string& path) {
  const std::string page = makePage(in);
  if (!vantoki::fuzz::writeFile(path, page.data(), page.size())) return;
  const size_t first =
      in.ConsumeIntegralInRange<size_t>(0, page.size() < 64 ? page.size() : 64);
  for (SearchWay way : kSearchWays) {
    // Each call from a fresh reader at the model's position, so that where
    // each call leaves the reader is checked, not only the last.
    size_t position = first;
    for (int call = 0; call < 8; ++call) {
      vantoki::BufferedFilter reader;
      check(openAt(&reader, path, position), "cannot open the page");
      vantoki::TextString target("<untouched>");
      const int32_t answer =
          vantoki::testing::extractHeadlineBy(way, &target, &reader);
      const Headline expected = modelExtract(page, position);
      check(answer == expected.answer, "extractHeadline answers differ");
      check(target.text() ==
                (expected.touched ? expected.text : std::string("<untouched>")),
            "extractHeadline texts differ");
      check(vantoki::testing::readRestAtOnce(reader, page.size()) ==
                page.substr(expected.position),
            "extractHeadline leaves the reader elsewhere");
      if (answer == -1) break;
      position = expected.position;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const std::string path = vantoki::fuzz::scratchName("headline.html");
  if (in.ConsumeBool()) {
    fuzzMarker(in, path);
  } else {
    fuzzHeadlines(in, path);
  }
  return 0;
}
