#include "host/system/interrupts.h"

#include <cstdlib>

#include "platform/win32.h"

namespace vantoki {
namespace {

volatile LONG caught = 0;
HANDLE wake = nullptr;  // set when an interrupt comes, to end a wait

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      InterlockedExchange(&caught, 1);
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

}  // namespace vantoki
