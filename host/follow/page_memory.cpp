#include "host/follow/page_memory.h"

#include <algorithm>
#include <unordered_map>

namespace vantoki {

namespace {

// count after *out, 7 bits a byte, the last byte below 128.
void appendCount(std::size_t count, std::string* out) {
  for (; count >= 128; count >>= 7) {
    out->push_back(static_cast<char>((count & 127) | 128));
  }
  out->push_back(static_cast<char>(count));
}

// The count that appendCount wrote at *at, *at moved past it.
std::size_t countAt(const std::string& bytes, std::size_t* at) {
  std::size_t count = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[(*at)++]);
    count |= static_cast<std::size_t>(byte & 127) << shift;
    if (byte < 128) return count;
  }
}

}  // namespace

ArticleLinks::ArticleLinks(std::initializer_list<std::string> links) {
  for (const std::string& link : links) push_back(link);
}

void ArticleLinks::push_back(std::string_view link) {
  std::size_t shared = 0;
  if (!link.empty()) {
    while (shared < last_.size() && shared < link.size() &&
           last_[shared] == link[shared]) {
      ++shared;
    }
  }
  appendCount(shared, &bytes_);
  appendCount(link.size() - shared, &bytes_);
  bytes_.append(link.substr(shared));
  ++count_;
  linkBytes_ += link.size();
  if (!link.empty()) last_.assign(link);
}

void ArticleLinks::clear() {
  bytes_.clear();
  count_ = 0;
  last_.clear();
  linkBytes_ = 0;
}

std::vector<std::string> ArticleLinks::all() const {
  std::vector<std::string> links;
  links.reserve(count_);
  const std::string none;
  const std::string* previous = &none;
  for (std::size_t at = 0; links.size() < count_;) {
    const std::size_t shared = countAt(bytes_, &at);
    const std::size_t rest = countAt(bytes_, &at);
    links.emplace_back();
    std::string& link = links.back();
    link.reserve(shared + rest);
    link.append(*previous, 0, shared);
    link.append(bytes_, at, rest);
    if (!link.empty()) previous = &link;
    at += rest;
  }
  return links;
}

void PageMemory::recordFetch(const FetchRecord& fetch) {
  fetched = true;
  lastFetch = fetch;
}

std::vector<Sighting> PageMemory::see(
    const std::vector<std::string_view>& current, std::int64_t now) {
  std::unordered_map<std::uint64_t, std::int64_t> known;
  known.reserve(headlines.size());
  for (const SeenHeadline& old : headlines) known[old.digest] = old.firstSeen;
  std::vector<Sighting> sightings;
  sightings.reserve(current.size());
  std::vector<SeenHeadline> shownNow;
  std::unordered_map<std::uint64_t, bool> shown;
  for (const std::string_view headline : current) {
    const std::uint64_t digest = headlineDigest(headline);
    const auto old = known.find(digest);
    const Sighting sighting =
        old == known.end() ? Sighting{true, now} : Sighting{false, old->second};
    sightings.push_back(sighting);
    if (shown.emplace(digest, true).second) {
      shownNow.push_back({digest, sighting.firstSeen});
    }
  }
  // Each to the newest end, in the page's order, with its first sighting.
  headlines.erase(std::remove_if(headlines.begin(), headlines.end(),
                                 [&shown](const SeenHeadline& old) {
                                   return shown.count(old.digest) != 0;
                                 }),
                  headlines.end());
  headlines.insert(headlines.end(), shownNow.begin(), shownNow.end());
  if (headlines.size() > kHeadlinesKept) {
    headlines.erase(headlines.begin(), headlines.end() - kHeadlinesKept);
  }
  return sightings;
}

std::vector<std::int64_t> PageMemory::firstSeen(const Answer& answer) const {
  const std::vector<std::string_view> current = headlineViews(answer);
  std::vector<std::int64_t> times(current.size(), -1);
  std::unordered_map<std::uint64_t, std::int64_t> known;
  known.reserve(headlines.size());
  for (const SeenHeadline& old : headlines) known[old.digest] = old.firstSeen;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const auto old = known.find(headlineDigest(current[i]));
    if (old != known.end()) times[i] = old->second;
  }
  return times;
}

std::uint64_t headlineDigest(std::string_view bytes) {
  std::uint64_t digest = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    digest ^= c;
    digest *= 1099511628211ull;
  }
  return digest;
}

}  // namespace vantoki
