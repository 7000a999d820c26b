#include "host/system/charset_conversion.h"

#include <algorithm>

namespace vantoki {
namespace {

// The whole characters handed to the system at once: bounds the code
// points held between decoding and encoding.
constexpr std::size_t kSliceBytes = 16 * 1024;

bool between(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// How many bytes the character that lead starts takes (1 for a byte that
// starts none), and which bytes may follow it.
std::size_t neededBytes(SourceCharset from, unsigned char lead) {
  if (lead < 0x80) return 1;
  if (from == SourceCharset::kUtf8) {
    if (between(lead, 0xC2, 0xDF)) return 2;
    if (between(lead, 0xE0, 0xEF)) return 3;
    if (between(lead, 0xF0, 0xF4)) return 4;
    return 1;
  }
  if (between(lead, 0xA1, 0xFE) || lead == 0x8E) return 2;
  if (lead == 0x8F) return 3;
  return 1;
}

bool fits(SourceCharset from, unsigned char lead, unsigned char trail) {
  if (from == SourceCharset::kUtf8) return between(trail, 0x80, 0xBF);
  if (lead == 0x8E) return between(trail, 0xA1, 0xDF);
  return between(trail, 0xA1, 0xFE);
}

}  // namespace

std::size_t frameCharacter(SourceCharset from, const unsigned char* bytes,
                           std::size_t left, bool* cut) {
  *cut = false;
  const std::size_t needed = neededBytes(from, bytes[0]);
  for (std::size_t k = 1; k < needed; ++k) {
    if (k >= left) {
      *cut = true;
      return k;
    }
    if (!fits(from, bytes[0], bytes[k])) return k;
  }
  return needed;
}

ShiftJisConverter::ShiftJisConverter(SourceCharset from) : from_(from) {
  codec_ = charset_system::open(from, &why_);
}

ShiftJisConverter::~ShiftJisConverter() {
  if (codec_ != nullptr) charset_system::close(codec_);
}

bool ShiftJisConverter::ready(std::string* why) const {
  if (codec_ == nullptr) *why = why_;
  return codec_ != nullptr;
}

void ShiftJisConverter::feed(const char* text, std::size_t count,
                             std::string* out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  // First the character that the last piece cut off: the bytes kept so far
  // all fit, so at most the byte that does not fit goes back.
  while (pendingCount_ > 0 && count > 0) {
    pending_[pendingCount_++] = *bytes++;
    --count;
    bool cut = false;
    const std::size_t length =
        frameCharacter(from_, pending_, pendingCount_, &cut);
    if (cut) continue;
    if (length == neededBytes(from_, pending_[0])) {
      convertWhole(pending_, length, out);
    } else {
      out->append(kReplacementReference);
      ++invalid_;
    }
    bytes -= pendingCount_ - length;
    count += pendingCount_ - length;
    pendingCount_ = 0;
  }
  if (pendingCount_ > 0) return;  // still cut off: the piece was too short
  const std::size_t at = convertFramed(bytes, count, out);
  std::copy(bytes + at, bytes + count, pending_);
  pendingCount_ = count - at;
}

std::size_t ShiftJisConverter::convertFramed(const unsigned char* bytes,
                                             std::size_t count,
                                             std::string* out) {
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < count) {
    if (bytes[at] < 0x80) {
      ++at;
    } else {
      bool cut = false;
      const std::size_t length =
          frameCharacter(from_, bytes + at, count - at, &cut);
      if (cut) break;
      if (length < neededBytes(from_, bytes[at]) ||
          neededBytes(from_, bytes[at]) == 1) {
        // Broken as framed: the system never sees it, for a system may
        // read more into it (Windows' EUC-JP takes a lead byte and an
        // ASCII byte for a character of JIS X 0212).
        convertWhole(bytes + start, at - start, out);
        out->append(kReplacementReference);
        ++invalid_;
        at += length;
        start = at;
        continue;
      }
      at += length;
    }
    if (at - start >= kSliceBytes) {
      convertWhole(bytes + start, at - start, out);
      start = at;
    }
  }
  convertWhole(bytes + start, at - start, out);
  return at;
}

void ShiftJisConverter::finish(std::string* out) {
  if (pendingCount_ == 0) return;
  out->append(kReplacementReference);
  ++invalid_;
  pendingCount_ = 0;
}

void ShiftJisConverter::convertWhole(const unsigned char* bytes,
                                     std::size_t count, std::string* out) {
  while (count > 0) {
    codePoints_.clear();
    const std::size_t took =
        charset_system::decode(codec_, bytes, count, &codePoints_);
    encode(codePoints_.data(), codePoints_.size(), out);
    bytes += took;
    count -= took;
    if (count == 0) break;
    // A sequence the system refuses: one replacement for it, as framed.
    bool cut = false;
    const std::size_t length = frameCharacter(from_, bytes, count, &cut);
    out->append(kReplacementReference);
    ++invalid_;
    bytes += length;
    count -= length;
  }
}

void ShiftJisConverter::encode(const char32_t* codePoints, std::size_t count,
                               std::string* out) {
  while (count > 0) {
    const std::size_t took =
        charset_system::encode(codec_, codePoints, count, out);
    codePoints += took;
    count -= took;
    if (count == 0) break;
    out->append("&#" + std::to_string(static_cast<std::uint32_t>(*codePoints)) +
                ";");
    ++codePoints;
    --count;
  }
}

bool shiftJisOfUtf8(const std::string& utf8, std::string* sjis) {
  ShiftJisConverter converter(SourceCharset::kUtf8);
  std::string why;
  if (!converter.ready(&why)) return false;
  sjis->clear();
  converter.feed(utf8.data(), utf8.size(), sjis);
  converter.finish(sjis);
  return converter.invalid() == 0;
}

}  // namespace vantoki
