// host/system/: the host's system services, each one interface with a POSIX
// and a Windows file that only call the system.
//
// Replacing a file's contents atomically: a reader, or a run that starts
// after a crash, finds either the old contents or the new ones, whole,
// never a mixture or a cut-off file.
//
// The new contents go to a new file in the target's own folder (so that
// the rename stays within one file system), created exclusively under a
// name of its own, "TARGET.new-PID-N"; they are flushed to the disk
// (fsync, FlushFileBuffers), and only then is the new file renamed over the
// target (rename; MoveFileEx with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH). On POSIX the folder is then flushed as well, so
// that the rename itself survives a power cut (a file system that cannot
// flush a folder is not an error). A symbolic link at the target is
// replaced by the file, not followed.
//
// Only a process that dies between the write and the rename (a crash, a
// kill) leaves its new file behind; the target is then as it was.
//
// Implemented in atomic_file_posix.cpp and atomic_file_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_ATOMIC_FILE_H_
#define VANTOKI_HOST_SYSTEM_ATOMIC_FILE_H_

#include <string>

namespace vantoki {

// Who may read a file that replaceFile makes where none was. On POSIX a
// target that exists keeps its permission bits. On Windows kOwnerOnly
// gives every new file a security descriptor for its owner alone, and
// kEveryoneReads the folder's inherited permissions.
enum class FileAccess {
  kOwnerOnly,     // 0600: a state file, whose page names may hold secrets
  kEveryoneReads  // 0644: a feed that a web server serves
};

// Makes the file at path hold exactly bytes, atomically (see above).
// Answers true when the rename is done; false when anything failed, with
// the target untouched, the new file removed, and one phrase in *error
// naming the target and the failure (the system's words, e.g. "No space
// left on device").
bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error);

// A test's view of the moment between write and rename. When a hook is
// set, replaceFile calls it with the new file's path once the new file is
// written, flushed and closed, just before the rename; a test's hook ends
// the process there, to show that a crash at that moment leaves the target
// whole. Null (the default) calls nothing. Only tests set it, before any
// replaceFile runs.
using BeforeRenameHook = void (*)(const std::string& newPath);
void setBeforeRenameHookForTesting(BeforeRenameHook hook);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_ATOMIC_FILE_H_
