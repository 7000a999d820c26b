// The settings file: lines of key "=" value, read through a LineReader.
//
// - A UTF-8 byte-order mark at the very start of the file is skipped.
// - Lines end with CR LF, LF or a lone CR, in any mix; the last line needs
//   no line end.
// - The key part of a line is every byte up to its first "=" or its end;
//   the value part is every byte after that "=" up to the next "=", the
//   line end or the end of the file. Nothing is trimmed and keys compare
//   byte for byte, so " headlines" and "Headlines" are other keys.
// - A line whose key part starts with ";", "#" or "//" is a comment.
// - A key part that ends at the line end takes the first field of the next
//   line as its value (the empty text at the end of the file).
// - The first line whose key part equals the key wins; nothing after it is
//   read.
#ifndef VANTOKI_TEXT_SETTINGS_FILE_H_
#define VANTOKI_TEXT_SETTINGS_FILE_H_

#include <cstdint>

#include "text/line_reader.h"
#include "text/text_string.h"

namespace vantoki {

// The UTF-8 byte-order mark that a settings file may start with.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Whether a line whose key part is field is a comment: it starts with ";",
// "#" or "//".
bool isCommentKey(const char* field);

// SettingsLines: the lines of a settings file as the lookup reads them, one
// walk for the lookup and for whoever reports on the file: the byte-order
// mark skipped, comment lines passed over, each other line's key part in
// turn. Lives on the stack of the call that walks the file.
class SettingsLines {
 public:
  // Opens the file at path for the walk. Answers false when it cannot be
  // opened.
  bool open(const char* path);

  // The key part of the next line that is not a comment, NUL-terminated,
  // valid until the next call; *line receives its line number (from 1).
  // At the end of the file the last key part is the empty text; after it,
  // or when the file could not be read, answers null.
  const char* nextKey(int32_t* line);

  // The value of the key that nextKey answered last: the field after it
  // (see the rules above). Answers null when the heap could not hold it.
  // Call it at most once per key.
  const char* value();

 private:
  LineReader reader_;
  bool started_ = false;  // a key part has been read
};

// Looks key up in the settings file at path. Answers 1 when a line with the
// key was found, value then holding its value text (possibly empty); 0 when
// the file cannot be opened, no line matches, or the heap could not hold
// what the lookup needed, value then being left as it was. The file is
// closed again before the answer.
int32_t findSetting(const char* path, const TextString& key, TextString* value);

// The decimal number at the start of text by the rules of atoi: leading
// white space (space, TAB, LF, VT, FF, CR) skipped, an optional "+" or "-",
// then digits up to the first other byte; no digits give 0. A number beyond
// the 32-bit range gives INT32_MAX or INT32_MIN instead of overflowing.
int32_t settingNumber(const char* text);

}  // namespace vantoki

#endif  // VANTOKI_TEXT_SETTINGS_FILE_H_
