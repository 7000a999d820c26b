// What the host needs to know of a file that a user names before it reads
// or writes it: what stands there (a plain file, a folder, or a device, a
// FIFO, a pipe, that must be written into and never replaced), where the
// symbolic links at the name lead, whether two names are one file, a name
// that the system would not keep as given, the names in a folder that
// begin alike, and the folders to make for a file that is to be created.
//
// Nothing here opens a FIFO or a device for longer than a look at it, so
// nothing here blocks. Implemented in file_paths_posix.cpp and
// file_paths_windows.cpp; makeFoldersFor and endsInDotOrSpace, the same on
// every system, in file_paths.cpp.
#ifndef VANTOKI_HOST_SYSTEM_FILE_PATHS_H_
#define VANTOKI_HOST_SYSTEM_FILE_PATHS_H_

#include <cstdio>
#include <functional>
#include <string>

namespace vantoki {

// What stands at a path, links followed.
enum class FileType {
  kMissing,  // nothing, a link that leads nowhere, or nothing the user may
             // look at
  kRegular,  // a plain file
  kFolder,
  kOther,  // a device (/dev/null; NUL and CON on Windows), a FIFO, a pipe
           // or a socket (/dev/stdout, a process substitution's /dev/fd/N)
};

// What stands at path, links followed; never blocks.
FileType fileTypeAt(const std::string& path);

// The name of the file that path leads to: where the symbolic links at its
// end point, each relative one taken against its link's folder, until a
// name that is no link (which may not exist yet: a link that leads nowhere
// names the file to be made). path itself when it is no link, and always on
// Windows. Answers false, with the system's words in *error, for a chain
// of links that does not end (a loop).
bool pathBehindLinks(const std::string& path, std::string* behind,
                     std::string* error);

// Whether a and b name one file: the same device and file number (POSIX
// st_dev and st_ino; Windows: the volume's serial number and the file
// index of GetFileInformationByHandle) when both exist; when neither does,
// the same nearest folder that exists (by its device and file number, so
// that a bind mount, a link or a junction to it is the same folder) and
// the same names below it, after the links at their ends are followed and
// "." and ".." resolved in their absolute paths (case ignored on Windows).
// A file that exists is never one that does not.
bool sameFile(const std::string& a, const std::string& b);

// Whether the last part of path ends in a dot or a space (and is neither
// "." nor ".."): Windows drops them when it opens the file (as a FAT or
// SMB file system mounted elsewhere may), so that such a name opens a file of
// another name ("st.json." opens st.json), and a name made from it (its
// lock, its new file) belongs to no file it opens.
bool endsInDotOrSpace(const std::string& path);

// What forEachNameStartingWith calls for each name: the name's part after
// the start, and whether the name is a plain file itself (not a link, a
// junction, a folder, a device or a FIFO; links are not followed).
using NameVisit = std::function<void(const std::string& rest, bool plain)>;

// Calls visit for each name in the folder of start that begins with the
// last part of start (case ignored on Windows), never "." or "..": start
// followed by rest is the path of the name, spelt as start is. visit may
// remove that name. Answers false when the folder cannot be read.
bool forEachNameStartingWith(const std::string& start, const NameVisit& visit);

// Makes the missing folders of path's folder, outermost first, as mkdir -p
// does, each for the user alone (0700 on POSIX, within the umask; the
// inherited permissions on Windows). Answers true when every missing
// folder is made, or none was missing (a file that stands where a folder
// should is left for the caller's next step to meet); false with one
// phrase in *error that names the folder that could not be made and why.
bool makeFoldersFor(const std::string& path, std::string* error);

// Makes one folder, for the user alone; the system's part of
// makeFoldersFor. Answers true when it is made; false with the system's
// words in *error.
bool makeFolder(const std::string& folder, std::string* error);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_FILE_PATHS_H_
