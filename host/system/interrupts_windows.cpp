#include "host/system/interrupts.h"

#include <cstdlib>

#include "platform/win32.h"

namespace vantoki {
namespace {

volatile LONG caught = 0;
HANDLE wake = nullptr;  // set when an interrupt comes, to end a wait
// Set while a call runs through callEndingOnInterrupt: an interrupt then
// ends the program.
volatile LONG endAtOnce = 0;

// The handler runs on a thread of its own, while the main thread may be
// inside the plug-in: TerminateProcess ends the process at once, without
// the libraries' detach calls, which could wait for a lock that thread
// holds.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      InterlockedExchange(&caught, 1);
      if (InterlockedCompareExchange(&endAtOnce, 0, 0) != 0) {
        TerminateProcess(GetCurrentProcess(), 130);
      }
      if (wake != nullptr) SetEvent(wake);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void catchInterrupts() {
  wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

bool interrupted() { return InterlockedCompareExchange(&caught, 0, 0) != 0; }

bool sleepUnlessInterrupted(double seconds) {
  if (interrupted()) return false;
  const double milliseconds = seconds * 1000.0;
  const DWORD wait =
      milliseconds >= 4.0e9 ? INFINITE - 1 : static_cast<DWORD>(milliseconds);
  if (wake == nullptr) {
    Sleep(wait);
  } else {
    WaitForSingleObject(wake, wait);
  }
  return !interrupted();
}

void exitAsInterrupted() { std::exit(130); }

void callEndingOnInterrupt(const std::function<void()>& call) {
  // Set before the look at the flag: an interrupt comes either before it,
  // and is seen, or after it, and ends the program in the handler.
  InterlockedExchange(&endAtOnce, 1);
  if (interrupted()) exitAsInterrupted();
  call();
  InterlockedExchange(&endAtOnce, 0);
}

}  // namespace vantoki
