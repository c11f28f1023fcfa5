// Console control handlers over POSIX signals. The signal handler only records the signal (an
// atomic store); the thread that added the handlers hands it to them at its next look at its
// queue, where one atomic load is all it costs while nothing came.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/win32/internal.h"
#include "platform/win32/user_internal.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

std::atomic<int> gPending{0};  // the last signal caught and not yet handed over; 0: none
static_assert(std::atomic<int>::is_always_lock_free, "touched by a signal handler");

std::mutex gLock;
std::vector<PHANDLER_ROUTINE> gHandlers;  // guarded by gLock; the last added first
std::atomic<DWORD> gThread{0};            // the thread that runs them; 0 while none is added

void Caught(int signal) { gPending.store(signal); }

void Install(bool catching) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = catching ? &Caught : SIG_DFL;
  for (int s : kSignals) sigaction(s, &action, nullptr);
  if (catching) signal(SIGPIPE, SIG_IGN);
}

DWORD CtrlTypeOf(int signal) {
  switch (signal) {
    case SIGINT: return CTRL_C_EVENT;
    case SIGHUP: return CTRL_CLOSE_EVENT;
    default: return CTRL_SHUTDOWN_EVENT;
  }
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(gLock);
  if (add) {
    gHandlers.push_back(handler);
    if (gHandlers.size() == 1) {
      gThread = win32::ThreadId();
      Install(true);
    }
    return TRUE;
  }
  auto it = std::find(gHandlers.rbegin(), gHandlers.rend(), handler);
  if (it == gHandlers.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gHandlers.erase(std::next(it).base());
  if (gHandlers.empty()) {
    gThread = 0;
    Install(false);
  }
  return TRUE;
}

namespace win32 {

bool ConsoleSignalPending() {
  return gPending.load(std::memory_order_relaxed) != 0 && gThread.load() == ThreadId();
}

void DeliverConsoleSignals() {
  if (!ConsoleSignalPending()) return;
  int signal = gPending.exchange(0);
  if (signal == 0) return;
  std::vector<PHANDLER_ROUTINE> handlers;
  {
    std::lock_guard<std::mutex> lock(gLock);
    handlers.assign(gHandlers.rbegin(), gHandlers.rend());
  }
  for (PHANDLER_ROUTINE handler : handlers)
    if (handler(CtrlTypeOf(signal))) return;
  // Nobody took it: what the signal would have done.
  Install(false);
  raise(signal);
}

}  // namespace win32
