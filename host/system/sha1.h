// SHA-1 (FIPS 180-4) of a run of bytes, from the system's cryptography:
// OpenSSL's libcrypto on POSIX (sha1_posix.cpp; libcurl loads the same
// library already), Cryptography API: Next Generation (BCrypt) on Windows
// (sha1_windows.cpp). The host uses it for name-based UUIDs (RFC 4122
// version 5), which are identifiers, not a defence: SHA-1's weakness
// against chosen collisions is no concern there.
#ifndef VANTOKI_HOST_SYSTEM_SHA1_H_
#define VANTOKI_HOST_SYSTEM_SHA1_H_

#include <array>
#include <cstdint>
#include <string>

namespace vantoki {

using Sha1Digest = std::array<uint8_t, 20>;

// Stores the SHA-1 of bytes in *digest and answers true; answers false,
// *digest unchanged, when the system's hash could not be had (out of
// memory, or no provider).
bool sha1(const std::string& bytes, Sha1Digest* digest);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_SHA1_H_
