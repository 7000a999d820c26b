/*
 * Hashes the bytes in one EVP_Digest call with OpenSSL's SHA-1.
 */
#include "host/system/sha1.h"

#include <openssl/evp.h>

namespace vantoki {

bool sha1(const std::string& bytes, Sha1Digest* digest) {
  Sha1Digest out;
  unsigned int size = 0;
  // *digest is written only after a full 20-byte result.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha1(),
                 nullptr) != 1 ||
      size != out.size()) {
    return false;
  }
  *digest = out;
  return true;
}

}  // namespace vantoki
