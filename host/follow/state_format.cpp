/*
 * Holds the field checks and encodings that the state file's writer and reader share: which
 * addresses, validators and fetches are kept, the 16-hex-digit form of digests and ids, and the
 * "N:rest" form of links. sharedFormCount and linkOfSharedForm are inverses: the writer writes the
 * count, a colon and the rest, and the reader rebuilds the link from the one before it.
 */
#include "host/follow/state_format.h"

#include "host/hex.h"
#include "host/url_text.h"
#include "host/utc_time.h"

namespace vantoki {
namespace {

// The fewest bytes that a link shares with the one before it for "links"
// to write them as a count.
constexpr std::size_t kLeastSharedBytes = 8;

}  // namespace

bool isStateId(const std::string& text) {
  std::uint64_t ignored = 0;
  // An id has a digest's form, so parsing one and dropping the value checks it.
  return digestOfText(text, &ignored);
}

bool isKeptAddress(const std::string& text) {
  return text.empty() || isStorableAddress(text);
}

Validators keptValidators(const std::string& key, const Validators& given) {
  // Validators whose URL is the page key itself are kept even when the key is not a storable
  // address.
  if (given.url != key && !isStorableAddress(given.url)) return Validators();
  Validators kept = validatorsOf(given.url, given.etag, given.lastModified);
  if (kept.etag.empty() && kept.lastModified.empty()) return Validators();
  return kept;
}

bool isPageStatus(long long status) {
  return status >= 0 && status <= static_cast<int>(ExitStatus::kSaveFailed);
}

bool isKeptFetch(const FetchRecord& fetch) {
  std::int64_t seconds = 0;
  return utcSecondsOf(fetch.time, &seconds) &&
         isPageStatus(static_cast<int>(fetch.status)) &&
         fetch.httpStatus >= 0 && fetch.httpStatus <= 999;
}

std::string digestText(std::uint64_t digest) {
  unsigned char bytes[8];
  // Most significant byte first, so a digest of 1 writes "0000000000000001".
  for (int i = 7; i >= 0; --i, digest >>= 8) {
    bytes[i] = static_cast<unsigned char>(digest & 255);
  }
  return lowerHex(bytes, sizeof bytes);
}

bool digestOfText(const std::string& text, std::uint64_t* digest) {
  std::string bytes;
  if (text.size() != kDigestDigits || !bytesOfLowerHex(text, &bytes)) {
    return false;
  }
  *digest = 0;
  for (unsigned char c : bytes) *digest = *digest << 8 | c;
  return true;
}

std::size_t sharedFormCount(const std::string& previous,
                            const std::string& link) {
  std::size_t shared = 0;
  while (shared < previous.size() && shared < link.size() &&
         previous[shared] == link[shared]) {
    ++shared;
  }
  return shared < kLeastSharedBytes ? 0 : shared;
}

bool linkOfSharedForm(const std::string& previous, const std::string& text,
                      std::string* link) {
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    *link = text;
    return true;
  }
  std::size_t shared = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    shared = shared * 10 + static_cast<std::size_t>(text[at] - '0');
    // Checked at each digit, so a long run of digits fails before the count can overflow.
    if (shared > previous.size()) return false;
  }
  if (at == text.size() || text[at] != ':') return false;
  // Made at its own size: the links are kept as they are made.
  link->clear();
  link->reserve(shared + text.size() - at - 1);
  link->append(previous, 0, shared);
  link->append(text, at + 1, std::string::npos);
  return true;
}

}  // namespace vantoki
