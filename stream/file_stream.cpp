#include "stream/file_stream.h"

#include <cstdint>
#include <cstdlib>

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
// buffer that it allocates itself is 4 KiB with the C libraries we meet
// (glibc ignores the size that setvbuf names when it is to allocate): a
// page read in 4 KiB pieces spends most of its time in system calls. Only
// a buffer that the caller supplies changes the piece's size. It must be
// handed over before the first read, and it must outlive the FILE.
void FileStream::useOwnReadBuffer() {
  readBuffer = static_cast<char*>(std::malloc(kReadBufferSize));
  if (readBuffer == nullptr) return;
  if (std::setvbuf(file, readBuffer, _IOFBF, kReadBufferSize) != 0) {
    std::free(readBuffer);  // refused: stdio keeps its own
    readBuffer = nullptr;
  }
}

int32_t FileStream::close() {
  if (file == nullptr) return 0;
  int result = std::fclose(file);
  file = nullptr;
  std::free(readBuffer);  // stdio has let go of it
  readBuffer = nullptr;
  return result;
}

int32_t FileStream::read(void* buffer, uint32_t count) {
  if (file == nullptr || count == 0) return 0;
  if (count > INT32_MAX) count = INT32_MAX;  // the answer must fit
  return static_cast<int32_t>(std::fread(buffer, 1, count, file));
}

uint8_t FileStream::readByte() {
  uint8_t byte = 0;
  if (file == nullptr || std::fread(&byte, 1, 1, file) != 1) return 0;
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

int32_t FileStream::seek(int32_t offset, int32_t origin) {
  if (file == nullptr) return 0;
  int whence = origin == kSeekStart ? SEEK_SET
               : origin == kSeekEnd ? SEEK_END
                                    : SEEK_CUR;
  const long before = std::ftell(file);
  if (std::fseek(file, offset, whence) == 0) return 1;
  // A refused move must leave the position as it was, and not every C
  // library does (one drops its read-ahead and stands where the system's
  // file pointer does): put it back.
  if (before >= 0) std::fseek(file, before, SEEK_SET);
  return 0;
}

int32_t FileStream::size() {
  if (file == nullptr) return -1;
  std::fseek(file, 0, SEEK_END);
  long end = std::ftell(file);
  std::rewind(file);
  if (end < 0 || end > INT32_MAX) return -1;
  return static_cast<int32_t>(end);
}

}  // namespace vantoki
