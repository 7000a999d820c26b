// Landmarks: the page's own markup standing where the plug-in's three
// comments would stand, for a page that has none. The host hands the
// plug-in a copy of the page with the comments put at the landmarks, so
// that the plug-in reads the headlines, cleans them and cuts them as it
// reads any page: the host never cleans a headline itself.
//
// Where the comments go, in the page's bytes (Shift_JIS, as the plug-in
// reads them): the news-start comment just after the first news-start
// text; then, from there on, the header-start comment just after each
// headline-start text, and the header-end comment just before the first
// headline-end text after it; the next headline-start text is looked for
// after that headline-end text. So each headline is what stands between a
// headline-start text and the next headline-end text, neither of them
// included, and its link is the first link in that stretch.
//
// A page that holds the plug-in's news-start comment is read by its own
// comments: no copy is made, and its landmarks are not used. Its author put
// the comments there for the plug-in, and they stay right when the page's
// markup changes; a copy with both would hand the plug-in two sets of
// marks. Any other of the plug-in's comments that such a page holds (a
// header's start or end) is broken in the copy by one "-" after its words'
// first character, so that only the landmarks' comments mark headlines;
// in a stretch it is a tag still, which the cleaner drops as it dropped
// the comment. One that a landmark's comment splits is broken by it, and
// gets no "-": that could fall into a stretch, outside the tag.
//
// The copy is written as the page is read, a block at a time: it holds
// no more of the page in memory than a block and a landmark, and it is at
// most the page's size, 54 bytes for each of the first kMostMarkedHeadlines
// headlines, 27 for a headline start without an end after them, 25 for
// the news start and a byte for each of the plug-in's comments that the
// page held.
#ifndef VANTOKI_HOST_PAGE_LANDMARK_COPY_H_
#define VANTOKI_HOST_PAGE_LANDMARK_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantoki {

// A landmark longer than this (in UTF-8) is refused where it is given.
constexpr std::size_t kMostLandmarkBytes = 1024;
// The copy marks at most this many headlines: more than any plug-in
// setting would ask for of a news page, and a bound on the copy's size.
constexpr int32_t kMostMarkedHeadlines = 10000;

// Which of the three landmarks.
enum class Landmark {
  kNewsStart,
  kHeadlineStart,
  kHeadlineEnd
};
constexpr int kLandmarkCount = 3;

// The three landmarks of a page, in UTF-8 as the user wrote them: all
// three, or none.
struct Landmarks {
  std::string text[kLandmarkCount];

  bool given() const { return !text[0].empty(); }
  const std::string& of(Landmark kind) const {
    return text[static_cast<int>(kind)];
  }
  bool operator==(const Landmarks& other) const {
    return text[0] == other.text[0] && text[1] == other.text[1] &&
           text[2] == other.text[2];
  }
};

// A landmark's name as options, the pages file and notes write it:
// "news-start", "headline-start", "headline-end".
const char* landmarkName(Landmark kind);

// Why text cannot be a landmark (empty, longer than kMostLandmarkBytes, a
// NUL, not UTF-8), or empty when it can.
std::string landmarkRefusal(const std::string& text);

// What a walk over a page with landmarks came to.
enum class LandmarkOutcome {
  kMarked,       // every landmark was found (the copy is written)
  kOwnComments,  // the page holds the news-start comment: no copy
  kMissing,      // a landmark was not found (see LandmarkResult::missing)
  kNotRead,      // the page could not be opened or read
  kNotWritten,   // the copy could not be written
  kBadText,      // a landmark could not be made Shift_JIS
};

struct LandmarkResult {
  LandmarkOutcome outcome = LandmarkOutcome::kNotRead;
  // With kMissing: the landmark not found: the news start when the page
  // does not hold it; the headline start when none follows the news
  // start; the headline end when none follows the first headline start.
  // (A later headline start without an end only ends the headlines.)
  Landmark missing = Landmark::kNewsStart;
  int32_t headlines = 0;  // the headlines marked
  // With kNotRead, kNotWritten and kBadText: a phrase; with kMissing, the
  // note that quotes the landmark not found (its text as the user wrote it:
  // escaped where it is shown).
  std::string why;
};

// Reads the page file at path (Shift_JIS, the file the plug-in would
// read) and writes to out the copy described above. With any outcome but
// kMarked what out holds is no page to hand on. out is left open.
LandmarkResult writeLandmarkCopy(const std::string& path,
                                 const Landmarks& landmarks, std::FILE* out);

// What the landmarks catch of a page, for a user who tunes them.
struct LandmarkPreview {
  LandmarkResult result;  // kMarked when they all were found; never
                          // kNotWritten
  // The first stretches between a headline start and its end, at most
  // `most` of them: the page's bytes (Shift_JIS), each cut to at most
  // `bytes` bytes at a character's start.
  std::vector<std::string> stretches;
  std::vector<bool> cut;  // for each stretch: whether it was longer
  bool more = false;      // the page has more stretches than these
};

// Walks the page at path as writeLandmarkCopy does, and keeps the first
// stretches it would mark. With kOwnComments the stretches are empty.
LandmarkPreview previewLandmarks(const std::string& path,
                                 const Landmarks& landmarks, std::size_t most,
                                 std::size_t bytes);

}  // namespace vantoki

#endif  // VANTOKI_HOST_PAGE_LANDMARK_COPY_H_
