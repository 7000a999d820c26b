#include "host/system/private_file.h"

#include <fcntl.h>
#include <io.h>

#include "platform/win32.h"
// After windows.h.
#include <sddl.h>

namespace vantoki {
namespace {

// The security descriptor of a file for the current user alone: full
// access for the user's own SID and nobody else, inherited by nothing.
// Null when it cannot be made; LocalFree releases it.
PSECURITY_DESCRIPTOR forThisUserAlone() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return nullptr;
  }
  char buffer[256];
  DWORD size = 0;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    char* sid = nullptr;
    if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid,
                               &sid)) {
      const std::string text = std::string("D:P(A;;FA;;;") + sid + ")";
      ConvertStringSecurityDescriptorToSecurityDescriptorA(
          text.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return descriptor;
}

}  // namespace

std::FILE* createPrivateFile(std::string* path, std::string* error) {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) {
    *error = "cannot tell the temp folder";
    return nullptr;
  }
  SECURITY_ATTRIBUTES security = {sizeof security, forThisUserAlone(), FALSE};
  if (security.lpSecurityDescriptor == nullptr) {
    *error = "cannot make a file for this user alone";
    return nullptr;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string name;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE;
       ++attempt) {
    char leaf[64];
    wsprintfA(leaf, "vantoki-page-%lu-%lx-%u.tmp", GetCurrentProcessId(),
              static_cast<unsigned long>(now.LowPart), attempt);
    name = std::string(folder) + leaf;
    // CREATE_NEW fails on any existing name, a link included.
    handle =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  const DWORD failure = GetLastError();
  if (security.lpSecurityDescriptor != nullptr) {
    LocalFree(security.lpSecurityDescriptor);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    char text[64];
    wsprintfA(text, " (error %lu)", failure);
    *error = "cannot create a temporary file in " + std::string(folder) + text;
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
    DeleteFileA(name.c_str());
    *error = "cannot open the temporary file " + name;
    return nullptr;
  }
  *path = name;
  return file;
}

bool removeFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

}  // namespace vantoki
