// What the command-line host (and the tests, which call the plug-in as a
// host does) need from the operating system: loading the plug-in at run
// time, finding the program's directory, checking a block's recorded size,
// turning the plug-in's Shift_JIS answers into UTF-8 for the terminal, and
// the process id.
//
// Implemented for Windows (host_platform_windows.cpp) and for Linux:
// host_platform_posix.cpp holds what any POSIX system has, and
// host_platform_linux.cpp the rest (the program's own path).
#ifndef VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
#define VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_

#include <cstddef>
#include <string>

#include "platform/win32.h"

namespace vantoki {

// The plug-in's file name on this platform, looked for beside the host.
extern const char kPluginFileName[];

// The folder, relative to the host's own, where an installation puts the
// plug-in (POSIX: ../lib/vantoki, where `cmake --install` and the Debian
// package put it); empty where it stands beside the host alone (Windows).
extern const char kInstalledPluginFolder[];

// The system-wide settings folder, where the Debian package puts its
// vantoki.dat (POSIX: /etc/vantoki); empty where there is none (Windows).
extern const char kSystemSettingsFolder[];

// Loads the library at path. Answers an opaque handle, or null with a
// description of the failure in message (always NUL-terminated).
void* openLibrary(const char* path, char* message, std::size_t capacity);

// The address of the exported function name, or null when it is missing.
void* librarySymbol(void* library, const char* name);

// Unloads a library from openLibrary; null is ignored.
void closeLibrary(void* library);

// Stores the folder of the running program in *out (as directoryOf gives
// it). Answers false when it cannot be told.
bool executableDirectory(std::string* out);

// How a conversion to UTF-8 ended.
enum class Conversion {
  kDone,
  kOutOfMemory,
  kTooLarge,     // the text is too large for the system's conversion
  kNoConverter,  // the system's converter could not be started
};

// What a failed conversion's status means, as a short phrase for a message;
// the empty text for kDone.
inline const char* conversionFailure(Conversion status) {
  switch (status) {
    case Conversion::kDone: return "";
    case Conversion::kOutOfMemory: return "out of memory";
    case Conversion::kTooLarge: return "the text is too large to convert";
    case Conversion::kNoConverter:
      return "the system's converter from Shift_JIS (code page 932) could "
             "not be started";
  }
  return "the conversion failed";
}

// The folder part of path, without its last separator: "." for a bare
// file name, and a root ("/", "C:\") kept whole. On Windows the separators
// ("\" and "/") are found character by character in the ANSI code page,
// so the trail byte of a Shift_JIS character that equals "\" is never
// taken for one.
std::string directoryOf(const std::string& path);

// Whether path names a directory (a link to one included).
bool isDirectory(const std::string& path);

// The user's base folder for settings: on POSIX $XDG_CONFIG_HOME when it
// is an absolute path, else $HOME/.config when HOME is one (an empty or
// relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules
// say). False when there is none: without a HOME, and on Windows, where a
// host hands load the plug-in's folder.
bool userConfigDirectory(std::string* out);

// path made absolute against the current folder (as it stands now); an
// absolute path as it is. On Windows the system's own rules apply (a
// drive-relative path included), and a relative path is never handed to
// the library search, which would look elsewhere first.
std::string absolutePath(const std::string& path);

// Converts count bytes of Shift_JIS (code page 932) text to UTF-8. On
// kDone, *out is a malloc'd buffer of *outCount bytes followed by a NUL,
// which the caller frees; on any other answer *out is null. A byte that
// starts no valid character comes out as U+FFFD.
Conversion shiftJisToUtf8(const char* bytes, std::size_t count, char** out,
                          std::size_t* outCount);

// Stores in *size the byte count that the system records for a block from
// GlobalAlloc, and answers true; answers false where the system records
// none (POSIX, where a block is plain malloc memory).
bool recordedBlockSize(HGLOBAL block, std::size_t* size);

// The running program's process id, to keep the files of programs that
// run side by side apart.
int processId();

// The bytes this process has read from files and devices through the
// system so far (Linux: rchar of /proc/self/io; Windows: the process's read
// transfer count). Answers false where the system does not count them.
bool bytesReadByProcess(long long* bytes);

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

// Takes the character set of the command line's text from the user's
// locale (POSIX: LC_CTYPE from the environment, so that the HTTP library
// reads an international host name in a UTF-8 locale; only the character
// set, not the number format or the messages). Windows: nothing to do.
void useTheLocalesCharacterSet();

// Text of the command line (an argument) in UTF-8: on Windows converted
// from the ANSI code page, in which the program receives its arguments; on
// POSIX as it is (in the locale's character set, UTF-8 nearly always).
std::string argumentToUtf8(const std::string& text);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
