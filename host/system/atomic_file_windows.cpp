#include "host/system/atomic_file.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "host/system/file_paths.h"
#include "host/system/host_platform.h"
#include "host/system/windows_error.h"
#include "platform/win32.h"
// After windows.h.
#include <bcrypt.h>

namespace vantoki {
namespace {

BeforeRenameHook beforeRename = nullptr;

// "cannot write PATH (STEP): the system's words".
std::string failure(const std::string& path, const char* step, DWORD error) {
  return "cannot write " + path + " (" + step + "): " + windowsErrorText(error);
}

// A name that no one can guess: 16 hex digits from the system's random
// source. False, with the last error set, when the source fails.
bool randomName(std::string* name) {
  unsigned char bytes[8];
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes, sizeof bytes,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  static const char kDigits[] = "0123456789abcdef";
  name->clear();
  for (unsigned char byte : bytes) {
    name->push_back(kDigits[byte >> 4]);
    name->push_back(kDigits[byte & 0xF]);
  }
  return true;
}

// Creates a new file beside path, for writing, under a name of its own,
// "PATH.new-" and a random part: CREATE_NEW refuses any name that is taken,
// a link included, and a name planted in advance is another try's.
// Answers the handle and its path in *name, or INVALID_HANDLE_VALUE with
// the last error set.
HANDLE createBeside(const std::string& path, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) return INVALID_HANDLE_VALUE;
    *name = path + ".new-" + random;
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

// Writes bytes straight into the device at path (NUL, CON): there is no
// file to replace.
bool writeInto(const std::string& path, const std::string& bytes,
               std::string* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = failure(path, "opening it", GetLastError());
    return false;
  }
  const bool written = writeAll(file, bytes);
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

bool replaceFile(const std::string& path, const std::string& bytes, FileAccess,
                 std::string* error) {
  if (fileKindAt(path) == FileKind::kOther) {
    return writeInto(path, bytes, error);
  }
  std::string name;
  HANDLE file = createBeside(path, &name);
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
