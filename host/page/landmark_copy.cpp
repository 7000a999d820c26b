#include "host/page/landmark_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

#include "headline/block_search.h"
#include "headline/extract_headline.h"
#include "headline/markers.h"
#include "host/system/charset_conversion.h"
#include "host/utf8.h"
#include "stream/buffered_filter.h"

namespace vantoki {
namespace {

// Every comment of the plug-in's starts so; a header's comment is broken
// by kBreak at kBreakAt, after "<!-- " and its words' first character
// (two bytes, "記", in both header comments).
constexpr char kCommentStart[] = "<!-- ";
constexpr std::size_t kCommentStartLength = sizeof kCommentStart - 1;
constexpr std::size_t kBreakAt = 7;
constexpr char kBreak[] = "-";
constexpr std::size_t kNewsLength = sizeof newsStartMarker - 1;
constexpr std::size_t kHeaderLength = sizeof headerStartMarker - 1;
static_assert(sizeof headerEndMarker - 1 == kHeaderLength,
              "the header comments are as long");

constexpr int64_t kNoBound = INT64_MAX;

// What the walk puts into the copy at a place of the page.
enum class Mark {
  kNewsStart,
  kHeaderStart,
  kHeaderEnd,
  kBreak
};

// Takes the copy as the walk makes it. Each answers false when it cannot
// take more (the walk then stops).
class CopySink {
 public:
  virtual ~CopySink() = default;
  virtual bool bytes(const char* data, std::size_t count) = 0;
  virtual bool mark(Mark mark) = 0;
};

// A mark and the offset in the page before whose byte it goes.
struct Placed {
  int64_t at;
  Mark mark;
};

// The walk over a page's bytes as they come: finds the landmarks in turn
// and the plug-in's own comments, and hands the sink the page's bytes with
// the marks among them. It keeps the bytes that it has not handed on: those
// in which a landmark or a comment may still begin (fewer than the longest
// of them), and the block that came last.
class Walk {
 public:
  Walk(const std::string (&landmarks)[kLandmarkCount], CopySink* sink)
      : landmarks_(landmarks), sink_(sink) {
    for (int i = 0; i < kLandmarkCount; ++i) {
      searches_[i] = std::make_unique<BlockSearch>(
          reinterpret_cast<const uint8_t*>(landmarks_[i].data()),
          static_cast<uint32_t>(landmarks_[i].size()), fastestBlockScan());
    }
  }

  // Takes the page's next count bytes; false when the walk is over: the
  // page holds the news-start comment, or the sink took no more.
  bool feed(const uint8_t* data, std::size_t count) {
    pending_.append(reinterpret_cast<const char*>(data), count);
    return step(false);
  }

  // Hands on the rest, at the page's end; false as feed.
  bool finish() { return step(true); }

  bool ownComments() const { return ownComments_; }
  int32_t headlines() const { return headlines_; }
  // The landmark sought when the page ended (kLandmarkCount when none).
  int sought() const { return sought_; }

 private:
  static constexpr int kDone = kLandmarkCount;

  bool step(bool end) {
    findLandmarks(end);
    if (!findComments(end)) return false;
    const int64_t size = base_ + static_cast<int64_t>(pending_.size());
    if (end) return handOn(size, true);
    return handOn(
        std::min({sought_ == kDone ? kNoBound : from_, commentsFrom_, size}),
        false);
  }

  // Finds the landmarks in turn from from_, placing their marks.
  void findLandmarks(bool end) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pending_.data());
    const int64_t size = static_cast<int64_t>(pending_.size());
    while (sought_ != kDone) {
      const int64_t length = static_cast<int64_t>(landmarks_[sought_].size());
      const int64_t start = from_ - base_;
      const int64_t found =
          start + searches_[sought_]->find(bytes + start,
                                           static_cast<uint32_t>(size - start));
      if (found + length > size) {
        // None begins before here; a later block may finish one after it.
        if (!end) from_ = std::max(from_, base_ + size - length + 1);
        return;
      }
      from_ = base_ + found + length;
      placeLandmark(base_ + found);
    }
  }

  // The mark of the landmark sought, found at `at`; then the next one is
  // sought.
  void placeLandmark(int64_t at) {
    switch (sought_) {
      case 0:
        marks_.push_back({from_, Mark::kNewsStart});
        sought_ = 1;
        break;
      case 1:
        marks_.push_back({from_, Mark::kHeaderStart});
        sought_ = 2;
        break;
      default:
        marks_.push_back({at, Mark::kHeaderEnd});
        ++headlines_;
        sought_ = headlines_ < kMostMarkedHeadlines ? 1 : kDone;
        break;
    }
  }

