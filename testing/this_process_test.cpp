/*
 * Checks that processId answers a positive id that stays the same across calls.
 */
#include "testing/this_process.h"

#include <gtest/gtest.h>

namespace vantoki {
namespace {

TEST(ProcessId, IsThisProcessAndStaysTheSame) {
  EXPECT_GT(processId(), 0);
  EXPECT_EQ(processId(), processId());
}

}  // namespace
}  // namespace vantoki
