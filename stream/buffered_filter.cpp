#include "stream/buffered_filter.h"

#include <cstdlib>
#include <cstring>

namespace vantoki {

BufferedFilter::BufferedFilter()
    : buffer(static_cast<uint8_t*>(std::malloc(kCapacity))) {}

BufferedFilter::~BufferedFilter() { std::free(buffer); }

int32_t BufferedFilter::open(const char* path, int32_t openMode) {
  if (!usable()) return 0;
  validCount = 0;
  cursor = 0;
  innerShown = false;
  mode = openMode;
  return innerStream->open(path, openMode);
}

int32_t BufferedFilter::attach(Stream* stream, const char* path,
                               int32_t openMode) {
  if (stream != nullptr) replaceStream(stream);
  return BufferedFilter::open(path, openMode);
}

void BufferedFilter::setStream(Stream* stream) {
  replaceStream(stream);
  validCount = 0;
  cursor = 0;
  innerShown = false;
}

bool BufferedFilter::writesOnClose() const {
  return mode == kOpenWrite || mode == kOpenWriteNoAppend;
}

int32_t BufferedFilter::close() {
  if (!usable()) return 0;
  bool flushed = writesOnClose() ? flush(nullptr) : true;
  int32_t closed = innerStream->close();
  if (closed == 0 && !flushed) return -1;
  return closed;
}

void BufferedFilter::refill() {
  int32_t n = innerStream->read(buffer, capacity);
  validCount = n > 0 ? static_cast<uint32_t>(n) : 0;
  cursor = 0;
  innerShown = false;
}

bool BufferedFilter::flush(int32_t* written) {
  int32_t n = 0;
  bool complete = true;
  if (cursor > 0) {
    n = innerStream->write(buffer, cursor);
    if (n < 0) n = 0;
    complete = static_cast<uint32_t>(n) == cursor;
  }
  cursor = 0;
  if (written != nullptr) *written = n;
  return complete;
}

int32_t BufferedFilter::read(void* out, uint32_t count) {
  // The hot path, one byte that the buffer holds: callers that scan a page
  // byte by byte spend nearly all their time here, so it stays a handful of
  // instructions, and everything else is left to readMore. (validCount is 0
  // unless a refill read bytes, so the filter is usable here.)
  if (count == 1 && cursor < validCount) {
    uint8_t* target = static_cast<uint8_t*>(out);
    *target = buffer[cursor++];
    onRead(target, 1);
    return 1;
  }
  return readMore(out, count);
}

int32_t BufferedFilter::readMore(void* out, uint32_t count) {
  if (!usable()) return 0;
  if (count > INT32_MAX) count = INT32_MAX;  // the answer must fit
  uint8_t* target = static_cast<uint8_t*>(out);
  uint32_t total = 0;
  uint32_t remaining = count;
  while (remaining > 0) {
    if (cursor >= validCount) {
      refill();
      if (validCount == 0) break;  // the input has ended
    }
    uint32_t available = validCount - cursor;
    uint32_t n = remaining < available ? remaining : available;
    std::memcpy(target + total, buffer + cursor, n);
    cursor += n;
    total += n;
    remaining -= n;
  }
  onRead(target, static_cast<int32_t>(total));
  return static_cast<int32_t>(total);
}

uint32_t BufferedFilter::peek(const uint8_t** bytes) {
  innerShown = false;
  if (cursor >= validCount) {
    if (!usable()) return 0;
    // Nothing buffered: the inner stream stands where the reader does.
    // The buffer lets its old bytes go, so that a step back moves the
    // inner stream, which the reader may have moved on since.
    validCount = 0;
    cursor = 0;
    const uint32_t held = innerStream->peek(bytes);
    if (held > 0) {
      innerShown = true;
      return held;
    }
    refill();
  }
  *bytes = buffer + cursor;
  return validCount - cursor;
}

void BufferedFilter::consume(uint32_t count) {
  if (innerShown) {
    innerStream->seek(static_cast<int32_t>(count), kSeekCurrent);
  } else {
    cursor += count;
  }
}

uint8_t BufferedFilter::readByte() {
  if (!usable()) return 0;
  if (cursor >= validCount) {
    refill();
    if (validCount == 0) return 0;
  }
  onRead(buffer + cursor, 1);
  return buffer[cursor++];
}

int32_t BufferedFilter::write(const void* data, uint32_t count) {
  if (!usable() || mode == kOpenReadOnlyRwb) return 0;
  if (count > INT32_MAX) count = INT32_MAX;  // the answer must fit
  const uint8_t* source = static_cast<const uint8_t*>(data);
  uint32_t total = 0;
  uint32_t remaining = count;
  // This call's bytes that sit at the end of the buffer, not yet written.
  uint32_t waiting = 0;
  while (remaining > 0) {
    if (cursor >= capacity) {
      int32_t written = 0;
      if (!flush(&written)) {
        // Of the buffer's bytes, the first `written` reached the inner
        // stream; this call's own are the last `waiting` of them.
        uint32_t before = capacity - waiting;
        uint32_t ours = static_cast<uint32_t>(written) > before
                            ? static_cast<uint32_t>(written) - before
                            : 0;
        total = total - waiting + ours;
        break;
      }
      waiting = 0;
    }
    uint32_t room = capacity - cursor;
    uint32_t n = remaining < room ? remaining : room;
    std::memcpy(buffer + cursor, source + total, n);
    cursor += n;
    total += n;
    waiting += n;
    remaining -= n;
  }
  onWrite(source, static_cast<int32_t>(total));
  return static_cast<int32_t>(total);
}

int32_t BufferedFilter::writeByte(uint8_t byte) {
  if (!usable() || mode == kOpenReadOnlyRwb) return 0;
  if (cursor >= capacity && !flush(nullptr)) return 0;
  buffer[cursor++] = byte;
  uint8_t copy = byte;
  onWrite(&copy, 1);
  return 1;
}

int32_t BufferedFilter::seek(int32_t offset, int32_t origin) {
  if (!usable()) return 0;
  if (mode == kOpenRead) {
    if (origin == kSeekCurrent) {
      int64_t target = static_cast<int64_t>(cursor) + offset;
      if (target >= 0 && target < static_cast<int64_t>(validCount)) {
        cursor = static_cast<uint32_t>(target);
        return 1;
      }
      // The inner stream stands just after the buffered bytes.
      int64_t move = static_cast<int64_t>(cursor) -
                     static_cast<int64_t>(validCount) + offset;
      if (move < INT32_MIN) move = INT32_MIN;  // lies before any start anyway
      return moveInner(static_cast<int32_t>(move), kSeekCurrent);
    }
    if (origin == kSeekStart || origin == kSeekEnd) {
      return moveInner(offset, origin);
    }
    return 1;
  }
  if (mode == kOpenWrite) {
    flush(nullptr);
    return innerStream->seek(offset, origin);
  }
  return 0;
}

int32_t BufferedFilter::moveInner(int32_t offset, int32_t origin) {
  // A refused move leaves the inner stream just after the buffered bytes,
  // so the buffer and cursor still describe the delivered position.
  if (innerStream->seek(offset, origin) == 0) return 0;
  if (innerShown) {
    // The reader looks at the inner stream's bytes in place: the buffer
    // stays empty, and the next peek shows them again from the new
    // position, without a copy.
    innerShown = false;
    return 1;
  }
  refill();
  return 1;
}

int32_t BufferedFilter::tell() {
  if (!usable()) return 0;
  return innerPosition() + static_cast<int32_t>(cursor);
}

}  // namespace vantoki
