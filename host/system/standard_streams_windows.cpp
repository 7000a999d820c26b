/*
 * Sends UTF-8 to a console as UTF-16 pieces through WriteConsoleW and leaves files and pipes to
 * fwrite; also maps pipe-closing system errors to EPIPE and sets binary stream modes.
 */
#include "host/system/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {

std::size_t writeText(std::FILE* stream, const char* text, std::size_t count) {
  const HANDLE console =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode fails for files and pipes, which then take plain bytes; an empty write never
  // reaches the console.
  if (count == 0 || !GetConsoleMode(console, &mode)) {
    return std::fwrite(text, 1, count, stream);
  }
  // Bytes already buffered in the stream must go out first, or the output comes out of order.
  if (std::fflush(stream) != 0) return 0;
  const std::wstring wide = wideText(std::string(text, count));
  // In pieces that every console takes, never between the two halves of a
  // surrogate pair.
  for (std::size_t at = 0; at < wide.size();) {
    DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
    // Example: with more text left, a high surrogate as the piece's 8192nd unit shortens the piece
    // to 8191, so the pair goes together.
    if (at + piece < wide.size() && piece > 1 &&
        IS_HIGH_SURROGATE(wide[at + piece - 1])) {
      --piece;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + at, piece, &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return 0;
    }
    at += written;
  }
  return count;
}

int standardOutputError() {
  const int error = errno != 0 ? errno : EIO;
  // Windows says ERROR_NO_DATA ("the pipe is being closed"), Wine
  // ERROR_PIPE_NOT_CONNECTED.
  switch (GetLastError()) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    default: return error;
  }
}

void useBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void useBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace vantoki
