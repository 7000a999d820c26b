#include "host/follow/page_memory.h"

#include <algorithm>
#include <unordered_map>

namespace vantoki {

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
