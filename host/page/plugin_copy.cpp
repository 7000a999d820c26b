/*
 * Turns a page in UTF-8 or EUC-JP into a Shift_JIS copy for the plug-in. writeShiftJisCopy reads
 * 64 KiB pieces and feeds each one to a ShiftJisConverter. writePiece checks and writes each
 * converted piece, sharing one running total with the loop so that the size bound covers the whole
 * copy.
 */
#include "host/page/plugin_copy.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/system/charset_conversion.h"
#include "host/system/interrupts.h"

namespace vantoki {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

// Writes converted to out within the bound; false with *why when it
// cannot.
bool writePiece(const std::string& converted, std::FILE* out,
                std::uint64_t maxBytes, std::uint64_t* written,
                std::string* why) {
  // Subtracting here cannot overflow: written only grows after this check passes, so it never
  // exceeds maxBytes.
  if (converted.size() > maxBytes - *written) {
    *why = "its Shift_JIS copy for the plug-in would be larger than " +
           std::to_string(maxBytes) + " bytes";
    return false;
  }
  *written += converted.size();
  errno = 0;
  if (!converted.empty() && std::fwrite(converted.data(), 1, converted.size(),
                                        out) != converted.size()) {
    *why = std::string("cannot write the temporary file: ") +
           std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace

bool writeShiftJisCopy(std::FILE* in, PageCharset from, std::FILE* out,
                       std::uint64_t maxBytes, std::uint64_t* invalid,
                       std::string* why) {
  *invalid = 0;
  ShiftJisConverter converter(from == PageCharset::kEucJp
                                  ? SourceCharset::kEucJp
                                  : SourceCharset::kUtf8);
  if (!converter.ready(why)) return false;
  std::vector<char> piece(kPieceBytes);
  std::string converted;
  std::uint64_t written = 0;
  for (;;) {
    if (interrupted()) {
      *why = "interrupted";
      return false;
    }
    errno = 0;
    const std::size_t n = std::fread(piece.data(), 1, piece.size(), in);
    // errno is taken right after fread, before the converter runs, so a read failure is reported
    // with its own cause.
    const int readError = errno;
    converted.clear();
    converter.feed(piece.data(), n, &converted);
    // A short read marks the end, whether from end of file or an error. A page of exactly 64 KiB
    // ends on the next read, which gives 0 bytes, and the converter is still finished then.
    const bool end = n < piece.size();
    if (end && !std::ferror(in)) converter.finish(&converted);
    *invalid = converter.invalid();
    // What was read before a failing read is still converted and written before the read error is
    // reported.
    if (!writePiece(converted, out, maxBytes, &written, why)) return false;
    if (!end) continue;
    if (!std::ferror(in)) return true;
    *why = std::string("cannot read the page: ") +
           std::strerror(readError != 0 ? readError : EIO);
    return false;
  }
}

}  // namespace vantoki