  // Finds the plug-in's comments from commentsFrom_: a header's is broken,
  // the news start's ends the walk (false).
  bool findComments(bool end) {
    const int64_t size = static_cast<int64_t>(pending_.size());
    for (;;) {
      const std::size_t found = pending_.find(
          kCommentStart, static_cast<std::size_t>(commentsFrom_ - base_));
      if (found == std::string::npos) {
        commentsFrom_ = std::max(
            commentsFrom_,
            base_ + size - static_cast<int64_t>(kCommentStartLength) + 1);
        return true;
      }
      const int64_t at = static_cast<int64_t>(found);
      if (!end && at + static_cast<int64_t>(kHeaderLength) > size) {
        commentsFrom_ = base_ + at;  // decided when more has come
        return true;
      }
      if (pending_.compare(found, kNewsLength, newsStartMarker) == 0) {
        ownComments_ = true;
        return false;
      }
      if (pending_.compare(found, kHeaderLength, headerStartMarker) == 0 ||
          pending_.compare(found, kHeaderLength, headerEndMarker) == 0) {
        breaks_.push_back(base_ + at);
      }
      commentsFrom_ = base_ + at + 1;
    }
  }

  // Hands on the bytes before upTo with the marks among them, and, with
  // all, the marks at upTo too. A landmark's marks go before a break at
  // the same place. A break waits (and the bytes from it) until every mark
  // that could fall inside its comment is known.
  bool handOn(int64_t upTo, bool all) {
    int64_t at = base_;
    for (;;) {
      int64_t next = kNoBound;
      if (!marks_.empty()) next = marks_.front().at;
      if (!breaks_.empty()) next = std::min(next, breakAt(breaks_.front()));
      if (next == kNoBound || next > upTo || (next == upTo && !all)) break;
      if (!handBytes(at, next)) return false;
      at = next;
      while (!marks_.empty() && marks_.front().at == next) {
        if (!sink_->mark(marks_.front().mark)) return false;
        marks_.pop_front();
        lastMark_ = next;
      }
      if (!breaks_.empty() && breakAt(breaks_.front()) == next) {
        const int64_t comment = breaks_.front();
        if (!all && !marksKnownIn(comment)) {
          upTo = next;
          break;
        }
        if (!splitByAMark(comment) && !sink_->mark(Mark::kBreak)) return false;
        breaks_.pop_front();
      }
    }
    if (!handBytes(at, upTo)) return false;
    pending_.erase(0, static_cast<std::size_t>(upTo - base_));
    base_ = upTo;
    return true;
  }

  static int64_t breakAt(int64_t comment) {
    return comment + static_cast<int64_t>(kBreakAt);
  }

  // Whether every mark before the end of the comment at `comment` is
  // known: none can come before where the landmark sought may begin.
  bool marksKnownIn(int64_t comment) const {
    return sought_ == kDone ||
           from_ >= comment + static_cast<int64_t>(kHeaderLength);
  }

  // Whether a mark stands inside the comment at `comment`, which it then
  // breaks itself: a break there could fall into a stretch, outside the
  // tag that the cleaner drops.
  bool splitByAMark(int64_t comment) const {
    const int64_t end = comment + static_cast<int64_t>(kHeaderLength);
    return lastMark_ > comment || (!marks_.empty() && marks_.front().at < end);
  }

  bool handBytes(int64_t from, int64_t to) {
    if (to <= from) return true;
    return sink_->bytes(pending_.data() + (from - base_),
                        static_cast<std::size_t>(to - from));
  }

  const std::string (&landmarks_)[kLandmarkCount];
  std::unique_ptr<BlockSearch> searches_[kLandmarkCount];
  CopySink* sink_;
  std::string pending_;  // the page's bytes from base_ not yet handed on
  int64_t base_ = 0;
  int sought_ = 0;
  int64_t from_ = 0;          // where the landmark sought may begin
  int64_t commentsFrom_ = 0;  // where a comment may begin
  int32_t headlines_ = 0;
  std::deque<Placed> marks_;    // in order
  std::deque<int64_t> breaks_;  // the comments to break, in order
  int64_t lastMark_ = -1;       // where the last mark handed on went
  bool ownComments_ = false;
};

// The landmarks in Shift_JIS; false when one cannot be.
bool shiftJisLandmarks(const Landmarks& landmarks,
                       std::string (*sjis)[kLandmarkCount]) {
  for (int i = 0; i < kLandmarkCount; ++i) {
    if (!landmarkRefusal(landmarks.text[i]).empty() ||
        !shiftJisOfUtf8(landmarks.text[i], &(*sjis)[i]) || (*sjis)[i].empty()) {
      return false;
    }
  }
  return true;
}

// The note for a landmark not found.
std::string missingNote(const Landmarks& landmarks, Landmark missing) {
  const char* where = missing == Landmark::kNewsStart ? ""
                      : missing == Landmark::kHeadlineStart
                          ? " after the news start"
                          : " after the first headline start";
  return std::string("the ") + landmarkName(missing) + " landmark \"" +
         landmarks.of(missing) + "\" is not in the page" + where;
}

