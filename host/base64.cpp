/*
 * Encodes bytes as base64 digits and decodes them back, each direction filling a fixed stack
 * buffer and appending it to the output string whenever it is exactly full, then once more at the
 * end. Decoding looks each character up in a 256-entry table built on the first call, where -1
 * marks any byte that is not a digit.
 */
#include "host/base64.h"

#include <cstddef>
#include <cstring>

namespace vantoki {
namespace {

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a base64 digit, or -1 for one that is none.
struct Base64Values {
  signed char of[256];
  Base64Values() {
    std::memset(of, -1, sizeof of);
    for (int i = 0; i < 64; ++i) {
      of[static_cast<unsigned char>(kBase64[i])] = static_cast<signed char>(i);
    }
  }
};

int base64Digit(char c) {
  static const Base64Values values;
  return values.of[static_cast<unsigned char>(c)];
}

}  // namespace

void appendBase64(const std::string& bytes, std::string* out) {
  char piece[4096];
  std::size_t used = 0;
  const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes packed into 24 bits, each 6-bit slice picking a digit: "foo" gives 0x666F6F,
    // whose top slice 0x19 (25) is 'Z'.
    const unsigned value = from[i] << 16 | from[i + 1] << 8 | from[i + 2];
    piece[used++] = kBase64[value >> 18];
    piece[used++] = kBase64[(value >> 12) & 63];
    piece[used++] = kBase64[(value >> 6) & 63];
    piece[used++] = kBase64[value & 63];
    // used grows by four and 4096 is a multiple of four, so the buffer fills exactly and no group
    // is split.
    if (used == sizeof piece) {
      out->append(piece, used);
      used = 0;
    }
  }
  out->append(piece, used);
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  // One or two bytes are left, the missing ones read as zero: one byte gives two digits and "=="
  // ("f" to "Zg=="), two give three digits and "=".
  const unsigned value =
      from[i] << 16 | (left > 1 ? static_cast<unsigned>(from[i + 1]) << 8 : 0);
  out->push_back(kBase64[value >> 18]);
  out->push_back(kBase64[(value >> 12) & 63]);
  out->push_back(left > 1 ? kBase64[(value >> 6) & 63] : '=');
  out->push_back('=');
}

bool bytesOfBase64(const std::string& text, std::string* bytes) {
  if (text.size() % 4 != 0) return false;
  bytes->clear();
  bytes->reserve(text.size() / 4 * 3);
  char piece[3072];
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is counted only in the last group; an "=" anywhere else reaches base64Digit, which
    // answers -1, and the text is refused.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // One "=" at position 2 means the group ends in a digit after its padding, as in "Zg=A".
    if (pad == 1 && text[i + 2] == '=') return false;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = k >= 4 - pad ? 0 : base64Digit(text[i + k]);
      if (digit < 0) return false;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    piece[used++] = static_cast<char>(value >> 16);
    if (pad < 2) piece[used++] = static_cast<char>((value >> 8) & 255);
    if (pad < 1) piece[used++] = static_cast<char>(value & 255);
    // Every group but the last adds three bytes and 3072 is a multiple of three, so the buffer
    // fills exactly.
    if (used == sizeof piece) {
      bytes->append(piece, used);
      used = 0;
    }
  }
  bytes->append(piece, used);
  return true;
}

}  // namespace vantoki
