// TextString: an owned, NUL-terminated run of bytes.
//
// The string never interprets its bytes: Shift_JIS and ASCII pass through it
// unchanged. It stores no length and no spare capacity; every length is
// measured by scanning for the NUL, and every buffer is exactly as large as
// the operation that made it asked for.
//
// text() is never null. When the heap cannot supply a buffer the operation
// leaves the string as it was (a string that could not get even its first
// byte holds the empty text in shared static storage), so a failed
// allocation never crashes a reader of the string.
#ifndef VANTOKI_TEXT_TEXT_STRING_H_
#define VANTOKI_TEXT_TEXT_STRING_H_

#include <cstdint>

namespace vantoki {

class TextString {
 public:
  // The empty text in a 1-byte buffer.
  TextString();
  // A copy of the bytes of text before its first NUL (null counts as empty).
  explicit TextString(const char* text);
  ~TextString();

  // Strings are not copied or moved as values: texts travel as pointers.
  TextString(const TextString&) = delete;
  TextString& operator=(const TextString&) = delete;

  // The NUL-terminated content. Valid until the next change of the string.
  const char* text() const { return text_; }

  // Replaces the buffer with a new one of exactly size bytes (size >= 1) with
  // undefined content, and answers it; the old text is lost. The caller
  // writes a NUL-terminated text into it before the string is read again.
  // Answers null, and keeps the old buffer, when no buffer can be had.
  char* resetBuffer(uint32_t size);

  // Moves the text with its NUL into a new buffer of exactly size bytes,
  // size being at least the current length + 1. Answers 1, or 0 (string
  // unchanged) when no buffer can be had or size is too small.
  int32_t grow(uint32_t size);

  // Replaces the content with a copy of text. On allocation failure the
  // content stays as it was.
  TextString& assign(const char* text);

  // Adds a copy of text at the end. On allocation failure the content stays
  // as it was.
  TextString& append(const char* text);

  // 1 when the content and text hold the same bytes, else 0. Exact byte
  // comparison: no case folding, trimming or locale.
  int32_t equals(const char* text) const;

 private:
  // Releases text_ unless it is the shared empty text.
  void release();

  // Releases the current buffer and takes buffer (not null) in its place.
  void adopt(char* buffer);

  char* text_;
};

}  // namespace vantoki

#endif  // VANTOKI_TEXT_TEXT_STRING_H_
