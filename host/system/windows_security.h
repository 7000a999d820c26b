// The security descriptor of a file for its owner alone: for the
// _windows.cpp files of the host's system services alone.
#ifndef VANTOKI_HOST_SYSTEM_WINDOWS_SECURITY_H_
#define VANTOKI_HOST_SYSTEM_WINDOWS_SECURITY_H_

#include <string>

#include "platform/win32.h"
// After windows.h.
#include <sddl.h>

namespace vantoki {

// A security descriptor that gives the current user full access and
// nobody else any ("D:P": protected, so nothing is inherited from the
// folder): what POSIX's mode 0600 says. Null when it cannot be made;
// LocalFree releases it.
inline PSECURITY_DESCRIPTOR forThisUserAlone() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return nullptr;
  }
  char buffer[256];
  DWORD size = 0;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid,
                               &sid)) {
      const std::wstring text = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
      ConvertStringSecurityDescriptorToSecurityDescriptorW(
          text.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return descriptor;
}

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_WINDOWS_SECURITY_H_
