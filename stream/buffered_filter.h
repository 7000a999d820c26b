// BufferedFilter: a StreamFilter with a 1024-byte buffer.
//
// Reading (OpenMode 1): the inner stream is read in blocks of up to 1024
// bytes and reads are served from the buffer. Invariant while reading:
//     0 <= cursor <= validCount <= capacity,
// buffer[cursor, validCount) are the next bytes of the input, and the inner
// stream stands just after buffer[validCount - 1]. That is what makes a
// relative seek exact: a target inside [0, validCount) only moves cursor,
// any other target moves the inner stream by cursor - validCount + offset
// and refills (or, right after peek showed the inner stream's bytes, leaves
// the buffer empty, for the next peek to show them from there).
//
// Writing (OpenMode 2): bytes collect in buffer[0, cursor), 0 <= cursor <=
// capacity, and go to the inner stream when more room is needed, on seek
// and on close. A full buffer waits for the next write, close or seek.
//
// In-place reading (peek and consume) serves a reader that searches the
// bytes where they lie: peek shows buffer[cursor, validCount); when that is
// empty, the inner stream stands where the reader does, and peek shows the
// inner stream's own held bytes where it has them (a FileStream does: a
// whole piece of the file, searched without a copy), with validCount and
// cursor 0, else it refills first. consume moves cursor on within what
// peek showed, or the inner stream on within its bytes (a relative seek);
// the reading invariant holds throughout.
//
// A filter is used either for reading or for writing between an open and
// the following close, never for both: the two share cursor.
//
// Without an inner stream, or when the heap could not supply the buffer,
// every operation answers 0 and does nothing else.
#ifndef VANTOKI_STREAM_BUFFERED_FILTER_H_
#define VANTOKI_STREAM_BUFFERED_FILTER_H_

#include <cstdint>

#include "platform/portability.h"
#include "stream/stream_filter.h"

namespace vantoki {

class BufferedFilter : public StreamFilter {
 public:
  static constexpr uint32_t kCapacity = 1024;

  // A new FileStream as inner stream, an empty 1024-byte buffer, mode 0.
  BufferedFilter();
  // Releases the buffer and destroys the inner stream. Writes nothing out:
  // the owner of a writing filter closes it first.
  ~BufferedFilter() override;

  // Empties the buffer and records mode (whatever the inner stream then
  // answers), then answers the inner stream's open.
  int32_t open(const char* path, int32_t mode) override;

  // Takes stream (when not null) as inner stream, then opens as open does.
  int32_t attach(Stream* stream, const char* path, int32_t mode) override;

  // Takes stream (null included) as inner stream and empties the buffer;
  // mode stays.
  void setStream(Stream* stream) override;

  // Writes waiting bytes out (modes 2 and 4), then closes the inner stream
  // and answers its close. When waiting bytes could not all be written the
  // answer is nonzero even if the inner close succeeded.
  int32_t close() override;

  // Delivers count bytes unless the input ends first; answers how many came
  // (0 at the end of the input, asking the inner stream again each time).
  // onRead sees the delivered bytes once, also when none came.
  int32_t read(void* out, uint32_t count) override;

  // The next byte, as onRead left it in the buffer; 0 at the end of the
  // input, where onRead is not called.
  uint8_t readByte() override;

  // Takes count bytes into the buffer, writing it out whenever more room is
  // needed. Answers count, or, when writing the buffer out fell short, the
  // number of this call's bytes that reached the inner stream (the rest of
  // the buffer is discarded). In mode 3, a file opened for reading only,
  // nothing is taken and the answer is 0.
  int32_t write(const void* data, uint32_t count) override;

  // Takes one byte, writing a full buffer out first. Answers 0, storing
  // nothing, when that fell short, and in mode 3.
  int32_t writeByte(uint8_t byte) override;

  // The next unread bytes: stores their address in *bytes and answers
  // their count. They are the buffered bytes, buffer[cursor, validCount);
  // when none are left, the inner stream's held bytes where it shows them
  // (see above), else the buffer refilled as read does; so 0 means the end
  // of the input (or no usable filter). The bytes stay valid until the
  // next operation on the filter. onRead is not called: the bytes are
  // looked at, not delivered.
  uint32_t peek(const uint8_t** bytes);

  // Counts the first count bytes that the last peek showed as read, before
  // any other operation but consume: the position moves on by count, at
  // most peek's answer in all. onRead is not called.
  void consume(uint32_t count);

  // Reading: exact move relative to the delivered position (origin 1), or
  // from the start or end (0, 2); answers 1. When the inner stream refuses
  // the move (a target before the start), answers 0 and nothing moves, so
  // reading goes on from where it was. Another origin answers 1 and moves
  // nothing. Writing (mode 2): writes waiting bytes out, then answers the
  // inner stream's move. Any other mode: 0.
  int32_t seek(int32_t offset, int32_t origin) override;

  // The inner stream's position field plus cursor.
  int32_t tell() override;

 private:
  bool usable() const { return innerStream != nullptr && buffer != nullptr; }

  // Reads the next block: validCount = bytes read (0 at the end), cursor 0.
  void refill();

  // read, for every call but a one-byte read that the buffer can serve.
  // Kept out of line, so that the one-byte path stays small.
  VANTOKI_NOINLINE int32_t readMore(void* out, uint32_t count);

  // Reading: the inner stream's move, then a refill; answers 0, changing
  // nothing, when the inner stream refuses the move.
  int32_t moveInner(int32_t offset, int32_t origin);

  // Writes buffer[0, cursor) out and empties the buffer. Answers true when
  // every byte was taken; *written receives how many were.
  bool flush(int32_t* written);

  // Whether close writes waiting bytes out.
  bool writesOnClose() const;

  uint8_t* buffer;
  const uint32_t capacity = kCapacity;
  uint32_t validCount = 0;
  uint32_t cursor = 0;
  int32_t mode = 0;
  // Whether the last peek showed the inner stream's bytes (the buffer is
  // then empty).
  bool innerShown = false;
};

}  // namespace vantoki

#endif  // VANTOKI_STREAM_BUFFERED_FILTER_H_
