#include "host/system/atomic_file.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "host/system/windows_error.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

BeforeRenameHook beforeRename = nullptr;

// "cannot write PATH (STEP): the system's words".
std::string failure(const std::string& path, const char* step, DWORD error) {
  return "cannot write " + path + " (" + step + "): " + windowsErrorText(error);
}

// Creates a new file beside path, for writing, under a name that no file
// has: CREATE_NEW refuses any existing name, a link included. Answers the
// handle and its path in *name, or INVALID_HANDLE_VALUE with the last error
// set.
HANDLE createBeside(const std::string& path, std::string* name) {
  const std::string stem =
      path + ".new-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = stem + std::to_string(attempt);
    HANDLE file = CreateFileA(name->c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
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

bool replaceFile(const std::string& path, const std::string& bytes, FileAccess,
                 std::string* error) {
  std::string name;
  HANDLE file = createBeside(path, &name);
  if (file == INVALID_HANDLE_VALUE) {
    *error = failure(path, "creating a new file beside it", GetLastError());
    return false;
  }
  DWORD code = 0;
  const char* step = fill(file, bytes, &code);
  if (step != nullptr) {
    *error = failure(path, step, code);
    DeleteFileA(name.c_str());
    return false;
  }
  if (beforeRename != nullptr) beforeRename(name);
  if (!MoveFileExA(name.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = failure(path, "renaming the new file over it", GetLastError());
    DeleteFileA(name.c_str());
    return false;
  }
  return true;
}

StoredFileOpen openStoredFile(const std::string& path, std::uint64_t mostBytes,
                              std::FILE** file, std::uint64_t* size,
                              std::string* error) {
  *file = nullptr;
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return StoredFileOpen::kMissing;
    }
    *error = windowsErrorText(code);
    return StoredFileOpen::kFailed;
  }
  LARGE_INTEGER bytes = {};
  StoredFileOpen result = StoredFileOpen::kOpened;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    result = StoredFileOpen::kNotRegular;
  } else if (!GetFileSizeEx(handle, &bytes)) {
    *error = windowsErrorText(GetLastError());
    result = StoredFileOpen::kFailed;
  } else if (static_cast<std::uint64_t>(bytes.QuadPart) > mostBytes) {
    result = StoredFileOpen::kTooLarge;
  }
  if (result != StoredFileOpen::kOpened) {
    CloseHandle(handle);
    return result;
  }
  // The descriptor owns the handle from here, and the stream the
  // descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    *error = "cannot make a descriptor of the file";
    return StoredFileOpen::kFailed;
  }
  *file = _fdopen(fd, "rb");
  if (*file == nullptr) {
    _close(fd);
    *error = "cannot make a stream of the file";
    return StoredFileOpen::kFailed;
  }
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return StoredFileOpen::kOpened;
}

}  // namespace vantoki
