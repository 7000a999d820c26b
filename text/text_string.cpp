#include "text/text_string.h"

#include <cstdlib>
#include <cstring>

namespace vantoki {
namespace {

// What a string holds when the heap could not supply its first byte. Never
// written (a string that owns it has no buffer to write into) and never freed.
char kNoBuffer[1] = {'\0'};

uint32_t measure(const char* text) {
  return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
}

}  // namespace

TextString::TextString() : text_(static_cast<char*>(std::malloc(1))) {
  if (text_ == nullptr) {
    text_ = kNoBuffer;
  } else {
    text_[0] = '\0';
  }
}

TextString::TextString(const char* text) : text_(kNoBuffer) {
  uint32_t length = measure(text);
  char* buffer = resetBuffer(length + 1);
  if (buffer != nullptr) {
    std::memcpy(buffer, text == nullptr ? "" : text, length);
    buffer[length] = '\0';
  }
}

TextString::~TextString() { release(); }

void TextString::release() {
  if (text_ != kNoBuffer) std::free(text_);
  text_ = kNoBuffer;
}

char* TextString::resetBuffer(uint32_t size) {
  if (size == 0) return nullptr;
  char* buffer = static_cast<char*>(std::malloc(size));
  if (buffer == nullptr) return nullptr;
  release();
  text_ = buffer;
  return buffer;
}

int32_t TextString::grow(uint32_t size) {
  uint32_t length = measure(text_);
  if (size < length + 1) return 0;
  char* buffer = static_cast<char*>(std::malloc(size));
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, text_, length + 1);
  release();
  text_ = buffer;
  return 1;
}

TextString& TextString::assign(const char* text) {
  uint32_t length = measure(text);
  char* buffer = static_cast<char*>(std::malloc(length + 1));
  if (buffer == nullptr) return *this;
  if (length > 0) std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  release();
  text_ = buffer;
  return *this;
}

TextString& TextString::append(const char* text) {
  uint32_t own = measure(text_);
  uint32_t added = measure(text);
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
