// The host's paths: the folders it looks in (its own, the installed
// plug-in's, the system's and the user's settings), a path's folder and
// absolute form, opening a file by its UTF-8 name, and a path in the form
// that the plug-in's protocol takes. (What stands at a path that a user
// names, and the links there, is file_paths.h.)
//
// Every text here is UTF-8, file names included: on Windows each call goes
// through the system's wide (UTF-16) functions, so that any name works
// whatever the ANSI code page; only the plug-in, whose protocol takes a
// path in the ANSI code page, is handed another form (pluginPathOf).
//
// Implemented for Windows (paths_windows.cpp) and for Linux: paths_posix.cpp
// holds what any POSIX system has, and paths_linux.cpp the rest (the
// program's own path).
#ifndef VANTOKI_HOST_SYSTEM_PATHS_H_
#define VANTOKI_HOST_SYSTEM_PATHS_H_

#include <cstdio>
#include <string>

namespace vantoki {

// The folder, relative to the host's own, where an installation puts the
// plug-in (POSIX: ../lib/vantoki, where `cmake --install` and the Debian
// package put it); empty where it stands beside the host alone (Windows).
extern const char kInstalledPluginFolder[];

// The system-wide settings folder, where the Debian package puts its
// vantoki.dat (POSIX: /etc/vantoki); empty where there is none (Windows).
// A build with the tests names a folder inside its own tree instead (see
// CMakeLists.txt), so that the tests never read the machine's.
extern const char kSystemSettingsFolder[];

// Whether the system has a user's base folder for settings at all (POSIX:
// yes; Windows: no).
extern const bool kHasUserSettingsFolder;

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

// Stores the folder of the running program in *out (as directoryOf gives
// it). Answers false when it cannot be told.
bool executableDirectory(std::string* out);

// The folder part of path, without its last separator: "." for a bare
// file name, and a root ("/", "C:\") kept whole. On Windows "\" and "/"
// both separate (no byte of a UTF-8 character but "\" itself equals "\").
std::string directoryOf(const std::string& path);

// The last part of path, after its last separator (on Windows also after a
// drive's "C:"): the whole path when it has none, and empty when it ends
// in a separator. path is its folder's name (as given) and this part.
std::string fileNameOf(const std::string& path);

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

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_PATHS_H_
