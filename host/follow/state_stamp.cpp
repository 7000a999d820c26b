/*
 * Makes a stamp of a page's record as it is written, and later compares the live record with that
 * stamp. From this a save can tell whether the page needs no line, a small line, or a whole line
 * in the journal. Answers are compared by identity through a weak pointer, sightings through a
 * digest of their order and times, and the other fields one by one.
 */
#include "host/follow/state_stamp.h"

namespace vantoki {
namespace {

bool sameValidators(const Validators& a, const Validators& b) {
  return a.url == b.url && a.etag == b.etag && a.lastModified == b.lastModified;
}

// The fetched flags must match; when neither record was fetched, their lastFetch values are not
// compared.
bool sameFetch(const PageStamp& filed, const PageMemory& memory) {
  if (filed.fetched != memory.fetched) return false;
  if (!memory.fetched) return true;
  const FetchRecord& a = filed.lastFetch;
  const FetchRecord& b = memory.lastFetch;
  return a.time == b.time && a.status == b.status &&
         a.httpStatus == b.httpStatus;
}

// A 64-bit mix of one word into digest (the finaliser of a well-known
// avalanche hash, over the running value).
std::uint64_t mix(std::uint64_t digest, std::uint64_t word) {
  std::uint64_t x =
      digest ^ (word + 0x9e3779b97f4a7c15ull + (digest << 6) + (digest >> 2));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 33);
}

}  // namespace

std::uint64_t sightingsDigest(const std::vector<SeenHeadline>& headlines) {
  // Seeded with the count, and each step mixes into the running value, so the same sightings in
  // another order, or with another time, give another digest.
  std::uint64_t digest = headlines.size();
  for (const SeenHeadline& seen : headlines) {
    digest = mix(digest, seen.digest);
    digest = mix(digest, static_cast<std::uint64_t>(seen.firstSeen));
  }
  return digest;
}

PageStamp stampOf(const PageMemory& memory) {
  PageStamp stamp;
  stamp.answer = memory.answer;
  stamp.answered = memory.answer != nullptr;
  stamp.sightings = sightingsDigest(memory.headlines);
  stamp.validators = memory.validators;
  stamp.restingUntil = memory.restingUntil;
  stamp.fetched = memory.fetched;
  stamp.lastFetch = memory.lastFetch;
  return stamp;
}

PageChange changeOf(const PageStamp& filed, const PageMemory& memory) {
  // An expired weak pointer means the written answer was let go, so whatever the page holds now
  // cannot be the same answer.
  const bool sameAnswer =
      filed.answered
          ? !filed.answer.expired() && filed.answer.lock() == memory.answer
          : memory.answer == nullptr;
  // Checked first, so a page whose answer and validators both changed is kWhole.
  if (!sameAnswer || sightingsDigest(memory.headlines) != filed.sightings) {
    return PageChange::kWhole;
  }
  // kNone only when every compared field matches, including the fetch.
  if (sameValidators(filed.validators, memory.validators) &&
      filed.restingUntil == memory.restingUntil && sameFetch(filed, memory)) {
    return PageChange::kNone;
  }
  return PageChange::kSmall;
}

}  // namespace vantoki
