#include "host/system/private_file.h"

#include <fcntl.h>
#include <io.h>

#include "host/system/atomic_file.h"
#include "host/system/file_paths.h"
#include "host/system/random_name.h"
#include "host/system/windows_error.h"
#include "host/system/windows_security.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

// The temp folder, with its separator at the end; false when the system
// cannot tell it.
bool tempFolder(std::wstring* folder) {
  wchar_t path[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, path);
  if (length == 0 || length > MAX_PATH + 1) return false;
  folder->assign(path, length);
  return true;
}

// Creates a new file in folder, for writing, for the user alone, under a
// name of its own: CREATE_NEW fails on any existing name, a link included,
// and a name that is taken is passed by. It shares reading alone, so that
// no one may delete it before its hold is open. Answers the handle, with
// its path in *name, or INVALID_HANDLE_VALUE with the last error set.
HANDLE createAlone(const std::wstring& folder, std::wstring* name) {
  SECURITY_ATTRIBUTES security = {sizeof security, forThisUserAlone(), FALSE};
  if (security.lpSecurityDescriptor == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) break;
    *name = folder + wideText(kPrivateFileStart + random);
    handle =
        CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  const DWORD failure = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  SetLastError(failure);
  return handle;
}

}  // namespace

std::FILE* createPrivateFile(std::string* path, intptr_t* hold,
                             std::string* error) {
  std::wstring folder;
  if (!tempFolder(&folder)) {
    *error = "cannot tell the temp folder";
    return nullptr;
  }
  std::wstring name;
  HANDLE handle = createAlone(folder, &name);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = "cannot create a temporary file in " + utf8Text(folder) + ": " +
             windowsErrorText(GetLastError());
    return nullptr;
  }
  // The hold: reads, and lets others read and write (the writer above, the
  // plug-in, the host's own look at the page), but never delete.
  HANDLE held = CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd =
      held == INVALID_HANDLE_VALUE
          ? -1
          : _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    DeleteFileW(name.c_str());
    *error = "cannot open the temporary file " + utf8Text(name);
    return nullptr;
  }
  *path = utf8Text(name);
  *hold = reinterpret_cast<intptr_t>(held);
  return file;
}

void removePrivateFile(const std::string& path, intptr_t hold) {
  // The hold shares no deletion, its own neither: it goes first.
  if (hold != kNoHold) CloseHandle(reinterpret_cast<HANDLE>(hold));
  DeleteFileW(wideText(path).c_str());
}

int removeOrphanedPrivateFiles() {
  std::wstring folder;
  if (!tempFolder(&folder)) return 0;
  const std::string start = utf8Text(folder) + kPrivateFileStart;
  int removed = 0;
  // A file that a live run holds, or is making, shares no deletion: the
  // system refuses to delete it (a sharing violation).
  forEachNameStartingWith(start, [&](const std::string& rest, bool plain) {
    if (plain && isRandomName(rest) &&
        DeleteFileW(wideText(start + rest).c_str())) {
      ++removed;
    }
  });
  return removed;
}

bool removeFile(const std::string& path) {
  return DeleteFileW(wideText(path).c_str()) != 0;
}

}  // namespace vantoki
