#include "text/text_string.h"

#include <cstdlib>
#include <cstring>

#include "text/byte_buffer.h"

namespace vantoki {
namespace {

// What a string holds when the heap could not supply its first byte. Never
// written (a string that owns it has no buffer to write into) and never freed.
char kNoBuffer[1] = {'\0'};

uint32_t measure(const char* text) {
  return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
}

}  // namespace

TextString::TextString() : TextString("") {}

TextString::TextString(const char* text) : text_(kNoBuffer) { assign(text); }

TextString::~TextString() { release(); }

void TextString::release() {
  if (text_ != kNoBuffer) std::free(text_);
  text_ = kNoBuffer;
}

void TextString::adopt(char* buffer) {
  release();
  text_ = buffer;
}

char* TextString::resetBuffer(uint32_t size) {
  if (size == 0) return nullptr;
  char* buffer = newBlockWith(nullptr, 0, size);
  if (buffer != nullptr) adopt(buffer);
  return buffer;
}

int32_t TextString::grow(uint32_t size) {
  const uint32_t length = measure(text_);
  if (size < length + 1) return 0;
  char* buffer = newBlockWith(text_, length + 1, size);
  if (buffer == nullptr) return 0;
  adopt(buffer);
  return 1;
}

TextString& TextString::assign(const char* text) {
  // The copy is made before the old buffer is released, so a text inside
  // the string's own buffer is copied whole.
  const uint32_t length = measure(text);
  char* buffer = newBlockWith(text, length, length + 1);
  if (buffer == nullptr) return *this;
  buffer[length] = '\0';
  adopt(buffer);
  return *this;
}

TextString& TextString::append(const char* text) {
  const uint32_t own = measure(text_);
  const uint32_t added = measure(text);
  if (grow(own + added + 1) == 0) return *this;
  if (added > 0) std::memcpy(text_ + own, text, added);
  text_[own + added] = '\0';
  return *this;
}

int32_t TextString::equals(const char* text) const {
  uint32_t own = measure(text_);
  if (measure(text) != own) return 0;
  return own == 0 || std::memcmp(text_, text, own) == 0 ? 1 : 0;
}

}  // namespace vantoki
