// openFileSize on Windows: the C runtime's _filelengthi64, which msvcrt
// exports; it fails (-1) for a handle that cannot seek, such as a pipe.
#include "platform/file_size.h"

#include <io.h>

namespace vantoki {

int64_t openFileSize(std::FILE* file) {
  return static_cast<int64_t>(_filelengthi64(_fileno(file)));
}

}  // namespace vantoki
