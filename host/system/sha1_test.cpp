#include "host/system/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vantoki {
namespace {

std::string hexSha1(const std::string& bytes) {
  Sha1Digest digest;
  if (!sha1(bytes, &digest)) return "failed";
  std::string hex;
  for (uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// FIPS 180's examples, a run of a million bytes, and bytes that C strings
// would cut.
TEST(Sha1, GivesTheStandardDigests) {
  EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", hexSha1(""));
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", hexSha1("abc"));
  EXPECT_EQ(
      "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
      hexSha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
  EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f",
            hexSha1(std::string(1000000, 'a')));
  EXPECT_EQ("5ba93c9db0cff93f52b521d7420e43f6eda2784f",
            hexSha1(std::string(1, '\0')));
}

}  // namespace
}  // namespace vantoki
