#include "text/line_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/byte_buffer.h"

namespace vantoki {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// What readField answers when no field buffer could be had.
const char kEmptyText[] = "";

// Adds 1 unless the counter is at its largest value: a stream can pass more
// than 2^31 separators or line ends, and a counter must not overflow.
void countUp(int32_t* counter) {
  if (*counter < INT32_MAX) ++*counter;
}

}  // namespace

LineReader::LineReader() = default;

LineReader::~LineReader() {
  close();
  releaseField();
}

void LineReader::releaseField() {
  std::free(fieldText);
  fieldText = nullptr;
}

const char* LineReader::lastField() const {
  return fieldText != nullptr ? fieldText : kEmptyText;
}

bool LineReader::nextByte(uint8_t* byte) { return read(byte, 1) == 1; }

void LineReader::foldLineEnd() {
  uint8_t next;
  if (nextByte(&next) && next != kLineFeed) seek(-1, kSeekCurrent);
}

void LineReader::passLineEnd() {
  countUp(&lineIndex);
  fieldIndex = 0;
  status = ReadStatus::EndOfLine;
}

const char* LineReader::readField() {
  releaseField();
  ByteBuffer text;
  if (!text.resize(kFieldStep, 0)) {
    status = ReadStatus::EndOfInput;
    return kEmptyText;
  }
  uint32_t stored = 0;
  for (;;) {
    uint8_t byte;
    if (!nextByte(&byte)) {
      status = ReadStatus::EndOfInput;
      break;
    }
    if (byte == separator) {
      countUp(&fieldIndex);
      status = ReadStatus::Separator;
      break;
    }
    if (byte == kCarriageReturn) {
      foldLineEnd();
      passLineEnd();
      break;
    }
    if (byte == kLineFeed) {
      passLineEnd();
      break;
    }
    text.data()[stored++] = static_cast<char>(byte);
    // Growing the moment the buffer fills keeps room for the final NUL.
    if (stored == text.capacity()) {
      const bool grown = stored <= UINT32_MAX - kFieldStep &&
                         text.resize(stored + kFieldStep, stored);
      if (!grown) {
        // A truncated field could pass for a different value: answer
        // nothing, as at the end of the input.
        status = ReadStatus::EndOfInput;
        return kEmptyText;
      }
    }
  }
  text.data()[stored] = '\0';
  fieldText = text.release();
  return fieldText;
}

int32_t LineReader::skipLine() {
  for (;;) {
    uint8_t byte;
    if (!nextByte(&byte)) {
      status = ReadStatus::EndOfInput;
      return 0;
    }
    if (byte == kCarriageReturn) {
      foldLineEnd();
      passLineEnd();
      return 1;
    }
    if (byte == kLineFeed) {
      passLineEnd();
      return 1;
    }
  }
}

}  // namespace vantoki
