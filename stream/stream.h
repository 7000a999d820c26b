// Stream: the abstract byte stream under every filter.
//
// Calling order: open, then any mix of read, readByte, write, writeByte,
// seek, size and peek, then close. All answers are 32-bit integers
// (readByte: one byte); no operation throws.
#ifndef VANTOKI_STREAM_STREAM_H_
#define VANTOKI_STREAM_STREAM_H_

#include <cstddef>
#include <cstdint>

namespace vantoki {

// How open treats the file. Values outside 1 to 4 are refused.
enum OpenMode : int32_t {
  kOpenRead = 1,          // "rb"
  kOpenWrite = 2,         // "wb": created, or emptied if it exists
  kOpenReadOnlyRwb = 3,   // "rwb": the leading "r" wins; reading only
  kOpenWriteNoAppend = 4  // "wba": created or emptied; does not append
};

// Where seek counts from. Any other value counts from the current position.
enum SeekOrigin : int32_t {
  kSeekStart = 0,
  kSeekCurrent = 1,
  kSeekEnd = 2
};

class Stream {
 public:
  Stream() = default;
  virtual ~Stream();

  // Streams live on the heap in memory from malloc: `new` answers null when
  // the heap is exhausted, and nothing throws.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* stream) noexcept;

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opens the file at path (a NUL-terminated byte string handed to the C
  // library unchanged). Answers 1 when opened, 0 otherwise.
  virtual int32_t open(const char* path, int32_t mode) = 0;

  // Closes the file. Answers 0 when it closed, nonzero when closing failed.
  virtual int32_t close() = 0;

  // Reads up to count bytes into buffer and answers how many came; fewer
  // than count means the end of the input or a failure, 0 the end.
  virtual int32_t read(void* buffer, uint32_t count) = 0;

  // Reads one byte; 0 when none came, so it cannot report the end of the
  // input (a caller that must see the end uses read with a count of 1).
  virtual uint8_t readByte() = 0;

  // Writes count bytes from buffer and answers how many were written.
  virtual int32_t write(const void* buffer, uint32_t count) = 0;

  // Writes one byte; 1 when written, 0 when not.
  virtual int32_t writeByte(uint8_t byte) = 0;

  // Moves the position by offset from origin; 1 when moved, 0 when refused.
  virtual int32_t seek(int32_t offset, int32_t origin) = 0;

  // The number of bytes in the stream. The default answers length.
  virtual int32_t size();

  // In-place reading, for a reader that searches the bytes where they lie:
  // the next bytes of the input as the stream holds them, their address
  // stored in *bytes and their count answered; they stay valid until the
  // next operation on the stream. The reader moves on over the bytes it
  // takes with a relative seek, which the stream makes within them. A
  // stream that keeps no bytes of its own answers 0 (the default), as every
  // stream does at the end of the input: 0 tells the reader to read
  // instead, never that the input has ended.
  virtual uint32_t peek(const uint8_t** bytes);

  // Status queries; both answer 1.
  virtual int32_t firstStatus();
  virtual int32_t secondStatus();

 protected:
  friend class StreamFilter;

  // What the default size answers.
  int32_t length = 0;
  // What a filter's tell reads from its inner stream.
  int32_t position = 0;
};

}  // namespace vantoki

#endif  // VANTOKI_STREAM_STREAM_H_
