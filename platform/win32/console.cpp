// Console control handlers over POSIX signals. The signal handler only records the signal (an
// atomic store) and wakes the waits for it (semaphores); the thread that added the handlers hands
// it to them at its next look at its queue, where one atomic load is all it costs while nothing
// came. The first signal caught asks the program to end: a message box that waits for a person
// waits for that too (shell.cpp). A second SIGINT or SIGTERM while it ends ends it at once, by
// that signal, as if nothing caught it (the boxes' processes ended first): a save is written whole
// and renamed, so nothing is torn. A SIGHUP never hurries the end: a session that ends sends it
// right after its SIGTERM.
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/internal.h"
#include "platform/win32/user_internal.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

std::atomic<int> gPending{0};  // the signal caught and not yet handed over; 0: none
std::atomic<int> gEnding{0};   // the first signal caught since the handlers were added; 0: none
// The waits for an end (WaitForConsoleEnd), each on a semaphore of its own place: a signal and
// WakeConsoleWaits post every place taken (sem_post may be called from a signal handler, and a
// wait on a semaphore is one in which a sanitizer still runs the handler). The places are
// never freed, so a late post finds one, at worst a spurious wake.
constexpr int kWaitPlaces = 16;
sem_t gWaitSemaphores[kWaitPlaces];
std::atomic<bool> gWaitTaken[kWaitPlaces];

void InitWaitPlaces() {
  static const bool made = [] {
    for (sem_t& s : gWaitSemaphores) sem_init(&s, 0, 0);
    return true;
  }();
  (void)made;
}

void WakeAll() {
  for (int i = 0; i < kWaitPlaces; i++)
    if (gWaitTaken[i].load()) sem_post(&gWaitSemaphores[i]);
}

// The threads showing boxes in child processes (AddBoxThread); 0: a free place.
std::atomic<int> gBoxThreads[8];
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

std::mutex gLock;
std::vector<PHANDLER_ROUTINE> gHandlers;  // guarded by gLock; the last added first
std::atomic<DWORD> gThread{0};            // the thread that runs them; 0 while none is added

void Caught(int signal) {
  int savedErrno = errno;
  int none = 0;
  bool first = gEnding.compare_exchange_strong(none, signal);
  if (!first && signal == SIGHUP) {
    // The end under way is the one asked for (and named in the log) first.
    errno = savedErrno;
    return;
  }
  if (!first) {
    for (auto& thread : gBoxThreads)
      if (int showing = thread.load()) win32::EndChildrenOf(showing);
    // Blocked while this handler runs, the signal raised again ends the process as it returns.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
    errno = savedErrno;
    return;
  }
  gPending.store(signal);
  WakeAll();
  errno = savedErrno;
}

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
      gEnding = 0;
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
    // A program that a signal is ending stays as it was asked to end until it is gone: a second
    // SIGINT or SIGTERM ends it at once, a SIGHUP does not.
    if (!gEnding) Install(false);
  }
  return TRUE;
}

namespace win32 {

bool ConsoleSignalPending() {
  return gPending.load(std::memory_order_relaxed) != 0 && gThread.load() == ThreadId();
}

bool ConsoleEndAsked() { return gEnding.load() != 0; }

void WaitForConsoleEnd(const std::atomic<bool>& over, bool orEnd, int ms) {
  InitWaitPlaces();
  int place = -1;
  for (int i = 0; i < kWaitPlaces && place < 0; i++) {
    bool free = false;
    if (gWaitTaken[i].compare_exchange_strong(free, true)) place = i;
  }
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  if (ms > 0) {
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (long)(ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000;
    }
  }
  auto passed = [&] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ms >= 0 && (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec));
  };
  if (place >= 0)
    while (sem_trywait(&gWaitSemaphores[place]) == 0) {
    }
  while (!over.load() && !(orEnd && ConsoleEndAsked())) {
    if (place >= 0) {
      int waited = ms >= 0 ? sem_timedwait(&gWaitSemaphores[place], &deadline) : sem_wait(&gWaitSemaphores[place]);
      if (waited != 0 && errno == ETIMEDOUT) break;
    } else {
      // Without a place of its own (sixteen waits at once), the wait looks every 10 ms.
      timespec pause{0, 10 * 1000000};
      nanosleep(&pause, nullptr);
      if (passed()) break;
    }
  }
  if (place >= 0) gWaitTaken[place] = false;
}

void WakeConsoleWaits() { WakeAll(); }

void AddBoxThread(int thread) {
  for (auto& place : gBoxThreads) {
    int none = 0;
    if (place.compare_exchange_strong(none, thread)) return;
  }
}

void RemoveBoxThread(int thread) {
  for (auto& place : gBoxThreads) {
    int mine = thread;
    if (place.compare_exchange_strong(mine, 0)) return;
  }
}

int EndChildrenOf(int thread) {
  // "/proc/self/task/<thread>/children", written by hand: formatting may not be used here.
  char path[64] = "/proc/self/task/";
  size_t at = strlen(path);
  char digits[16];
  int count = 0;
  for (unsigned v = (unsigned)thread; count == 0 || v; v /= 10) digits[count++] = (char)('0' + v % 10);
  while (count) path[at++] = digits[--count];
  memcpy(path + at, "/children", sizeof "/children");
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char list[512];
  ssize_t n = read(fd, list, sizeof list);
  close(fd);
  int ended = 0;
  long pid = 0;
  for (ssize_t i = 0; i <= n; i++) {
    if (i < n && list[i] >= '0' && list[i] <= '9') {
      pid = pid * 10 + (list[i] - '0');
      continue;
    }
    if (pid > 0 && kill((pid_t)pid, SIGKILL) == 0) ended++;
    pid = 0;
  }
  return ended;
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
