// Console control handlers over POSIX signals. The signal handler only records the signal (an
// atomic store) and wakes the console's own thread (a semaphore), which hands it to the handlers
// at once, as the system calls console handlers on a thread of its own: the program hears of the
// request (and says so) whatever its other threads are busy with. The first signal caught asks
// the program to end: a message box that waits for a person waits for that too (shell.cpp). A
// second SIGINT or SIGTERM while it ends ends it at once, by that signal, as if nothing caught it
// (the boxes' processes ended first): a save is written whole and renamed, so nothing is torn.
// Only the first request is heard before: one that comes while the handlers have not yet heard
// the first waits for them to have (a third does not). A SIGHUP never hurries the end: a session
// that ends sends it right after its SIGTERM.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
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
// A second request waiting for the handlers to hear the first; -1 once they have (or never will).
std::atomic<int> gHurry{0};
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

// The console's thread, which runs the handlers: made as the first handler is added, joined as
// the last goes; the semaphore, made once and never destroyed (a signal handler may post it at
// any time), wakes it.
pthread_t gConsoleThread;      // guarded by gLock
bool gConsoleRunning = false;  // guarded by gLock
std::atomic<bool> gConsoleStopping{false};
sem_t gConsoleWake;

// Ends the process by the signal, as if nothing caught it, the boxes' processes first. From a
// signal handler, where the signal is blocked, it ends the process as the handler returns.
void EndAtOnce(int signal) {
  for (auto& thread : gBoxThreads)
    if (int showing = thread.load()) win32::EndChildrenOf(showing);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// The handlers have heard the first request, or never will: a second one waiting ends the
// program now, and those to come end it at once.
void Heard() {
  int hurry = gHurry.exchange(-1);
  if (hurry > 0) EndAtOnce(hurry);  // before any wait for the hearing goes on
  WakeAll();
}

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
    // The first request is heard (and said) before the program ends: until the handlers have
    // heard it, the end waits for them. A third request does not.
    int waiting = 0;
    if (!gHurry.compare_exchange_strong(waiting, signal)) EndAtOnce(signal);
    errno = savedErrno;
    return;
  }
  gPending.store(signal);
  sem_post(&gConsoleWake);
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

// Hands the signal to the handlers, the last added first, until one takes it; when none does,
// what the signal would have done. Handlers all removed meanwhile hear nothing.
void Hand(int signal) {
  std::vector<PHANDLER_ROUTINE> handlers;
  {
    std::lock_guard<std::mutex> lock(gLock);
    handlers.assign(gHandlers.rbegin(), gHandlers.rend());
  }
  bool taken = handlers.empty();
  for (PHANDLER_ROUTINE handler : handlers)
    if ((taken = handler(CtrlTypeOf(signal)))) break;
  if (!taken) {
    Install(false);
    raise(signal);
  }
  Heard();
}

void* RunConsole(void*) {
  for (;;) {
    while (sem_wait(&gConsoleWake) != 0 && errno == EINTR) {
    }
    if (gConsoleStopping.load()) return nullptr;
    if (int signal = gPending.exchange(0)) Hand(signal);
  }
}

// The caller holds gLock. False when no thread could be made.
bool StartConsole() {
  static const bool made = [] { return sem_init(&gConsoleWake, 0, 0) == 0; }();
  if (!made) return false;
  while (sem_trywait(&gConsoleWake) == 0) {
  }
  gConsoleStopping = false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256u << 10);
  gConsoleRunning = pthread_create(&gConsoleThread, &attr, &RunConsole, nullptr) == 0;
  pthread_attr_destroy(&attr);
  return gConsoleRunning;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(gLock);
  if (add) {
    if (gHandlers.empty()) {
      gEnding = 0;
      gHurry = 0;
      gPending = 0;
      if (!StartConsole()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
      Install(true);
    }
    gHandlers.push_back(handler);
    return TRUE;
  }
  auto it = std::find(gHandlers.rbegin(), gHandlers.rend(), handler);
  if (it == gHandlers.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gHandlers.erase(std::next(it).base());
  if (!gHandlers.empty()) return TRUE;
  // A program that a signal is ending stays as it was asked to end until it is gone: a second
  // SIGINT or SIGTERM ends it at once, a SIGHUP does not.
  if (!gEnding) Install(false);
  if (gConsoleRunning) {
    gConsoleRunning = false;
    gConsoleStopping = true;
    sem_post(&gConsoleWake);
    pthread_t console = gConsoleThread;
    lock.unlock();  // it may be handing a request over, which takes the lock
    pthread_join(console, nullptr);
  }
  // A request not handed over now never will be.
  Heard();
  return TRUE;
}

namespace win32 {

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
  static const std::atomic<bool> never{false};
  while (ConsoleEndAsked() && gHurry.load() >= 0) WaitForConsoleEnd(never, false, 10);
}

}  // namespace win32
