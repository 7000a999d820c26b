// LineReader: reads a byte stream as lines of fields.
//
// A field ends at the separator byte, at a line end or at the end of the
// input. A line end is LF, CR LF or a CR followed by anything else (then
// that byte is stepped back over and starts the next field). Every other
// byte, NUL and 0x80-0xFF included, is field text, so Shift_JIS passes
// through unchanged: its trail bytes never equal TAB, "=", CR or LF.
//
// The reader is a BufferedFilter: open, close, read and seek are the
// filter's, over the FileStream the filter makes for itself. readField and
// skipLine take the input one byte at a time through the filter's read, and
// are used only after an open in OpenMode 1 succeeded (stepping back over a
// byte needs a reading filter). Once the input has ended, readField keeps
// answering the empty text with EndOfInput and skipLine keeps answering 0.
//
// A read that fails looks like the end of the input. So does a field buffer
// that the heap cannot supply: readField then answers the empty text with
// EndOfInput, and the user stops as it would at the end.
#ifndef VANTOKI_TEXT_LINE_READER_H_
#define VANTOKI_TEXT_LINE_READER_H_

#include <cstdint>

#include "stream/buffered_filter.h"

namespace vantoki {

// How the last readField or skipLine ended.
enum class ReadStatus : int32_t {
  Separator = 0,   // at the separator; the rest of the line is unread
  EndOfInput = 1,  // the input ended (or a read or allocation failed)
  EndOfLine = 2,   // at a line end, which was consumed
};

class LineReader : public BufferedFilter {
 public:
  // The capacity a field's buffer starts with, and the step by which it
  // grows the moment the stored bytes fill it.
  static constexpr uint32_t kFieldStep = 1024;

  // Closed, separator TAB, both counters 0, status Separator, no field.
  LineReader();
  // Closes the input, releases the field text, then the filter's buffer
  // and inner stream.
  ~LineReader() override;

  // Reads the next field and answers its NUL-terminated text, never null.
  // The text is valid until the next readField or the reader's end; the
  // previous field's buffer is released. Sets status; a separator adds 1
  // to fieldIndex; a line end adds 1 to lineIndex and sets fieldIndex to 0;
  // the end of the input changes neither counter.
  const char* readField();

  // Drops the bytes up to and including the next line end and answers 1,
  // or answers 0 when the input ends first. Sets status and the counters as
  // readField does; leaves the last field's text alone.
  int32_t skipLine();

  // The text of the last field read; the empty text before the first.
  const char* lastField() const;

  // False when the last readField answered the empty text because the heap
  // could not hold its field (and before the first readField); true after
  // every other readField, including those at the end of the input.
  bool fieldComplete() const { return fieldText != nullptr; }

  // The byte that ends a field inside a line. Users set it directly.
  uint8_t separator = '\t';
  // Separators passed on the current line: the index of the next field.
  // Updated by the reader only.
  int32_t fieldIndex = 0;
  // Line ends passed since construction: the index of the current line.
  // Updated by the reader only.
  int32_t lineIndex = 0;
  // How the last readField or skipLine ended. Updated by the reader only.
  ReadStatus status = ReadStatus::Separator;

 private:
  // One byte through the filter's read; false at the end of the input.
  bool nextByte(uint8_t* byte);

  // Called just after a CR was read: consumes an LF that follows it, or
  // steps back over any other byte. Reads nothing more at the end.
  void foldLineEnd();

  // Counts a passed line end and sets status to EndOfLine.
  void passLineEnd();

  // Releases the field buffer.
  void releaseField();

  // The last field's bytes, NUL-terminated and owned; null before the
  // first field and after a field buffer could not be had.
  char* fieldText = nullptr;
};

}  // namespace vantoki

#endif  // VANTOKI_TEXT_LINE_READER_H_
