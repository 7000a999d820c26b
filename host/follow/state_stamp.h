// What the state file holds of a page as last written (host/follow/
// state_file.h): enough to tell, at the next save, whether the page's
// record changed since, and whether its answer and sightings did, so that
// a save writes in the journal only what changed
// (host/follow/state_format.h).
#ifndef VANTOKI_HOST_FOLLOW_STATE_STAMP_H_
#define VANTOKI_HOST_FOLLOW_STATE_STAMP_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "host/follow/page_memory.h"

namespace vantoki {

// A page's record as the file holds it.
struct PageStamp {
  // The answer written: an answer is never changed once kept, so a record
  // that holds this very one holds the answer written. A weak hold: an
  // answer that the page let go of is not kept alive for this.
  std::weak_ptr<const KeptAnswer> answer;
  bool answered = false;
  std::uint64_t sightings = 0;  // sightingsDigest of the record's
  Validators validators;
  std::optional<std::int64_t> restingUntil;
  bool fetched = false;
  FetchRecord lastFetch;
};

// How a record differs from its stamp.
enum class PageChange {
  kNone,   // the same as written
  kSmall,  // the same answer and sightings; other fields changed
  kWhole,  // its answer or its sightings changed
};

// The record's stamp, as it stands now.
PageStamp stampOf(const PageMemory& memory);

// How memory differs from filed, its stamp when it was written.
PageChange changeOf(const PageStamp& filed, const PageMemory& memory);

// A digest of the sightings, in their order, with their times.
std::uint64_t sightingsDigest(const std::vector<SeenHeadline>& headlines);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FOLLOW_STATE_STAMP_H_
