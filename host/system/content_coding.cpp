#include "host/system/content_coding.h"

#include <zlib.h>

#include <algorithm>

namespace vantoki {

namespace {

// Whether text is name (lower-case ASCII) in any case.
bool isName(const std::string& text, const char* name) {
  std::size_t at = 0;
  for (; at < text.size() && name[at] != '\0'; ++at) {
    char c = text[at];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[at]) return false;
  }
  return at == text.size() && name[at] == '\0';
}

// value[begin, end) without the blanks around it.
std::string trimmed(const std::string& value, std::size_t begin,
                    std::size_t end) {
  while (begin < end && (value[begin] == ' ' || value[begin] == '\t')) {
    ++begin;
  }
  while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t')) {
    --end;
  }
  return value.substr(begin, end - begin);
}

// Whether the first two bytes of deflate data open a zlib wrapper: the
// compression method deflate, a window of at most 32 KiB, and the check
// bits right. Raw deflate data from any encoder starts otherwise: its
// first block, were it stored, would have these bits of padding zero.
bool opensZlibWrapper(const unsigned char* head) {
  return (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 &&
         ((head[0] << 8) | head[1]) % 31 == 0;
}

const char* nameOf(ContentCoding coding) {
  return coding == ContentCoding::kGzip ? "gzip" : "deflate";
}

}  // namespace

ContentCodings readContentCodings(const std::vector<std::string>& values) {
  ContentCodings result;
  if (values.size() > kMostContentEncodingHeaders) {
    result.refusal = "the server sent more than " +
                     std::to_string(kMostContentEncodingHeaders) +
                     " Content-Encoding headers";
    return result;
  }
  std::vector<ContentCoding> codings;
  for (const std::string& value : values) {
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t end = std::min(value.find(',', at), value.size());
      const std::string name = trimmed(value, at, end);
      at = end + 1;
      if (name.empty() || isName(name, "identity")) continue;
      if (isName(name, "gzip") || isName(name, "x-gzip")) {
        codings.push_back(ContentCoding::kGzip);
      } else if (isName(name, "deflate")) {
        codings.push_back(ContentCoding::kDeflate);
      } else {
        result.refusal =
            "the server sent the page in a content coding that the host does "
            "not decode: " +
            name;
        return result;
      }
    }
  }
  if (codings.size() > kMostContentCodings) {
    result.refusal = "the server sent the page in more than " +
                     std::to_string(kMostContentCodings) + " content codings";
    return result;
  }
  result.codings = codings;
  return result;
}

// One coding's decoder.
struct ContentDecoder::Layer {
  ContentCoding coding = ContentCoding::kGzip;
  z_stream stream{};
  bool started = false;
  // The data so far ends where the coding's data (a gzip member) ends.
  bool ended = false;
  // The first two bytes of deflate data, which tell whether a zlib wrapper
  // holds it.
  unsigned char head[2] = {0, 0};
  std::size_t headCount = 0;

  ~Layer() {
    if (started) inflateEnd(&stream);
  }
};

ContentDecoder::ContentDecoder(const std::vector<ContentCoding>& codings,
                               HttpSink* sink)
    : layers_(new Layer[codings.size()]), count_(codings.size()), sink_(sink) {
  for (std::size_t i = 0; i < count_; ++i) {
    layers_[i].coding = codings[count_ - 1 - i];
  }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::write(const char* bytes, std::size_t size) {
  // zlib counts its input in 32 bits.
  constexpr std::size_t kMostAtOnce = 1 << 20;
  while (size > 0 && fault_ == Fault::kNone) {
    const std::size_t part = std::min(size, kMostAtOnce);
    if (!pass(0, bytes, part)) return false;
    bytes += part;
    size -= part;
  }
  return fault_ == Fault::kNone;
}

// Hands size bytes to the layer's decoder, or to the sink past the last.
bool ContentDecoder::pass(std::size_t layer, const char* bytes,
                          std::size_t size) {
  if (layer == count_) {
    return sink_->body(bytes, size) || failed(layer, Fault::kStopped);
  }
  Layer& at = layers_[layer];
  if (!at.started) {
    int windowBits = 16 + MAX_WBITS;  // a gzip wrapper
    if (at.coding == ContentCoding::kDeflate) {
      for (; at.headCount < 2 && size > 0; --size) {
        at.head[at.headCount++] = static_cast<unsigned char>(*bytes++);
      }
      if (at.headCount < 2) return true;
      windowBits = opensZlibWrapper(at.head) ? MAX_WBITS : -MAX_WBITS;
    }
    if (inflateInit2(&at.stream, windowBits) != Z_OK) {
      return failed(layer, Fault::kNoMemory);
    }
    at.started = true;
    if (at.coding == ContentCoding::kDeflate &&
        !inflateInto(layer, reinterpret_cast<const char*>(at.head), 2)) {
      return false;
    }
  }
  return inflateInto(layer, bytes, size);
}

// Decodes size bytes with the layer's started decoder, and passes what
// they decode to to the next layer.
bool ContentDecoder::inflateInto(std::size_t layer, const char* bytes,
                                 std::size_t size) {
  Layer& at = layers_[layer];
  z_stream& stream = at.stream;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  stream.avail_in = static_cast<uInt>(size);
  for (;;) {
    if (at.ended) {
      if (stream.avail_in == 0) return true;
      // Another gzip member follows; bytes after deflate data are damage.
      if (at.coding != ContentCoding::kGzip) {
        return failed(layer, Fault::kDamaged);
      }
      inflateReset(&stream);
      at.ended = false;
    }
    char decoded[16384];
    stream.next_out = reinterpret_cast<Bytef*>(decoded);
    stream.avail_out = sizeof decoded;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) return failed(layer, Fault::kNoMemory);
    // No progress without more input.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) return true;
    if (result != Z_OK && result != Z_STREAM_END) {
      return failed(layer, Fault::kDamaged);
    }
    const std::size_t count = sizeof decoded - stream.avail_out;
    if (count > 0 && !pass(layer + 1, decoded, count)) return false;
    at.ended = result == Z_STREAM_END;
    // A full buffer may leave decoded bytes inside zlib, input or none.
    if (!at.ended && stream.avail_in == 0 && stream.avail_out > 0) {
      return true;
    }
  }
}

bool ContentDecoder::failed(std::size_t layer, Fault fault) {
  if (fault_ == Fault::kNone) {
    fault_ = fault;
    faultLayer_ = layer;
  }
  return false;
}

std::string ContentDecoder::failure() const {
  const char* name =
      faultLayer_ < count_ ? nameOf(layers_[faultLayer_].coding) : "";
  switch (fault_) {
    case Fault::kStopped: return std::string();
    case Fault::kDamaged:
      return std::string("the page's ") + name + " data is damaged";
    case Fault::kNoMemory:
      return std::string("out of memory while decoding the page's ") + name +
             " data";
    case Fault::kNone: break;
  }
  for (std::size_t i = 0; i < count_; ++i) {
    if (!layers_[i].ended) {
      return std::string("the page's ") + nameOf(layers_[i].coding) +
             " data is cut short";
    }
  }
  return std::string();
}

}  // namespace vantoki
