/*
 * Manages one private temporary file's life: create opens it after a once-per-process sweep of
 * orphans, close flushes it for the plug-in, and release, run by the destructor and by move
 * assignment, closes and removes it.
 */
#include "host/web/temporary_page.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace vantoki {

TemporaryPage::~TemporaryPage() { release(); }

TemporaryPage::TemporaryPage(TemporaryPage&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      hold_(std::exchange(other.hold_, kNoHold)) {
  // A moved-from string is left unspecified, so it is cleared so that the source's release does
  // not remove the file this object now holds.
  other.path_.clear();
}

TemporaryPage& TemporaryPage::operator=(TemporaryPage&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    hold_ = std::exchange(other.hold_, kNoHold);
    other.path_.clear();
  }
  return *this;
}

void TemporaryPage::release() {
  if (file_ != nullptr) std::fclose(file_);
  if (!path_.empty()) removePrivateFile(path_, hold_);
  file_ = nullptr;
  path_.clear();
  hold_ = kNoHold;
}

bool TemporaryPage::create(std::string* why) {
  release();
  // Once a process, on the first page file's way (threads that come at
  // once wait for the first).
  static const int swept = removeOrphanedPrivateFiles();
  static_cast<void>(swept);
  file_ = createPrivateFile(&path_, &hold_, why);
  return file_ != nullptr;
}

bool TemporaryPage::close(std::string* why) {
  // Either a stream error or a failed fclose means lost bytes; EIO is reported when fclose set no
  // errno.
  const bool written = std::ferror(file_) == 0;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  const int closeError = errno;
  file_ = nullptr;
  if (written && closed) return true;
  *why = std::string("cannot write the temporary file: ") +
         std::strerror(!closed && closeError != 0 ? closeError : EIO);
  return false;
}

}  // namespace vantoki
