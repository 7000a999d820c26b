#include "plugin/headline_request.h"

#include <cstdlib>
#include <cstring>

#include "headline/extract_headline.h"
#include "headline/find_marker.h"
#include "headline/markers.h"
#include "plugin/answer_texts.h"
#include "plugin/globals.h"
#include "plugin/host_block.h"
#include "stream/buffered_filter.h"
#include "text/byte_buffer.h"
#include "text/text_string.h"

namespace vantoki {
namespace {

// The answer's lines, gathered as headlines are collected. Its memory grows
// with the lines it holds, so a large headlineCount costs nothing by itself.
class AnswerLines {
 public:
  AnswerLines() = default;

  AnswerLines(const AnswerLines&) = delete;
  AnswerLines& operator=(const AnswerLines&) = delete;

  // Adds "■", headline and CR LF. Answers false, adding nothing, when the
  // heap cannot hold the line or the answer would outgrow a 32-bit count.
  bool add(const char* headline) {
    const size_t length = std::strlen(headline);
    const size_t line =
        sizeof(headlineBullet) - 1 + length + sizeof(lineEnd) - 1;
    if (line > static_cast<size_t>(INT32_MAX) - size_) return false;
    if (size_ + line > bytes_.capacity() && !reserve(size_ + line)) {
      return false;
    }
    append(headlineBullet, sizeof(headlineBullet) - 1);
    append(headline, length);
    append(lineEnd, sizeof(lineEnd) - 1);
    return true;
  }

  const char* bytes() const { return bytes_.data(); }
  int32_t size() const { return static_cast<int32_t>(size_); }

 private:
  // Room for needed bytes: the capacity doubles from 256.
  bool reserve(size_t needed) {
    size_t capacity = bytes_.capacity() == 0 ? 256 : bytes_.capacity();
    while (capacity < needed) capacity *= 2;
    return bytes_.resize(capacity, size_);
  }

  void append(const char* data, size_t count) {
    std::memcpy(bytes_.data() + size_, data, count);
    size_ += count;
  }

  ByteBuffer bytes_;
  size_t size_ = 0;
};

}  // namespace

HGLOBAL answerHeadlines(HGLOBAL block, int32_t* count) {
  if (count == nullptr) {  // nowhere to say how large an answer would be
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  BufferedFilter page;
  char* path = takeHostText(block, *count);
  const int32_t opened = path != nullptr ? page.open(path, kOpenRead) : 0;
  std::free(path);
  if (opened == 0) return answerText(notFoundMessage, count);

  if (findMarker(&page, newsStartMarker, kNoLimit, kAfterMatch) == -1) {
    page.close();
    return answerText(parseFailedMessage, count);
  }

  AnswerLines lines;
  TextString headline;
  int32_t collected = 0;
  while (collected < headlineCount) {
    // An empty, missing or unreadable header ends the collection.
    if (extractHeadline(&headline, &page) != 1) break;
    if (!lines.add(headline.text())) break;
    ++collected;
  }
  page.close();

  if (collected == 0) return answerText(parseFailedMessage, count);
  HGLOBAL answer = answerBytes(lines.bytes(), lines.size(), count);
  // Without a block for the headlines, the far smaller message may still
  // fit: the host then learns that the page gave no headlines.
  if (answer == nullptr) answer = answerText(parseFailedMessage, count);
  return answer;
}

}  // namespace vantoki
