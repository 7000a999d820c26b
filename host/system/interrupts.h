// Interrupts: Ctrl-C and requests to terminate, turned into a flag that the
// host's long operations check (a download, the pause between rounds), so
// that a run interrupted anywhere still removes its temporary file and
// unloads the plug-in before it ends.
//
// POSIX: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2 and SIGALRM,
// each unless it was ignored when the program started (a background job
// keeps ignoring SIGINT). A signal also cuts short the blocking call of
// the thread it reaches, which is never restarted: an open that waits for
// a FIFO's writer fails (EINTR), and its caller asks interrupted() before
// it takes the failure for the file's. Windows: the console's Ctrl-C,
// Ctrl-Break and close events.
//
// A call that nothing cuts short (one into the plug-in, which may read a
// settings file for minutes; a read that a signal does not reach) runs
// through callEndingOnInterrupt instead, while the host holds nothing that
// its ending must clean up: an interrupt then ends the program at once.
#ifndef VANTOKI_HOST_SYSTEM_INTERRUPTS_H_
#define VANTOKI_HOST_SYSTEM_INTERRUPTS_H_

#include <functional>

namespace vantoki {

// From now on an interrupt sets the flag instead of ending the program.
// Also makes a write to a closed pipe, or past the file size limit, fail
// with an error instead of ending the program (POSIX: SIGPIPE and SIGXFSZ
// are ignored).
void catchInterrupts();

// Whether an interrupt has come since catchInterrupts.
bool interrupted();

// Waits seconds, or less when an interrupt comes. Answers false when it
// was interrupted.
bool sleepUnlessInterrupted(double seconds);

// Ends the program the way the interrupt would have: POSIX raises the
// signal again with its default action, so the parent sees it; Windows
// exits with status 130. Call it once everything is cleaned up.
[[noreturn]] void exitAsInterrupted();

// Runs call so that an interrupt that came before it, or comes during it,
// ends the program at once, as exitAsInterrupted would, without waiting for
// call to return. Only for a call during which the host has no temporary
// file and nothing else that an ending must remove (a lock goes with the
// process). Afterwards an interrupt sets the flag again.
void callEndingOnInterrupt(const std::function<void()>& call);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SYSTEM_INTERRUPTS_H_
