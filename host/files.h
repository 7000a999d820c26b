// Reading the user's files: whether one opens, and all of a small one.
// Every part of the host that asks either question asks it here, so that a
// file is judged the same way everywhere.
#ifndef VANTOKI_HOST_FILES_H_
#define VANTOKI_HOST_FILES_H_

#include <cstddef>
#include <string>

namespace vantoki {

// Why the file at path would not open for reading, as the system says it
// ("No such file or directory", "Permission denied"), or "it is a
// directory" (which Linux opens and reads as nothing, and Windows refuses
// with a reason that hides it). Empty when it opens.
std::string whyNotOpened(const std::string& path);

// Whether the file at path opens for reading.
inline bool opensForReading(const std::string& path) {
  return whyNotOpened(path).empty();
}

// Reads all of the file at path into *bytes (emptied first) when it holds
// at most most bytes. Answers true; or false with *why: the system's
// reason, or "larger than N bytes". Reads at most most + 64 KiB bytes
// whatever the file holds.
bool readWholeFile(const std::string& path, std::size_t most,
                   std::string* bytes, std::string* why);

}  // namespace vantoki

#endif  // VANTOKI_HOST_FILES_H_
