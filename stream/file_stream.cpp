#include "stream/file_stream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/file_size.h"

namespace vantoki {
namespace {

// The fopen mode text of an OpenMode, or null for a value outside 1 to 4.
const char* modeText(int32_t mode) {
  switch (mode) {
    case kOpenRead: return "rb";
    case kOpenWrite: return "wb";
    case kOpenReadOnlyRwb: return "rwb";
    case kOpenWriteNoAppend: return "wba";
    default: return nullptr;
  }
}

}  // namespace

FileStream::~FileStream() { close(); }

int32_t FileStream::open(const char* path, int32_t mode) {
  const char* text = modeText(mode);
  if (path == nullptr || text == nullptr) return 0;
  close();
  file = std::fopen(path, text);
  if (file == nullptr) return 0;
  if (mode == kOpenRead || mode == kOpenReadOnlyRwb) useOwnReadBuffer();
  return 1;
}

// stdio asks the system for a file's bytes one buffer at a time, and the
// buffer that it allocates itself is 4 KiB with the C libraries we meet: a
// page read in 4 KiB pieces spends most of its time in system calls. And
// a C library may let its buffer go on a seek back into it (glibc does on
// the first, while it does not yet know the file's offset), to read the
// same piece again. The stream's own buffer does neither; stdio's goes
// unused, so that no byte is copied twice.
void FileStream::useOwnReadBuffer() {
  readBuffer = static_cast<char*>(std::malloc(kFirstPiece + kStepBackSize));
  if (readBuffer == nullptr) return;  // stdio's own serves
  std::setvbuf(file, nullptr, _IONBF, 0);
  piece = kFirstPiece;
  lastCameFull = false;
  sized = false;
}

// Most pages end, or hold what is looked for, within the first piece: they
// cost neither the question for the size nor a larger buffer. A longer
// page is read in a few large pieces, each one system call, and searched
// while it lies in the processor's cache.
void FileStream::sizePiecesToTheFile() {
  sized = true;
  const int64_t size = openFileSize(file);
  const int64_t rest = size - kFirstPiece;
  if (rest <= static_cast<int64_t>(piece)) return;  // -1 included
  const uint32_t larger =
      rest > kLargestPiece ? kLargestPiece : static_cast<uint32_t>(rest);
  // (realloc keeps the held bytes, and the old buffer when it fails.)
  char* buffer =
      static_cast<char*>(std::realloc(readBuffer, larger + kStepBackSize));
  if (buffer == nullptr) return;  // the pieces keep their size
  readBuffer = buffer;
  piece = larger;
}

int32_t FileStream::close() {
  if (file == nullptr) return 0;
  int result = std::fclose(file);
  file = nullptr;
  std::free(readBuffer);
  readBuffer = nullptr;
  held = 0;
  cursor = 0;
  return result;
}

bool FileStream::refill() {
  if (lastCameFull && !sized) sizePiecesToTheFile();
  const uint32_t keep = held < kStepBackSize ? held : kStepBackSize;
  std::memmove(readBuffer, readBuffer + held - keep, keep);
  const std::size_t got = std::fread(readBuffer + keep, 1, piece, file);
  lastCameFull = got == piece;
  held = keep + static_cast<uint32_t>(got);
  cursor = keep;
  return got > 0;
}

int32_t FileStream::read(void* buffer, uint32_t count) {
  if (file == nullptr || count == 0) return 0;
  if (count > INT32_MAX) count = INT32_MAX;  // the answer must fit
  if (readBuffer == nullptr) {
    return static_cast<int32_t>(std::fread(buffer, 1, count, file));
  }
  char* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  const uint8_t* bytes = nullptr;
  for (uint32_t shown; done < count && (shown = FileStream::peek(&bytes)) > 0;
       done += shown) {
    if (shown > count - done) shown = count - done;
    std::memcpy(out + done, bytes, shown);
    cursor += shown;
  }
  return static_cast<int32_t>(done);
}

uint32_t FileStream::peek(const uint8_t** bytes) {
  if (readBuffer == nullptr) return 0;  // (none without an open file)
  if (cursor >= held && !refill()) return 0;
  *bytes = reinterpret_cast<const uint8_t*>(readBuffer) + cursor;
  return held - cursor;
}

uint8_t FileStream::readByte() {
  uint8_t byte = 0;
  if (read(&byte, 1) != 1) return 0;
  return byte;
}

int32_t FileStream::write(const void* buffer, uint32_t count) {
  if (file == nullptr || count == 0) return 0;
  if (count > INT32_MAX) count = INT32_MAX;  // the answer must fit
  return static_cast<int32_t>(std::fwrite(buffer, 1, count, file));
}

int32_t FileStream::writeByte(uint8_t byte) {
  if (file == nullptr) return 0;
  return static_cast<int32_t>(std::fwrite(&byte, 1, 1, file));
}

int32_t FileStream::moveFile(long offset, int whence) {
  const long before = std::ftell(file);
  if (std::fseek(file, offset, whence) == 0) return 1;
  // A refused move must leave the position as it was, and not every C
  // library does (one drops its read-ahead and stands where the system's
  // file pointer does): put it back.
  if (before >= 0) std::fseek(file, before, SEEK_SET);
  return 0;
}

int32_t FileStream::seek(int32_t offset, int32_t origin) {
  if (file == nullptr) return 0;
  const int whence = origin == kSeekStart ? SEEK_SET
                     : origin == kSeekEnd ? SEEK_END
                                          : SEEK_CUR;
  if (readBuffer == nullptr || held == 0) return moveFile(offset, whence);
  int64_t move = offset;
  if (whence == SEEK_CUR) {
    const int64_t target = static_cast<int64_t>(cursor) + offset;
    if (target >= 0 && target <= held) {
      cursor = static_cast<uint32_t>(target);
      return 1;
    }
    move = target - held;  // the file stands at the held bytes' end
    if (move < LONG_MIN) {
      // (A long of 32 bits.) To where the stream stands first.
      if (moveFile(-static_cast<long>(held - cursor), SEEK_CUR) == 0) return 0;
      held = 0;
      cursor = 0;
      return moveFile(offset, SEEK_CUR);
    }
  }
  // A refused move keeps the held bytes, and the file where they end.
  if (moveFile(static_cast<long>(move), whence) == 0) return 0;
  held = 0;
  cursor = 0;
  return 1;
}

int32_t FileStream::size() {
  if (file == nullptr) return -1;
  held = 0;  // the file goes back to its start
  cursor = 0;
  std::fseek(file, 0, SEEK_END);
  long end = std::ftell(file);
  std::rewind(file);
  if (end < 0 || end > INT32_MAX) return -1;
  return static_cast<int32_t>(end);
}

}  // namespace vantoki
