// FileLock: an exclusive lock on a file, held for as long as a run needs
// it, so that two runs which overlap (a slow cron job and the next one)
// take turns instead of interleaving their reads and writes.
//
// The lock is advisory and whole-file: flock(LOCK_EX) on POSIX, LockFileEx
// on the file's first byte on Windows. Only programs that take the same
// lock are kept out; the file itself is neither read nor written. It is a
// file of its own beside the data it guards (a data file that is replaced
// by renaming a new one over it cannot carry a lock), created when missing
// and left in place afterwards: removing it would let a third run lock a
// new file while the second still holds the old one.
//
// The system releases the lock when the process ends, however it ends, so
// a run that crashed never blocks the next one. The wait is the same on
// every system (file_lock.cpp); the calls of the system are in
// file_lock_posix.cpp and file_lock_windows.cpp.
#ifndef VANTOKI_HOST_SYSTEM_FILE_LOCK_H_
#define VANTOKI_HOST_SYSTEM_FILE_LOCK_H_

#include <cstdint>
#include <string>

namespace vantoki {

// How an attempt to lock ended.
enum class LockResult {
  kLocked,       // the lock is held
  kBusy,         // another holder kept it for the whole wait
  kInterrupted,  // stop answered true before the lock came
  kFailed,       // the lock file could not be opened or locked
};

class FileLock {
 public:
  FileLock() = default;
  // Releases the lock, when held.
  ~FileLock();

  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the file at path (creating it, for the user alone, when missing;
  // POSIX refuses a symbolic link there) and takes the lock, trying again
  // every 50 ms for up to waitSeconds (0: one attempt). stop, when not
  // null, is asked before every attempt. Answers kLocked, or another result
  // with one phrase in *error naming the file and what happened. A lock
  // already held by this object is released first.
  //
  // Two FileLock objects conflict also within one process: each opens the
  // file for itself.
  LockResult acquire(const std::string& path, double waitSeconds,
                     bool (*stop)(), std::string* error);

  // Releases the lock and closes the file; nothing when none is held.
  void release();

  bool held() const { return handle_ != kNoHandle; }

 private:
  // A file descriptor on POSIX, a HANDLE on Windows.
  static constexpr intptr_t kNoHandle = -1;

  // The system's part. One attempt to lock an open lock file.
  enum class Attempt {
    kLocked,
    kBusy,
    kFailed
  };
  // Opens (or creates) the lock file; false with the system's words in
  // *why.
  static bool openFile(const std::string& path, intptr_t* handle,
                       std::string* why);
  // Tries once, without waiting; the system's words in *why for kFailed.
  static Attempt tryLock(intptr_t handle, std::string* why);
  // Closes the file, which releases a lock held through it.
  static void closeFile(intptr_t handle);

  intptr_t handle_ = kNoHandle;
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_FILE_LOCK_H_
