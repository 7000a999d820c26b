// host/system/: the host's system services, each one interface with a POSIX
// and a Windows file that only call the system.
//
// Replacing a file's contents atomically: a reader, or a run that starts
// after a crash, finds either the old contents or the new ones, whole,
// never a mixture or a cut-off file.
//
// The new contents go to a new file in the target's own folder (so that
// the rename stays within one file system), created exclusively under a
// name no one can guess, "TARGET.new-" and 16 hex digits from the system's
// random source (getrandom, BCryptGenRandom): a file or a link planted at
// a name in advance is passed by, never written through, and cannot make
// the save fail. The new file is flushed to the disk (fsync,
// FlushFileBuffers), and only then renamed over the target (rename;
// MoveFileEx with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH).
// On POSIX the folder is then flushed as well, so that the rename itself
// survives a power cut (a file system that cannot flush a folder is not an
// error).
//
// What the target is decides where the bytes go (host/system/file_paths.h):
//   - a plain file, or nothing: replaced, or made, as above;
//   - a symbolic link (POSIX): followed, through a chain of links, to the
//     file it leads to, which is replaced, or made, in its own folder; the
//     link stays as it was;
//   - a device, a FIFO, a pipe (/dev/null, /dev/stdout, a process
//     substitution's /dev/fd/N; NUL and CON on Windows): written straight
//     into, as a shell's ">" does, never renamed over: there is no file to
//     replace, and a rename would put a file in its place. Opening a FIFO
//     waits for its reader.
//
// Only a process that dies between the write and the rename (a crash, a
// kill) leaves its new file behind; the target is then as it was, and the
// file's one writer removes what is left (removeLeftNewFiles).
//
// Implemented in atomic_file_posix.cpp and atomic_file_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_ATOMIC_FILE_H_
#define VANTOKI_HOST_SYSTEM_ATOMIC_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vantoki {

// Who may read a file that replaceFile makes where none was. On POSIX a
// target that exists keeps its permission bits. On Windows kOwnerOnly
// gives every new file a security descriptor for its owner alone, and
// kEveryoneReads the folder's inherited permissions.
enum class FileAccess {
  kOwnerOnly,     // 0600: a state file, whose page names may hold secrets
  kEveryoneReads  // 0644: a feed that a web server serves
};

// Makes the file at path hold exactly bytes, atomically (see above), or
// writes them into the device or pipe at path. Answers true when the
// rename (or the write) is done; false when anything failed, with the
// target untouched, the new file removed, and one phrase in *error naming
// the target as given and the failure (the system's words, e.g. "No space
// left on device"; for a folder that is not there, "its folder DIR does
// not exist").
bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error);

// The contents of a file as pieces, one after another: what was made in
// parts need not be joined in memory first.
using FilePieces = std::vector<std::string_view>;

// As replaceFile above, with the pieces' bytes in order.
bool replaceFile(const std::string& path, const FilePieces& pieces,
                 FileAccess access, std::string* error);

// Removes the new files that replaceFile left beside the file that path
// leads to when it was cut short (a crash, a kill between the write and the
// rename): the plain files of their names, "PATH.new-" and 16 hex digits,
// never a link, a folder or any other name. Only the file's one writer may
// call it, between its saves: one that holds the file's lock (as
// host/follow/state_file.h does), since the new file of a save under way
// would be taken from it. Answers how many it removed.
int removeLeftNewFiles(const std::string& path);

// How openStoredFile ended.
enum class StoredFileOpen {
  kOpened,      // the file is open for reading
  kMissing,     // there is no file at path
  kNotRegular,  // a FIFO, a device, a folder: not read, nor waited for
  kTooLarge,    // larger than the bound given
  kFailed,      // the system refused (*error says why)
};

// Opens what replaceFile wrote, to read it back: only a regular file of at
// most mostBytes (a link is followed to one), checked on the open file
// before a byte is read, so that a FIFO, a device (a link to /dev/zero) or
// a huge file is refused at once, without blocking or reading. Answers
// kOpened with *file open for reading bytes (the caller closes it) and
// *size its size then; otherwise *file null, and for kFailed one phrase in
// *error (the system's words).
StoredFileOpen openStoredFile(const std::string& path, std::uint64_t mostBytes,
                              std::FILE** file, std::uint64_t* size,
                              std::string* error);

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
