#include "host/system/file_paths.h"

#include <fcntl.h>
#include <io.h>

#include <cwchar>
#include <vector>

#include "host/system/host_platform.h"
#include "host/system/windows_error.h"
#include "host/system/windows_text.h"
#include "platform/win32.h"

namespace vantoki {
namespace {

// The system's full path of path (GetFullPathName: "." and ".." resolved,
// a device name such as NUL or CON as "\\.\NUL"); path itself when it has
// none.
std::string fullPathOf(const std::string& path) {
  const std::wstring wide = wideText(path);
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                         buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) {
      return utf8Text(std::wstring(buffer.data(), length));
    }
    buffer.resize(length + 1);
  }
}

// Whether path names a device by the system's own rule (NUL, CON, COM1,
// also in a folder and with an extension, and "\\.\" names).
bool isDeviceName(const std::string& path) {
  return fullPathOf(path).compare(0, 4, "\\\\.\\") == 0;
}

// Opens path to look at it: no access asked, everything shared, a folder
// too; INVALID_HANDLE_VALUE when it cannot be.
HANDLE openToLookAt(const std::string& path) {
  return CreateFileW(wideText(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// What the system tells of the file at path, when it is one on a disk.
struct Identity {
  bool exists = false;
  bool known = false;  // info holds its volume and index
  BY_HANDLE_FILE_INFORMATION info = {};
};

Identity identityOf(const std::string& path) {
  Identity identity;
  if (isDeviceName(path)) {
    identity.exists = true;
    return identity;
  }
  HANDLE file = openToLookAt(path);
  if (file == INVALID_HANDLE_VALUE) return identity;
  identity.exists = true;
  identity.known = GetFileType(file) == FILE_TYPE_DISK &&
                   GetFileInformationByHandle(file, &identity.info);
  CloseHandle(file);
  return identity;
}

// Whether two paths are the same text, case ignored as the file system
// ignores it (ordinally, in UTF-16).
bool sameText(const std::string& a, const std::string& b) {
  const std::wstring first = wideText(a);
  const std::wstring second = wideText(b);
  return CompareStringOrdinal(first.data(), static_cast<int>(first.size()),
                              second.data(), static_cast<int>(second.size()),
                              TRUE) == CSTR_EQUAL;
}

// Whether two identities that are known are one file.
bool sameIdentity(const Identity& first, const Identity& second) {
  return first.info.dwVolumeSerialNumber == second.info.dwVolumeSerialNumber &&
         first.info.nFileIndexHigh == second.info.nFileIndexHigh &&
         first.info.nFileIndexLow == second.info.nFileIndexLow;
}

// Where a file that does not exist would be: the nearest folder of its full
// path that exists, and the names below it ("\name" each); folder.known is
// false when no folder of the path tells its identity.
struct Place {
  Identity folder;
  std::string below;
};

Place placeOf(const std::string& path) {
  std::string at = fullPathOf(path);
  Place place;
  for (;;) {
    const std::string outer = directoryOf(at);
    if (outer == at) return place;  // a root, or no folder at all
    place.below = at.substr(outer.size()) + place.below;
    if (place.below[0] != '\\') place.below.insert(0, "\\");  // "C:\x"
    at = outer;
    place.folder = identityOf(at);
    if (place.folder.exists) return place;
  }
}

}  // namespace

FileType fileTypeAt(const std::string& path) {
  const Identity identity = identityOf(path);
  if (!identity.exists) return FileType::kMissing;
  if (!identity.known) return FileType::kOther;
  return (identity.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? FileType::kFolder
             : FileType::kRegular;
}

bool pathBehindLinks(const std::string& path, std::string* behind,
                     std::string*) {
  *behind = path;
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  const Identity first = identityOf(a);
  const Identity second = identityOf(b);
  if (first.known && second.known) return sameIdentity(first, second);
  if (first.exists != second.exists) return false;
  if (!first.exists) {
    const Place one = placeOf(a);
    const Place other = placeOf(b);
    if (one.folder.known && other.folder.known) {
      return sameIdentity(one.folder, other.folder) &&
             sameText(one.below, other.below);
    }
  }
  return sameText(fullPathOf(a), fullPathOf(b));
}

bool forEachNameStartingWith(const std::string& start, const NameVisit& visit) {
  const std::string head = fileNameOf(start);
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(wideText(start + "*").c_str(), FindExInfoBasic, &found,
                       FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  // Neither a link nor a junction (reparse points), a folder or a device.
  const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY |
                         FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  do {
    const std::string name = utf8Text(found.cFileName, wcslen(found.cFileName));
    // The pattern also matches short (8.3) names: the long one must begin
    // with head.
    if (name.size() < head.size() ||
        !sameText(name.substr(0, head.size()), head)) {
      continue;
    }
    visit(name.substr(head.size()), (found.dwFileAttributes & notPlain) == 0);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

bool makeFolder(const std::string& folder, std::string* error) {
  if (CreateDirectoryW(wideText(folder).c_str(), nullptr)) return true;
  *error = windowsErrorText(GetLastError());
  return false;
}

}  // namespace vantoki
