// The host's standard streams: writing UTF-8 text so that a console shows
// every character, telling why a write to standard output failed, passing
// bytes through unchanged, and whether standard output is a terminal.
//
// Implemented in standard_streams_posix.cpp and standard_streams_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_STANDARD_STREAMS_H_
#define VANTOKI_HOST_SYSTEM_STANDARD_STREAMS_H_

#include <cstddef>
#include <cstdio>

namespace vantoki {

// Writes count bytes of UTF-8 text to stream, as std::fwrite does (answers
// the bytes written; errno set on a failure). To a Windows console the
// text goes as UTF-16 (WriteConsoleW, after the stream's buffered bytes),
// so that every character shows whatever the console's code page; a file
// or a pipe, and any POSIX stream, gets the UTF-8 bytes.
std::size_t writeText(std::FILE* stream, const char* text, std::size_t count);

// The error of a write to standard output that has just failed, from
// errno (EIO when it says nothing): EPIPE when the reader has gone, a
// closed pipe, which Windows' C runtime reports as EINVAL and the system
// as a pipe error of its own. Call it right after the failed call.
int standardOutputError();

// Makes standard output pass bytes through unchanged (no line-end
// translation), for printing answers exactly as the plug-in gave them.
void useBinaryStandardOutput();

// Makes standard input pass bytes through unchanged, for reading a page
// from it exactly as it comes.
void useBinaryStandardInput();

// Whether standard output is a terminal (a console on Windows).
bool standardOutputIsTerminal();

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_STANDARD_STREAMS_H_
