// StreamFilter: a decorator that owns one inner Stream and passes each
// operation on to it, with two hooks for derived filters.
//
// The filter is not itself a Stream, so filters do not nest. A stream handed
// to attach or setStream becomes the filter's: it is destroyed when it is
// replaced and when the filter is destroyed.
//
// Without an inner stream (making the FileStream failed, or setStream was
// given null) open, close, read, readByte, write, writeByte, seek, size and
// tell answer 0 and do nothing else, and attach with a null stream answers 0.
#ifndef VANTOKI_STREAM_STREAM_FILTER_H_
#define VANTOKI_STREAM_STREAM_FILTER_H_

#include <cstddef>
#include <cstdint>

#include "stream/stream.h"

namespace vantoki {

class StreamFilter {
 public:
  // The inner stream is a new FileStream with no file open, or null when
  // the heap could not supply one.
  StreamFilter();
  // Destroys the inner stream (a FileStream closes its file).
  virtual ~StreamFilter();

  StreamFilter(const StreamFilter&) = delete;
  StreamFilter& operator=(const StreamFilter&) = delete;

  // Filters live where their owner puts them, on the stack in the system;
  // one made on the heap takes memory from malloc, and `new` answers null
  // when the heap is exhausted.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* filter) noexcept;

  // The inner stream's open.
  virtual int32_t open(const char* path, int32_t mode);

  // When stream is not null it replaces (and destroys) the inner stream.
  // Then answers the inner stream's open; with a null stream this is open.
  virtual int32_t attach(Stream* stream, const char* path, int32_t mode);

  // Destroys the inner stream and takes stream, null included, in its place.
  virtual void setStream(Stream* stream);

  // The inner stream's close.
  virtual int32_t close();

  // The inner stream's read; onRead sees the delivered bytes in the
  // caller's buffer before the caller does.
  virtual int32_t read(void* buffer, uint32_t count);

  // The inner stream's readByte, as onRead left it.
  virtual uint8_t readByte();

  // The inner stream's write; onWrite sees the bytes afterwards.
  virtual int32_t write(const void* buffer, uint32_t count);

  // The inner stream's writeByte; onWrite sees a copy of the byte.
  virtual int32_t writeByte(uint8_t byte);

  // The inner stream's seek.
  virtual int32_t seek(int32_t offset, int32_t origin);

  // The inner stream's size.
  virtual int32_t size();

  // The inner stream's position field.
  virtual int32_t tell();

  // Hook: sees bytes delivered by a read, where they are delivered from,
  // and may change them. Does nothing here.
  virtual void onRead(uint8_t* bytes, int32_t count);

  // Hook: sees bytes after they were written or taken into a buffer; they
  // can no longer change what is written. Does nothing here.
  virtual void onWrite(const uint8_t* bytes, int32_t count);

 protected:
  // The inner stream's position field (0 without an inner stream).
  int32_t innerPosition() const;

  // Destroys the inner stream and takes stream (null included) in its
  // place; the current inner stream itself is kept.
  void replaceStream(Stream* stream);

  Stream* innerStream;
};

}  // namespace vantoki

#endif  // VANTOKI_STREAM_STREAM_FILTER_H_
