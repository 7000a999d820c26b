// The content codings of a response's body (its Content-Encoding headers):
// which of them the host undoes, and the undoing, for both HTTP clients
// (http_client_curl.cpp, http_client_winhttp.cpp), so that a page reaches
// the caller's HttpSink as the server has it, or not at all.
//
// The codings are undone in the reverse of the order they are named in,
// with zlib: gzip (and its old name x-gzip), and deflate, taken with its
// zlib wrapper as HTTP defines it or without one (raw deflate data, as
// some servers send it and browsers take it): the first two bytes tell
// which. identity is the body as it is. A response that names any other
// coding (br, zstd, compress, a name of its own), more than
// kMostContentCodings codings, or more than kMostContentEncodingHeaders
// Content-Encoding headers is refused before any of its body is read.
// Each coding more multiplies the work that one received byte may cost
// (deflate data decodes to at most about a thousand times its size), so
// the codings are few.
#ifndef VANTOKI_HOST_SYSTEM_CONTENT_CODING_H_
#define VANTOKI_HOST_SYSTEM_CONTENT_CODING_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/system/http_client.h"

namespace vantoki {

constexpr std::size_t kMostContentCodings = 2;
constexpr std::size_t kMostContentEncodingHeaders = 16;

enum class ContentCoding {
  kGzip,
  kDeflate
};

struct ContentCodings {
  // The codings to undo, in the order the server applied them (as named);
  // empty for the body as it is.
  std::vector<ContentCoding> codings;
  // Why the response is refused, its coding's name as the server sent it
  // (the caller escapes it); empty when it is not.
  std::string refusal;
};

// The codings that values, every Content-Encoding header of a response in
// order (each a comma-separated list), name. A name is taken in any case,
// without the blanks around it; an empty element is passed over.
ContentCodings readContentCodings(const std::vector<std::string>& values);

// Undoes a body's codings as it comes, and hands what they decode to to the
// sink: the sink's bound counts the page's bytes, so that a small body that
// decodes to a large one is held to it, in bounded memory. A gzip coding's
// data may hold several members one after another; bytes after the end of
// a deflate coding's data are damage.
class ContentDecoder {
 public:
  enum class Fault {
    kNone,
    kStopped,  // the sink ended the exchange
    kDamaged,
    kNoMemory
  };

  // codings as readContentCodings answered them (at most
  // kMostContentCodings); sink takes the page's bytes.
  ContentDecoder(const std::vector<ContentCoding>& codings, HttpSink* sink);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Decodes the next size bytes of the body and hands what they decode to
  // to the sink. False, with fault() saying why, when the bytes are
  // damaged, memory runs out or the sink ends the exchange; nothing more
  // may be written then.
  bool write(const char* bytes, std::size_t size);

  Fault fault() const { return fault_; }

  // Why the body is not the page when it ends here: its data damaged or cut
  // short (each coding's data must end where the body ends), or memory ran
  // out, naming the coding. Empty when it is the page, and when the sink
  // ended the exchange.
  std::string failure() const;

 private:
  struct Layer;
  bool pass(std::size_t layer, const char* bytes, std::size_t size);
  bool inflateInto(std::size_t layer, const char* bytes, std::size_t size);
  bool failed(std::size_t layer, Fault fault);

  std::unique_ptr<Layer[]> layers_;  // the last applied coding first
  std::size_t count_;
  HttpSink* sink_;
  Fault fault_ = Fault::kNone;
  std::size_t faultLayer_ = 0;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_CONTENT_CODING_H_
