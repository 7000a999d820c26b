#include "host/system/atomic_file.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "host/system/file_paths.h"
#include "host/system/paths.h"
#include "host/system/random_name.h"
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

// Creates a new file beside path, for writing, under a name of its own,
// "PATH.new-" and a random part: CREATE_NEW refuses any name that is taken,
// a link included, and a name planted in advance is another try's. With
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
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) break;
    *name = path + L".new-" + wideText(random);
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

// Writes every byte, in parts that a DWORD counts.
bool writeAll(HANDLE file, const FilePieces& pieces) {
  for (const std::string_view piece : pieces) {
    const char* next = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
      const DWORD part = left > (1u << 30) ? (1u << 30) : DWORD(left);
      DWORD written = 0;
      if (!WriteFile(file, next, part, &written, nullptr)) return false;
      if (written == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      next += written;
      left -= written;
    }
  }
  return true;
}

// Writes the pieces to the open new file, flushes and closes it. Answers the
// failed step, or null, with *error the system's code. The handle is
// closed either way.
const char* fill(HANDLE file, const FilePieces& pieces, DWORD* error) {
  const char* step = nullptr;
  if (!writeAll(file, pieces)) {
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

// Writes the pieces straight into the device at path (NUL, CON): there is no
// file to replace.
bool writeInto(const std::string& path, const FilePieces& pieces,
               std::string* error) {
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = failure(path, "opening it", GetLastError());
    return false;
  }
  const bool written = writeAll(file, pieces);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!written) {
    *error = failure(path, "writing", writeError);
    return false;
  }
  return true;
}

}  // namespace

void setBeforeRenameHookForTesting(BeforeRenameHook hook) {
  beforeRename = hook;
}

bool replaceFile(const std::string& path, const FilePieces& pieces,
                 FileAccess access, std::string* error) {
  if (fileTypeAt(path) == FileType::kOther) {
    return writeInto(path, pieces, error);
  }
  const std::wstring target = wideText(path);
  std::wstring name;
  HANDLE file = createBeside(target, access, &name);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    *error = "cannot write " + path + ": its folder " + directoryOf(path) +
             " does not exist";
    return false;
  }
  if (file == INVALID_HANDLE_VALUE) {
    *error = failure(path, "creating a new file beside it", GetLastError());
    return false;
  }
  DWORD code = 0;
  const char* step = fill(file, pieces, &code);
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

StoredFileOpen openStoredFile(const std::string& path, std::uint64_t mostBytes,
                              std::FILE** file, std::uint64_t* size,
                              std::string* error) {
  *file = nullptr;
  // A device (NUL, CON) is no file to read back, and CON would wait for
  // the console's input.
  switch (fileTypeAt(path)) {
    case FileType::kMissing: return StoredFileOpen::kMissing;
    case FileType::kOther: return StoredFileOpen::kNotRegular;
    default: break;
  }
  HANDLE handle =
      CreateFileW(wideText(path).c_str(), GENERIC_READ,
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
