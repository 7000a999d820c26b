// Test helper: the end of another run, in the child process of a death test
// (EXPECT_EXIT) that plays a second run of the host against a lock or a
// state file that the test holds.
#ifndef VANTOKI_TESTING_OTHER_RUN_H_
#define VANTOKI_TESTING_OTHER_RUN_H_

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantoki {
namespace testing {

// How the other run came out.
enum class OtherRun {
  kGotIt,
  kBusy,
  kFailed
};

// Says message on stderr, for EXPECT_EXIT's pattern, and ends the child
// with the host's status for the outcome: 0 when it got the lock, 75 when
// it stayed busy for its whole wait, 1 otherwise.
[[noreturn]] inline void endOtherRun(OtherRun outcome,
                                     const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(outcome == OtherRun::kBusy    ? 75
             : outcome == OtherRun::kGotIt ? 0
                                           : 1);
}

}  // namespace testing
}  // namespace vantoki

#endif  // VANTOKI_TESTING_OTHER_RUN_H_
