// Test helper: a Stream over bytes in memory that records how it is driven,
// and can refuse to take more than a set number of written bytes. It shows
// no bytes in place unless told a piece size (shownPiece): then peek shows
// up to that many of its next bytes, as a stream with a buffer of its own
// does.
#ifndef VANTOKI_TESTING_MEMORY_STREAM_H_
#define VANTOKI_TESTING_MEMORY_STREAM_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "stream/stream.h"

namespace vantoki {
namespace testing {

class MemoryStream : public Stream {
 public:
  explicit MemoryStream(std::string bytes = "", bool* destroyed = nullptr)
      : bytes_(std::move(bytes)), destroyed_(destroyed) {
    length = static_cast<int32_t>(bytes_.size());  // what size answers
  }
  ~MemoryStream() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }

  int32_t open(const char*, int32_t mode) override {
    ++opens;
    at_ = 0;
    if (mode == kOpenWrite) bytes_.clear();
    return 1;
  }
  int32_t close() override {
    ++closes;
    return 0;
  }
  int32_t read(void* buffer, uint32_t count) override {
    size_t n = at_ >= bytes_.size() ? 0 : bytes_.size() - at_;
    if (count < n) n = count;
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    readSizes.push_back(static_cast<int32_t>(n));
    return static_cast<int32_t>(n);
  }
  uint8_t readByte() override {
    uint8_t byte = 0;
    read(&byte, 1);
    return byte;
  }
  int32_t write(const void* buffer, uint32_t count) override {
    size_t n = count;
    if (n > writeRoom) n = writeRoom;
    writeRoom -= n;
    if (at_ + n > bytes_.size()) bytes_.resize(at_ + n);
    std::memcpy(&bytes_[at_], buffer, n);
    at_ += n;
    writeSizes.push_back(static_cast<int32_t>(count));
    return static_cast<int32_t>(n);
  }
  int32_t writeByte(uint8_t byte) override { return write(&byte, 1); }
  int32_t seek(int32_t offset, int32_t origin) override {
    seeks.push_back(offset);
    long base = origin == kSeekStart ? 0
                : origin == kSeekEnd ? static_cast<long>(bytes_.size())
                                     : static_cast<long>(at_);
    long target = base + offset;
    if (target < 0) return 0;
    at_ = static_cast<size_t>(target);
    return 1;
  }

  uint32_t peek(const uint8_t** bytes) override {
    ++peeks;
    if (shownPiece == 0 || at_ >= bytes_.size()) return 0;
    const size_t n = std::min(shownPiece, bytes_.size() - at_);
    *bytes = reinterpret_cast<const uint8_t*>(bytes_.data() + at_);
    return static_cast<uint32_t>(n);
  }

  void setPosition(int32_t value) { position = value; }
  // Puts byte at index at, which must lie within the bytes.
  void overwrite(size_t at, char byte) { bytes_[at] = byte; }
  // Drops every byte from index size on.
  void truncate(size_t size) {
    if (size < bytes_.size()) bytes_.resize(size);
  }
  const std::string& bytes() const { return bytes_; }

  std::vector<int32_t> readSizes;   // what each read delivered
  std::vector<int32_t> writeSizes;  // what each write was asked to take
  std::vector<int32_t> seeks;       // the offset of each seek
  int opens = 0;
  int closes = 0;
  int peeks = 0;
  size_t shownPiece = 0;  // the most bytes that peek shows; 0: none
  size_t writeRoom = static_cast<size_t>(-1);  // bytes it will still take

 private:
  std::string bytes_;
  size_t at_ = 0;
  bool* destroyed_;
};

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_MEMORY_STREAM_H_
