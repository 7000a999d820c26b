#include "host/system/atomic_file.h"

#include <string>

#include "host/system/windows_error.h"
#include "host/system/windows_security.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

BeforeRenameHook beforeRename = nullptr;

// "cannot write PATH (STEP): the system's words".
std::string failure(const std::string& path, const char* step, DWORD error) {
  return "cannot write " + path + " (" + step + "): " + windowsErrorText(error);
}

// Creates a new file beside path, for writing, under a name that no file
// has: CREATE_NEW refuses any existing name, a link included. With
// kOwnerOnly it is made for its owner alone (as mode 0600 does on POSIX);
// else it takes the folder's inherited permissions. Answers the handle and
// its path in *name, or INVALID_HANDLE_VALUE with the last error set.
HANDLE createBeside(const std::wstring& path, FileAccess access,
                    std::wstring* name) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  if (access == FileAccess::kOwnerOnly) {
    security.lpSecurityDescriptor = forThisUserAlone();
    if (security.lpSecurityDescriptor == nullptr) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  const std::wstring stem =
      path + L".new-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = stem + std::to_wstring(attempt);
    file = CreateFileW(name->c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  const DWORD error = GetLastError();
  if (security.lpSecurityDescriptor != nullptr) {
    LocalFree(security.lpSecurityDescriptor);
  }
  SetLastError(error);
  return file;
}

// Writes every byte, in pieces that a DWORD counts.
bool writeAll(HANDLE file, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD piece = left > (1u << 30) ? (1u << 30) : DWORD(left);
    DWORD written = 0;
    if (!WriteFile(file, next, piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
}

// Writes bytes to the open new file, flushes and closes it. Answers the
// failed step, or null, with *error the system's code. The handle is
// closed either way.
const char* fill(HANDLE file, const std::string& bytes, DWORD* error) {
  const char* step = nullptr;
  if (!writeAll(file, bytes)) {
    step = "writing";
  } else if (!FlushFileBuffers(file)) {
    step = "flushing to the disk";
  }
  *error = GetLastError();
  if (!CloseHandle(file) && step == nullptr) {
    *error = GetLastError();
    return "closing";
  }
  return step;
}

}  // namespace

void setBeforeRenameHookForTesting(BeforeRenameHook hook) {
  beforeRename = hook;
}

bool replaceFile(const std::string& path, const std::string& bytes,
                 FileAccess access, std::string* error) {
  const std::wstring target = wideText(path);
  std::wstring name;
  HANDLE file = createBeside(target, access, &name);
  if (file == INVALID_HANDLE_VALUE) {
    *error = failure(path, "creating a new file beside it", GetLastError());
    return false;
  }
  DWORD code = 0;
  const char* step = fill(file, bytes, &code);
  if (step != nullptr) {
    *error = failure(path, step, code);
    DeleteFileW(name.c_str());
    return false;
  }
  if (beforeRename != nullptr) beforeRename(utf8Text(name));
  if (!MoveFileExW(name.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = failure(path, "renaming the new file over it", GetLastError());
    DeleteFileW(name.c_str());
    return false;
  }
  return true;
}

}  // namespace vantoki
