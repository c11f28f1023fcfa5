// The processes SDL forks to show a message box. A box's process is a copy of the program: left
// alone it would keep every descriptor the program had (the single-instance lock, the data
// folder's hold, the log, the X connection) and live on when the program is killed, its box still
// on the screen, so that every later start finds the program running. The child of a thread that
// shows a box therefore dies with that thread (the box's thread waits for it, so with the program
// however it ends) and lets go of what the program opened for itself, all of it close-on-exec:
// the box's own pipe and the standard streams are not. It ends, unanswered, when its box's
// window is destroyed from outside (x11_connection.cpp), where SDL's box would wait for ever, and
// when it is asked to end (SIGTERM, SIGINT, SIGHUP): the program's handlers for those only store
// the signal for the console's thread, which the fork does not have, so the child puts them back
// to their default, as an exec would, and unblocks them whatever the forking thread blocked.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/win32/user_internal.h"
#include "platform/win32/x11_connection.h"

namespace {

thread_local bool tForksBoxes = false;
thread_local pid_t tProgram = 0;  // the program as the thread forks: the box's parent
thread_local sigset_t tMask;      // the forking thread's own signal mask, put back after the fork

constexpr int kEndSignals[] = {SIGINT, SIGHUP, SIGTERM};

bool OwnedByTheProgram(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC);
}

// The descriptors listed by the kernel, read without memory of the heap (a fork of a threaded
// program may have left its locks taken); false when they cannot be listed.
bool CloseListed() {
  int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(8) char buffer[4096];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      struct Entry {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      at += entry->length;
      int fd = 0;
      const char* c = entry->name;
      if (*c < '0' || *c > '9') continue;
      for (; *c >= '0' && *c <= '9'; c++) fd = fd * 10 + (*c - '0');
      if (fd > 2 && fd != dir && OwnedByTheProgram(fd)) close(fd);
    }
  }
  close(dir);
  return true;
}

void CloseTheProgramsDescriptors() {
  if (CloseListed()) return;
  rlimit limit{};
  int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? (int)limit.rlim_cur : 65536;
  for (int fd = 3; fd < last; fd++)
    if (OwnedByTheProgram(fd)) close(fd);
}

// The requests to end are held off across the fork: one sent the moment the child exists is kept
// for it until it has them at their default, not taken by the program's handler and lost.
void BeforeFork() {
  if (!tForksBoxes) return;
  tProgram = getpid();
  sigset_t ends;
  sigemptyset(&ends);
  for (int s : kEndSignals) sigaddset(&ends, s);
  pthread_sigmask(SIG_BLOCK, &ends, &tMask);
}

void InTheParent() {
  if (tForksBoxes) pthread_sigmask(SIG_SETMASK, &tMask, nullptr);
}

// A request to end ends the box's process, unanswered: caught ones go back to their default (an
// ignored one stays so, as across an exec), and none is blocked.
void TakeRequestsToEnd() {
  for (int s : kEndSignals) {
    struct sigaction action {};
    if (sigaction(s, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    action.sa_handler = SIG_DFL;
    sigaction(s, &action, nullptr);
  }
  sigset_t mask = tMask;
  for (int s : kEndSignals) sigdelset(&mask, s);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void InTheChild() {
  if (!tForksBoxes) return;
  tForksBoxes = false;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the child asked to go with it.
  if (getppid() != tProgram) _exit(1);
  CloseTheProgramsDescriptors();
  win32::X11MarkBoxProcess();
  TakeRequestsToEnd();
}

}  // namespace

namespace win32 {

void MarkBoxForks(bool on) {
  static const bool registered = pthread_atfork(&BeforeFork, &InTheParent, &InTheChild) == 0;
  (void)registered;
  tForksBoxes = on;
}

}  // namespace win32
