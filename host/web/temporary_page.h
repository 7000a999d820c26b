// TemporaryPage: a private temporary file that holds one page for the
// plug-in (see host/system/private_file.h), removed when the object ends:
// after the call, and on every way out of it. The first create of a
// process first removes the page files that runs which ended without
// removing theirs left, those that no running process holds
// (removeOrphanedPrivateFiles).
#ifndef VANTOKI_HOST_WEB_TEMPORARY_PAGE_H_
#define VANTOKI_HOST_WEB_TEMPORARY_PAGE_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/system/private_file.h"

namespace vantoki {

class TemporaryPage {
 public:
  TemporaryPage() = default;
  // Closes the file if it is open, and removes it.
  ~TemporaryPage();

  TemporaryPage(TemporaryPage&& other) noexcept;
  TemporaryPage& operator=(TemporaryPage&& other) noexcept;
  TemporaryPage(const TemporaryPage&) = delete;
  TemporaryPage& operator=(const TemporaryPage&) = delete;

  // Creates the file, open for writing. False with *why when it cannot.
  bool create(std::string* why);

  // The file open for writing (null before create and after close), and
  // its path (empty before create).
  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }

  // Closes the file, so the plug-in may open it. False with *why when
  // its bytes could not all be written.
  bool close(std::string* why);

 private:
  void release();

  std::FILE* file_ = nullptr;
  std::string path_;
  intptr_t hold_ = kNoHold;  // keeps the file this run's until it goes
};

}  // namespace vantoki

#endif  // VANTOKI_HOST_WEB_TEMPORARY_PAGE_H_
