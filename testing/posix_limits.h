// Test helpers for POSIX only: the conditions under which writing a file
// fails, made for real and undone afterwards, so that a test sees how the
// code meets them.
#ifndef VANTOKI_TESTING_POSIX_LIMITS_H_
#define VANTOKI_TESTING_POSIX_LIMITS_H_

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace vantoki {
namespace testing {

// Makes folder read-only (mode 0555) for as long as the helper lives. A
// process of root's ignores permission bits through its capabilities
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH: the helper takes them out of
// the effective set meanwhile (they stay permitted, and come back), so the
// folder is read-only for this process too.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    chmod(folder_.c_str(), 0555);
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    const unsigned overrides =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    reduced[0].effective &= ~overrides;
    restore_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~ReadOnlyFolder() {
    if (restore_) syscall(SYS_capset, &header_, saved_);
    chmod(folder_.c_str(), 0755);
  }

  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string folder_;
  __user_cap_header_struct header_ = {};
  __user_cap_data_struct saved_[2] = {};
  bool restore_ = false;
};

// Limits the size of every file this process writes to bytes (RLIMIT_FSIZE)
// for as long as the helper lives: a write past it fails with EFBIG, as a
// full disk fails one with ENOSPC. SIGXFSZ, which would end the process
// there, is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_ = {};
  void (*previous_)(int) = SIG_DFL;
};

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_POSIX_LIMITS_H_