// Walks the page at path into sink, and says what came of it (never
// kNotWritten: the caller knows its sink).
LandmarkResult walkPage(const std::string& path, const Landmarks& landmarks,
                        CopySink* sink) {
  LandmarkResult result;
  std::string sjis[kLandmarkCount];
  if (!shiftJisLandmarks(landmarks, &sjis)) {
    result.outcome = LandmarkOutcome::kBadText;
    result.why = "a landmark cannot be written in Shift_JIS";
    return result;
  }
  BufferedFilter page;
  if (page.open(path.c_str(), kOpenRead) == 0) {
    result.why = "the page file could not be opened";
    return result;
  }
  Walk walk(sjis, sink);
  bool going = true;
  for (;;) {
    const uint8_t* bytes = nullptr;
    const uint32_t count = page.peek(&bytes);
    if (count == 0) break;
    going = walk.feed(bytes, count);
    if (!going) break;
    page.consume(count);
  }
  page.close();
  if (going) going = walk.finish();
  result.headlines = walk.headlines();
  if (walk.ownComments()) {
    result.outcome = LandmarkOutcome::kOwnComments;
  } else if (!going) {
    result.outcome = LandmarkOutcome::kNotWritten;
  } else if (walk.headlines() == 0) {
    result.outcome = LandmarkOutcome::kMissing;
    result.missing = static_cast<Landmark>(walk.sought());
    result.why = missingNote(landmarks, result.missing);
  } else {
    result.outcome = LandmarkOutcome::kMarked;
  }
  return result;
}

// The copy, written to a file.
class FileSink : public CopySink {
 public:
  explicit FileSink(std::FILE* out) : out_(out) {}

  bool bytes(const char* data, std::size_t count) override {
    errno = 0;
    if (std::fwrite(data, 1, count, out_) == count) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }

  bool mark(Mark mark) override {
    const char* text = mark == Mark::kNewsStart     ? newsStartMarker
                       : mark == Mark::kHeaderStart ? headerStartMarker
                       : mark == Mark::kHeaderEnd   ? headerEndMarker
                                                    : kBreak;
    return bytes(text, std::strlen(text));
  }

  int error() const { return error_; }

 private:
  std::FILE* out_;
  int error_ = 0;
};

// The stretches between the header marks, kept as a preview wants them.
class StretchSink : public CopySink {
 public:
  StretchSink(LandmarkPreview* preview, std::size_t most, std::size_t bytes)
      : preview_(preview), most_(most), bytes_(bytes) {}

  bool bytes(const char* data, std::size_t count) override {
    // One byte beyond the bound tells that the stretch was longer.
    if (!inside_) return true;
    const std::size_t room = bytes_ + 1 - std::min(bytes_ + 1, open_.size());
    open_.append(data, std::min(room, count));
    return true;
  }

  bool mark(Mark mark) override {
    if (mark == Mark::kHeaderStart) {
      inside_ = true;
      open_.clear();
    } else if (mark == Mark::kHeaderEnd && inside_) {
      inside_ = false;
      if (preview_->stretches.size() < most_) {
        keep();
      } else {
        preview_->more = true;
      }
    }
    return true;
  }

 private:
  // Keeps the open stretch, cut to bytes_ at a character's start.
  void keep() {
    const bool cut = open_.size() > bytes_;
    std::size_t at = 0;
    while (at < open_.size()) {
      const std::size_t step =
          isLeadByte(static_cast<uint8_t>(open_[at])) ? 2 : 1;
      if (at + step > bytes_) break;
      at += step;
    }
    open_.resize(std::min(at, open_.size()));
    preview_->stretches.push_back(open_);
    preview_->cut.push_back(cut);
  }

  LandmarkPreview* preview_;
  std::size_t most_;
  std::size_t bytes_;
  bool inside_ = false;
  std::string open_;
};

}  // namespace

const char* landmarkName(Landmark kind) {
  switch (kind) {
    case Landmark::kNewsStart: return "news-start";
    case Landmark::kHeadlineStart: return "headline-start";
    case Landmark::kHeadlineEnd: return "headline-end";
  }
  return "news-start";
}

std::string landmarkRefusal(const std::string& text) {
  if (text.empty()) return "a landmark cannot be empty";
  if (text.size() > kMostLandmarkBytes) {
    return "a landmark is at most " + std::to_string(kMostLandmarkBytes) +
           " bytes";
  }
  if (text.find('\0') != std::string::npos) return "a landmark holds no NUL";
  if (!isValidUtf8(text)) return "a landmark is UTF-8 text";
  return std::string();
}

LandmarkResult writeLandmarkCopy(const std::string& path,
                                 const Landmarks& landmarks, std::FILE* out) {
  FileSink sink(out);
  LandmarkResult result = walkPage(path, landmarks, &sink);
  if (result.outcome == LandmarkOutcome::kNotWritten) {
    result.why = std::string("cannot write the copy: ") +
                 std::strerror(sink.error() != 0 ? sink.error() : EIO);
  }
  return result;
}

LandmarkPreview previewLandmarks(const std::string& path,
                                 const Landmarks& landmarks, std::size_t most,
                                 std::size_t bytes) {
  LandmarkPreview preview;
  StretchSink sink(&preview, most, bytes);
  preview.result = walkPage(path, landmarks, &sink);
  if (preview.result.outcome == LandmarkOutcome::kOwnComments) {
    preview.stretches.clear();
    preview.cut.clear();
    preview.more = false;
  }
  return preview;
}

}  // namespace vantoki
