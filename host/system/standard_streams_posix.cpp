/*
 * On POSIX, text goes out byte for byte and the streams need no mode switching.
 */
#include "host/system/standard_streams.h"

#include <unistd.h>

#include <cerrno>

namespace vantoki {

std::size_t writeText(std::FILE* stream, const char* text, std::size_t count) {
  return std::fwrite(text, 1, count, stream);
}

// A failed write that left errno zero still reports EIO.
int standardOutputError() { return errno != 0 ? errno : EIO; }

void useBinaryStandardOutput() {}  // POSIX streams never translate

void useBinaryStandardInput() {}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace vantoki
