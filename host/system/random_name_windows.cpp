/*
 * Fills bytes from the system-preferred generator through BCryptGenRandom.
 */
#include "host/system/random_name.h"

#include "platform/win32.h"
// After windows.h.
#include <bcrypt.h>

namespace vantoki {

bool randomBytes(unsigned char* bytes, std::size_t count) {
  const NTSTATUS status =
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (BCRYPT_SUCCESS(status)) return true;
  // BCrypt reports an NTSTATUS, not a last error, so a generic one is set for callers.
  SetLastError(ERROR_GEN_FAILURE);
  return false;
}

}  // namespace vantoki
