/*
 * Passes each operation of the filter on to one owned inner stream, which starts as a FileStream
 * made in the constructor. Every forwarding method first checks for a null inner stream and
 * answers 0 without calling anything. read, readByte, write and writeByte call the hooks only
 * after the inner stream has answered, and hand them the count it answered. attach and setStream
 * both replace the inner stream through replaceStream, which deletes the old one.
 */
#include "stream/stream_filter.h"

#include <cstdlib>

#include "stream/file_stream.h"

namespace vantoki {

// The allocation may answer null instead of throwing, which is why every method below checks
// innerStream first.
StreamFilter::StreamFilter() : innerStream(new FileStream) {}

void* StreamFilter::operator new(std::size_t size) noexcept {
  return std::malloc(size);
}

void StreamFilter::operator delete(void* filter) noexcept { std::free(filter); }

StreamFilter::~StreamFilter() { delete innerStream; }

int32_t StreamFilter::open(const char* path, int32_t mode) {
  if (innerStream == nullptr) return 0;
  return innerStream->open(path, mode);
}

int32_t StreamFilter::attach(Stream* stream, const char* path, int32_t mode) {
  if (stream != nullptr) replaceStream(stream);
  // The qualified call runs this class's open even when a derived filter overrides open.
  return StreamFilter::open(path, mode);
}

void StreamFilter::setStream(Stream* stream) { replaceStream(stream); }

void StreamFilter::replaceStream(Stream* stream) {
  // Without this check, handing over the current stream would delete it and then keep the dangling
  // pointer.
  if (stream == innerStream) return;
  delete innerStream;
  innerStream = stream;
}

int32_t StreamFilter::close() {
  if (innerStream == nullptr) return 0;
  return innerStream->close();
}

int32_t StreamFilter::read(void* buffer, uint32_t count) {
  if (innerStream == nullptr) return 0;
  int32_t n = innerStream->read(buffer, count);
  // The hook gets n, not count, so at the end of the input it sees 0 bytes and touches nothing
  // past what was delivered.
  onRead(static_cast<uint8_t*>(buffer), n);
  return n;
}

uint8_t StreamFilter::readByte() {
  if (innerStream == nullptr) return 0;
  uint8_t byte = innerStream->readByte();
  // The hook always sees a count of 1, even when no byte came and readByte answered 0.
  onRead(&byte, 1);
  return byte;
}

int32_t StreamFilter::write(const void* buffer, uint32_t count) {
  if (innerStream == nullptr) return 0;
  int32_t n = innerStream->write(buffer, count);
  onWrite(static_cast<const uint8_t*>(buffer), n);
  return n;
}

int32_t StreamFilter::writeByte(uint8_t byte) {
  if (innerStream == nullptr) return 0;
  int32_t n = innerStream->writeByte(byte);
  uint8_t copy = byte;
  // n, the inner stream's answer of 1 or 0, becomes the hook's count, so an unwritten byte reaches
  // onWrite with count 0.
  onWrite(&copy, n);
  return n;
}

int32_t StreamFilter::seek(int32_t offset, int32_t origin) {
  if (innerStream == nullptr) return 0;
  return innerStream->seek(offset, origin);
}

int32_t StreamFilter::size() {
  if (innerStream == nullptr) return 0;
  return innerStream->size();
}

int32_t StreamFilter::tell() { return innerPosition(); }

int32_t StreamFilter::innerPosition() const {
  // Reads the protected field directly, as Stream's friendship allows; a seek on the inner stream
  // changes it only if that stream updates the field.
  return innerStream == nullptr ? 0 : innerStream->position;
}

void StreamFilter::onRead(uint8_t*, int32_t) {}

void StreamFilter::onWrite(const uint8_t*, int32_t) {}

}  // namespace vantoki
