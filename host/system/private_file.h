// A private file for one page: made new in the system's temp folder, for
// the user alone, to hand a downloaded page to the plug-in by its path.
#ifndef VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_
#define VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_

#include <cstdio>
#include <string>

namespace vantoki {

// Creates a new file in the system's temp folder (TMPDIR, else /tmp, on
// POSIX; GetTempPath on Windows): created exclusively, so never an existing
// file or a link, and readable and writable by the user alone. Answers the
// file open for writing bytes, with its path in *path; or null, with a
// description of the failure in *error.
std::FILE* createPrivateFile(std::string* path, std::string* error);

// Removes the file at path; answers false when it could not.
bool removeFile(const std::string& path);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_PRIVATE_FILE_H_
