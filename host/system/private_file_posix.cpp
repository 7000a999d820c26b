#include "host/system/private_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantoki {

std::FILE* createPrivateFile(std::string* path, std::string* error) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  std::string name = std::string(folder) + "/vantoki-page-XXXXXX";
  // mkstemp creates the file with O_EXCL and mode 0600.
  const int fd = mkstemp(&name[0]);
  if (fd < 0) {
    *error = std::string("cannot create a temporary file in ") + folder + ": " +
             std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = std::string("cannot open the temporary file ") + name + ": " +
             std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return nullptr;
  }
  *path = name;
  return file;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace vantoki
