#include "host/system/interrupts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace vantoki {
namespace {

volatile sig_atomic_t caught = 0;  // the signal that came, 0 while none
// Set while a call runs through callEndingOnInterrupt: a signal then ends
// the program.
volatile sig_atomic_t endAtOnce = 0;
// A pipe that the handler writes to, so that a wait wakes up at once
// (a flag alone could be set just before the wait begins).
int wakeRead = -1;
int wakeWrite = -1;

// Ends the program by signal, with its default action, once the handler
// returns (the signal is blocked while its handler runs). Only calls that
// are safe in a signal handler.
void endBySignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

void onSignal(int signal) {
  if (caught == 0) caught = signal;
  if (endAtOnce != 0) {
    endBySignal(signal);
    return;
  }
  if (wakeWrite >= 0) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(wakeWrite, &byte, 1);
    errno = saved;
  }
}

// The signals that end a program by default and that a user, a terminal or
// the system sends to end it: each ends the host the same way, after its
// temporary file is removed and the plug-in unloaded. SIGHUP is the usual
// end of a poller (its terminal closed), SIGQUIT and SIGUSR1 or SIGUSR2 a
// user's. A signal ignored when the host starts (SIGINT and SIGQUIT for a
// background job of a shell, SIGHUP under nohup) stays ignored.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGALRM};

}  // namespace

void catchInterrupts() {
  int fds[2];
  if (pipe(fds) == 0) {
    for (int fd : fds) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  // No SA_RESTART: a call that waits without end (an open of a FIFO that
  // no one writes to) fails when a signal comes, so that the host ends.
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int ending : kEndingSignals) {
    struct sigaction before = {};
    sigaction(ending, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(ending, &action, nullptr);
  }
  // A write to a closed pipe, or past the file size limit (RLIMIT_FSIZE),
  // fails with an error that the host reports, and the run ends in order.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool interrupted() { return caught != 0; }

bool sleepUnlessInterrupted(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (!interrupted()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - Clock::now())
                          .count();
    if (left <= 0) return true;
    struct pollfd wake = {wakeRead, POLLIN, 0};
    poll(wakeRead >= 0 ? &wake : nullptr, wakeRead >= 0 ? 1 : 0,
         left > 60000 ? 60000 : static_cast<int>(left));
  }
  return false;
}

void exitAsInterrupted() {
  const int signal = caught != 0 ? caught : SIGINT;
  endBySignal(signal);
  std::_Exit(128 + signal);  // should the signal not end the program
}

void callEndingOnInterrupt(const std::function<void()>& call) {
  // Set before the look at the flag: a signal comes either before it, and
  // is seen, or after it, and ends the program in its handler.
  endAtOnce = 1;
  if (interrupted()) exitAsInterrupted();
  call();
  endAtOnce = 0;
}

}  // namespace vantoki
