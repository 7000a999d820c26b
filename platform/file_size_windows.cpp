// openFileSize on Windows: the C runtime's _filelengthi64, which msvcrt
// exports; it fails (-1) for a handle that cannot seek, such as a pipe.
#include "platform/file_size.h"

#include <io.h>

namespace vantoki {

int64_t openFileSize(std::FILE* file) {
  if (file == nullptr) return -1;
  const int descriptor = _fileno(file);
  if (descriptor < 0) return -1;
  const long long size = _filelengthi64(descriptor);
  return size < 0 ? -1 : static_cast<int64_t>(size);
}

}  // namespace vantoki
