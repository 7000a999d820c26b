#include "host/system/sha1.h"

#include "platform/win32.h"
// After windows.h.
#include <bcrypt.h>

namespace vantoki {
namespace {

// Hashes bytes with an open SHA-1 provider into out.
bool hashWith(BCRYPT_ALG_HANDLE algorithm, const std::string& bytes,
              Sha1Digest* out) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  // With no buffer of the caller's, the provider keeps the hash object
  // itself (Windows 7 and later).
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) < 0) {
    return false;
  }
  bool done = true;
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (done && left > 0) {
    const ULONG piece = left > (1u << 30) ? (1u << 30) : ULONG(left);
    done =
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(next)),
                       piece, 0) >= 0;
    next += piece;
    left -= piece;
  }
  done =
      done && BCryptFinishHash(hash, out->data(), ULONG(out->size()), 0) >= 0;
  BCryptDestroyHash(hash);
  return done;
}

}  // namespace

bool sha1(const std::string& bytes, Sha1Digest* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr,
                                  0) < 0) {
    return false;
  }
  Sha1Digest out;
  const bool done = hashWith(algorithm, bytes, &out);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (done) *digest = out;
  return done;
}

}  // namespace vantoki
