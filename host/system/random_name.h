// Names that no one can guess, for new files that the host creates beside a
// target or in the temporary folder: a file or a link planted at a name in
// advance cannot be aimed at one.
//
// randomName is the same on every system (random_name.cpp); the system's
// random source is in random_name_posix.cpp (getrandom) and
// random_name_windows.cpp (BCryptGenRandom).
#ifndef VANTOKI_HOST_SYSTEM_RANDOM_NAME_H_
#define VANTOKI_HOST_SYSTEM_RANDOM_NAME_H_

#include <cstddef>
#include <string>

namespace vantoki {

// A name that no one can guess: 16 hex digits from the system's random
// source (randomBytes). False, with the system's error set, when the source
// fails.
bool randomName(std::string* name);

// Whether text is a name that randomName gives: 16 hex digits, as it
// writes them.
bool isRandomName(const std::string& text);

// Fills count bytes at bytes from the system's random source. False, with
// the system's error set, when it fails.
bool randomBytes(unsigned char* bytes, std::size_t count);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_RANDOM_NAME_H_
