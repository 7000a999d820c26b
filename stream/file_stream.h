// FileStream: a Stream over one C standard I/O file.
//
// The stream is closed (no file) or open. It leaves the base's length and
// position at 0; size asks the file itself.
//
// A file opened for reading (OpenMode 1 or 3) reads through a buffer that
// the stream owns from open to close, stdio's own left out: the system is
// asked for a piece at a time, and the last kStepBackSize bytes of the
// piece before stay held, so that a relative seek back over bytes just
// read (across a piece's edge too, up to kStepBackSize) moves in the
// buffer and reads nothing again. The first piece is kFirstPiece bytes,
// which hold the headlines of most pages; once a piece has come full, the
// stream sizes its pieces to the file: the rest of it after the first
// piece, up to kLargestPiece (a larger buffer, taken once; the first
// piece's size stays when the heap has no room for it, or the system
// cannot tell the size). Invariant while it reads: the buffer holds the
// held bytes that came last from the file, which stands just after them,
// and the stream's position is cursor within them; a seek elsewhere puts
// the file where the stream stands and lets them go. The held bytes from
// the position on are shown in place (peek). When the heap
// has no room for the buffer, the file reads through stdio's own (smaller
// pieces, the same bytes, none shown in place). A file opened for writing
// keeps stdio's own.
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
  // The first piece of a file opened for reading.
  static constexpr uint32_t kFirstPiece = 16 * 1024;
  // The largest piece, which bounds the stream's memory (it, kStepBackSize,
  // and the first buffer while the larger one is taken): a system call that
  // reads this much takes about what copying it takes, and the piece stays
  // in the processor's cache while it is searched.
  static constexpr uint32_t kLargestPiece = 256 * 1024;
  // How much of the last piece stays held when the next is read.
  static constexpr uint32_t kStepBackSize = 4 * 1024;

  FileStream() = default;
  // Closes a file that is still open.
  ~FileStream() override;

  // Opens path with the mode text of the OpenMode ("rb", "wb", "rwb",
  // "wba"). A null path or a mode outside 1 to 4 answers 0 without calling
  // fopen. A file that is already open is closed first, so no handle leaks.
  // A file opened for reading gets the stream's own buffer (see above).
  int32_t open(const char* path, int32_t mode) override;

  // Answers what fclose answered (0 closed); 0 when no file was open. The
  // handle is dropped even when fclose fails, and the buffer is released.
  int32_t close() override;

  int32_t read(void* buffer, uint32_t count) override;
  uint8_t readByte() override;

  // The held bytes from the stream's position on, reading the next piece
  // first when none are left; 0 at the end of the input, and always when
  // the file has no buffer of the stream's own (stdio's serves, or it was
  // opened for writing, or none is open). A relative seek over them moves
  // in the buffer.
  uint32_t peek(const uint8_t** bytes) override;

  // The size of the pieces that the stream's own buffer reads now; 0 when
  // there is none.
  uint32_t pieceSize() const { return readBuffer == nullptr ? 0 : piece; }
  int32_t write(const void* buffer, uint32_t count) override;
  int32_t writeByte(uint8_t byte) override;

  // Origin 0 and 2 count from the start and the end; every other value
  // counts from the current position. Answers 1 when moved; 0 when the C
  // library refuses the move (a target before the start), and then the
  // position is what it was. A relative move within the held bytes reads
  // nothing again.
  int32_t seek(int32_t offset, int32_t origin) override;

  // The byte count of the file, or -1 when it cannot be told (or exceeds a
  // 32-bit signed count). Leaves the file at its start with its end-of-file
  // and error indicators cleared.
  int32_t size() override;

 private:
  // Takes a new block of kFirstPiece + kStepBackSize bytes as readBuffer
  // for the file just opened, and turns stdio's own buffer off; leaves
  // stdio's own when the heap has none.
  void useOwnReadBuffer();
  // Keeps the last kStepBackSize held bytes (or all, when fewer), and reads
  // the next piece after them, sizing the pieces to the file first when the
  // piece before came full. False when no byte came.
  bool refill();
  // Moves the held bytes into a larger buffer, for pieces of the rest of
  // the file after the first piece, up to kLargestPiece, when that is
  // larger than the first piece; keeps the buffer when the heap has no
  // room or the system cannot tell the size. Tried once per open.
  void sizePiecesToTheFile();
  // fseek, leaving the file where it was when the move is refused; 1 when
  // moved, 0 when not.
  int32_t moveFile(long offset, int whence);

  std::FILE* file = nullptr;
  // The buffer of a file opened for reading, or null while stdio's serves.
  char* readBuffer = nullptr;
  uint32_t piece = 0;         // readBuffer holds piece + kStepBackSize bytes
  bool lastCameFull = false;  // the last piece read filled its room
  bool sized = false;         // sizePiecesToTheFile has been tried
  uint32_t held = 0;          // readBuffer[0, held): bytes that came last
  uint32_t cursor = 0;        // where the stream stands in them: cursor <= held
};

}  // namespace vantoki

#endif  // VANTOKI_STREAM_FILE_STREAM_H_
