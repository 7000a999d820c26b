// What the command-line host (and the tests, which call the plug-in as a
// host does) need from the operating system: the command line, opening
// files by name, loading the plug-in at run time, finding the program's
// directory, naming a file for the plug-in, checking a block's recorded
// size, turning the plug-in's Shift_JIS answers into UTF-8 for the
// terminal, and the process id.
//
// Every text here is UTF-8, file names included: on Windows each call goes
// through the system's wide (UTF-16) functions, so that any name works
// whatever the ANSI code page; only the plug-in, whose protocol takes a
// path in the ANSI code page, is handed another form (pluginPathOf).
//
// Implemented for Windows (host_platform_windows.cpp) and for Linux:
// host_platform_posix.cpp holds what any POSIX system has, and
// host_platform_linux.cpp the rest (the program's own path).
#ifndef VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
#define VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace vantoki {

// The plug-in's file name on this platform, looked for beside the host.
extern const char kPluginFileName[];

// The folder, relative to the host's own, where an installation puts the
// plug-in (POSIX: ../lib/vantoki, where `cmake --install` and the Debian
// package put it); empty where it stands beside the host alone (Windows).
extern const char kInstalledPluginFolder[];

// The command line's arguments in UTF-8, the program's name first. Windows:
// read as UTF-16 from the system (GetCommandLineW, CommandLineToArgvW), so
// that no character goes through the ANSI code page, which would turn what
// it lacks into a lookalike ("niño" into "nino", a fullwidth quote into a
// real one) or "?"; argc and argv are not used. POSIX: argv as it is (in
// the locale's character set, UTF-8 nearly always).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Opens the file at path as std::fopen does with mode (Windows: _wfopen, so
// that any name opens). Null with errno set when it cannot.
std::FILE* openFile(const std::string& path, const char* mode);

// The path as the plug-in's protocol takes it: POSIX, path as it is;
// Windows, bytes in the ANSI code page (Shift_JIS under code page 932).
// Answers true with *out when the path can be written so exactly: path
// itself when every character fits the code page (converted without best
// fit, and checked by converting back), else the file's short (8.3) path
// when the volume keeps one that fits. Answers false when neither does:
// then *out holds path with each character that the code page lacks as "?",
// which no Windows file name may hold, so that it opens nothing (never a
// lookalike's file), and a caller that needs the file hands the plug-in a
// copy in a folder that fits.
bool pluginPathOf(const std::string& path, std::string* out);

// Writes count bytes of UTF-8 text to stream, as std::fwrite does (answers
// the bytes written; errno set on a failure). To a Windows console the
// text goes as UTF-16 (WriteConsoleW, after the stream's buffered bytes),
// so that every character shows whatever the console's code page; a file
// or a pipe, and any POSIX stream, gets the UTF-8 bytes.
std::size_t writeText(std::FILE* stream, const char* text, std::size_t count);

// The system-wide settings folder, where the Debian package puts its
// vantoki.dat (POSIX: /etc/vantoki); empty where there is none (Windows).
// A build with the tests names a folder inside its own tree instead (see
// CMakeLists.txt), so that the tests never read the machine's.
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
// file name, and a root ("/", "C:\") kept whole. On Windows "\" and "/"
// both separate (no byte of a UTF-8 character but "\" itself equals "\").
std::string directoryOf(const std::string& path);

// Whether path names a directory (a link to one included).
bool isDirectory(const std::string& path);

// The user's base folder for settings: on POSIX $XDG_CONFIG_HOME when it
// is an absolute path, else $HOME/.config when HOME is one (an empty or
// relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules
// say). False when there is none: without a HOME, and on Windows, where a
// host hands load the plug-in's folder.
bool userConfigDirectory(std::string* out);

// Whether the system has a user's base folder for settings at all (POSIX:
// yes; Windows: no).
extern const bool kHasUserSettingsFolder;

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

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
