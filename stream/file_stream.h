// FileStream: a Stream over one C standard I/O file.
//
// The stream is closed (no file) or open. It leaves the base's length and
// position at 0; size asks the file itself.
//
// A file opened for reading (OpenMode 1 or 3) reads through a stdio buffer
// of kReadBufferSize bytes that the stream owns from open to close; a file
// opened for writing keeps stdio's own.
//
// Without an open file the data operations do nothing: read, readByte,
// write, writeByte and seek answer 0, size answers -1.
#ifndef VANTOKI_STREAM_FILE_STREAM_H_
#define VANTOKI_STREAM_FILE_STREAM_H_

#include <cstdio>

#include "stream/stream.h"

namespace vantoki {

class FileStream : public Stream {
 public:
  // The stdio buffer of a file opened for reading: the size of the pieces
  // in which stdio asks the system for the file's bytes.
  static constexpr uint32_t kReadBufferSize = 16 * 1024;

  FileStream() = default;
  // Closes a file that is still open.
  ~FileStream() override;

  // Opens path with the mode text of the OpenMode ("rb", "wb", "rwb",
  // "wba"). A null path or a mode outside 1 to 4 answers 0 without calling
  // fopen. A file that is already open is closed first, so no handle leaks.
  // A file opened for reading gets the stream's own stdio buffer; when the
  // heap has no room for it, stdio's own buffer serves (smaller pieces, the
  // same bytes).
  int32_t open(const char* path, int32_t mode) override;

  // Answers what fclose answered (0 closed); 0 when no file was open. The
  // handle is dropped even when fclose fails, and the stdio buffer is
  // released after it.
  int32_t close() override;

  int32_t read(void* buffer, uint32_t count) override;
  uint8_t readByte() override;
  int32_t write(const void* buffer, uint32_t count) override;
  int32_t writeByte(uint8_t byte) override;

  // Origin 0 and 2 count from the start and the end; every other value
  // counts from the current position. Answers 1 when moved; 0 when the C
  // library refuses the move (a target before the start), and then the
  // position is what it was.
  int32_t seek(int32_t offset, int32_t origin) override;

  // The byte count of the file, or -1 when it cannot be told (or exceeds a
  // 32-bit signed count). Leaves the file at its start with its end-of-file
  // and error indicators cleared.
  int32_t size() override;

 private:
  // Hands stdio readBuffer, a new block of kReadBufferSize bytes, for the
  // file just opened; leaves stdio's own buffer when none can be had.
  void useOwnReadBuffer();

  std::FILE* file = nullptr;
  // The stdio buffer of the open file, or null while stdio uses its own.
  char* readBuffer = nullptr;
};

}  // namespace vantoki

#endif  // VANTOKI_STREAM_FILE_STREAM_H_
