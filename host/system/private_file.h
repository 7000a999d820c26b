// A private file for one page: made new in the system's temp folder, for
// the user alone, to hand a downloaded page to the plug-in by its path.
//
// Its name is "vantoki-page-" and 16 hex digits (randomName), and its
// owner holds it from its creation to its removal, so that a run that ends
// without removing it (a crash, a kill, a forced end) leaves a file that a
// later run can tell from a live one: on POSIX an flock through a
// descriptor of its own, which the system lets go when the process ends,
// however it ends; on Windows a handle that shares no deletion, which the
// system closes then, so that until then no one can delete the file. The
// owner removes the file while it still holds it (on Windows, where its
// own handle stands in the way, just after it lets go), and a name that
// no one holds is what a run that ended left (removeOrphanedPrivateFiles).
#ifndef VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_
#define VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantoki {

// The start of a private file's name, in the temp folder.
constexpr char kPrivateFileStart[] = "vantoki-page-";

// What holds a private file (a descriptor on POSIX, a HANDLE on Windows);
// kNoHold for none.
constexpr intptr_t kNoHold = -1;

// Creates a new file in the system's temp folder (TMPDIR, else /tmp, on
// POSIX; GetTempPath on Windows): created exclusively, so never an existing
// file or a link, readable and writable by the user alone, and held (see
// above). Answers the file open for writing bytes, with its path in *path
// and its hold in *hold (which outlasts the stream: closing the stream
// lets the plug-in open the file, and keeps the hold); or null, with a
// description of the failure in *error.
std::FILE* createPrivateFile(std::string* path, intptr_t* hold,
                             std::string* error);

// Removes the private file at path and lets go of its hold (kNoHold: only
// removes it).
void removePrivateFile(const std::string& path, intptr_t hold);

// Removes the private files in the temp folder that their runs left: the
// plain files of this user named as a private file is, that no process
// holds (POSIX: the file's flock can be taken, and the name still leads to
// the file then; Windows: the system lets it be deleted), never a link, a
// folder or any other name. Answers how many it removed. On POSIX a file
// just made, whose maker has not yet taken its lock, may be taken: its
// maker, which takes the lock before it writes a byte, then finds the lock
// taken or the name gone, and makes another.
int removeOrphanedPrivateFiles();

// Removes the file at path (a link itself, never what it leads to);
// answers false when it could not.
bool removeFile(const std::string& path);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_
