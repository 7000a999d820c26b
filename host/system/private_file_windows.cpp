#include "host/system/private_file.h"

#include <fcntl.h>
#include <io.h>

#include "host/system/atomic_file.h"
#include "host/system/windows_error.h"
#include "host/system/windows_security.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {

std::FILE* createPrivateFile(std::string* path, std::string* error) {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) {
    *error = "cannot tell the temp folder";
    return nullptr;
  }
  SECURITY_ATTRIBUTES security = {sizeof security, forThisUserAlone(), FALSE};
  if (security.lpSecurityDescriptor == nullptr) {
    *error = "cannot make a file for this user alone";
    return nullptr;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring name;
  // A name no one can guess; CREATE_NEW fails on any existing name, a link
  // included, and a name that is taken is passed by.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random;
    if (!randomName(&random)) break;
    name = std::wstring(folder, length) + L"vantoki-page-" + wideText(random) +
           L".tmp";
    handle =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  const DWORD failure = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = "cannot create a temporary file in " + utf8Text(folder, length) +
             ": " + windowsErrorText(failure);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    DeleteFileW(name.c_str());
    *error = "cannot open the temporary file " + utf8Text(name);
    return nullptr;
  }
  *path = utf8Text(name);
  return file;
}

bool removeFile(const std::string& path) {
  return DeleteFileW(wideText(path).c_str()) != 0;
}

}  // namespace vantoki
