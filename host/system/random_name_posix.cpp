/*
 * Fills bytes from getrandom, retrying whenever a signal interrupts it.
 */
#include "host/system/random_name.h"

#include <sys/random.h>
#include <sys/types.h>

#include <cerrno>

namespace vantoki {

bool randomBytes(unsigned char* bytes, std::size_t count) {
  ssize_t n = -1;
  do {
    n = getrandom(bytes, count, 0);
  } while (n < 0 && errno == EINTR);
  // A short read counts as failure.
  return n == static_cast<ssize_t>(count);
}

}  // namespace vantoki
