#include "text/settings_file.h"

#include <cstdint>
#include <cstring>

namespace vantoki {
namespace {

bool isAtoiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Skips a UTF-8 byte-order mark at the very start of the file, which
// Windows editors write when they save as UTF-8: a key must not fail to
// match because of it. Any other first bytes are read again.
void skipByteOrderMark(LineReader* reader) {
  const uint32_t length = sizeof(kByteOrderMark) - 1;
  char first[sizeof(kByteOrderMark) - 1];
  const int32_t n = reader->read(first, length);
  if (n == static_cast<int32_t>(length) &&
      std::memcmp(first, kByteOrderMark, length) == 0) {
    return;
  }
  // The bytes lie in the reader's buffer: the step back is exact.
  if (n > 0) reader->seek(-n, kSeekCurrent);
}

}  // namespace

bool isCommentKey(const char* field) {
  return field[0] == ';' || field[0] == '#' ||
         (field[0] == '/' && field[1] == '/');
}

bool SettingsLines::open(const char* path) {
  if (reader_.open(path, kOpenRead) == 0) return false;
  skipByteOrderMark(&reader_);
  reader_.separator = '=';
  return true;
}

const char* SettingsLines::nextKey(int32_t* line) {
  for (;;) {
    if (started_) {
      // The rest of the last key's line is dropped; a line end already
      // passed needs nothing.
      if (reader_.status == ReadStatus::EndOfInput) return nullptr;
      if (reader_.status == ReadStatus::Separator) reader_.skipLine();
    }
    started_ = true;
    *line = reader_.lineIndex + 1;
    const char* field = reader_.readField();
    if (!isCommentKey(field)) return field;
  }
}

const char* SettingsLines::value() {
  const char* found = reader_.readField();
  // A value that is not the file's must not be taken for it: the heap may
  // fail to hold the field.
  return reader_.fieldComplete() ? found : nullptr;
}

int32_t findSetting(const char* path, const TextString& key,
                    TextString* value) {
  SettingsLines lines;
  if (!lines.open(path)) return 0;
  int32_t line = 0;
  while (const char* field = lines.nextKey(&line)) {
    if (key.equals(field) != 1) continue;
    const char* found = lines.value();
    if (found == nullptr) return 0;
    // assign keeps the old text when the heap cannot hold the new one.
    value->assign(found);
    return value->equals(found);
  }
  return 0;
}

int32_t settingNumber(const char* text) {
  const char* p = text;
  while (isAtoiSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulated as a magnitude that stops growing just past the 32-bit
  // range, so any number of digits is safe.
  const int64_t limit = static_cast<int64_t>(INT32_MAX) + 1;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
  }
  if (negative)
    return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

}  // namespace vantoki
