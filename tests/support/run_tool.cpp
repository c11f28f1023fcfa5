// Tool runner for tests. Each command leads a process group of its own, which holds one more
// process: a keeper that sleeps on a pipe only the test process writes to (it never does). When
// the test process ends, however it ends, the pipe reads as closed and the keeper kills the whole
// group: the command and whatever it started (xvfb-run's X server, a shell's children). Between
// fork and exec only async-signal-safe calls are made: the test process may have threads.
#include "tests/support/run_tool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace {

// The test process's end, as the keepers see it: only the test holds the writing end (no child
// keeps it past its exec, and keepers close it).
int gLifeRead = -1, gLifeWrite = -1;

bool LifePipe() {
  static std::once_flag made;
  std::call_once(made, [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    gLifeRead = ends[0];
    gLifeWrite = ends[1];
  });
  return gLifeRead >= 0;
}

// Every descriptor from `from` up closed (close_range where the kernel has it).
void CloseFrom(int from) {
  if (syscall(SYS_close_range, (unsigned)from, ~0u, 0u) == 0) return;
  long most = sysconf(_SC_OPEN_MAX);
  for (int fd = from; fd < (most > 0 ? most : 1024); ++fd) close(fd);
}

// The keeper, in the command's group: asleep until the test process has ended, then the group
// is killed, itself with it. Signals sent to the group (a test's SIGTERM to the program) are
// not its business: they stay blocked.
[[noreturn]] void Keep(pid_t group) {
  setpgid(0, group);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  if (dup2(gLifeRead, 3) != 3) kill(0, SIGKILL);
  CloseFrom(4);
  char byte;
  for (;;) {
    ssize_t n = read(3, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  kill(0, SIGKILL);
  _exit(0);
}

}  // namespace

std::string ToolPath(const std::string& name) {
  const char* bin = std::getenv("ORVELLA_BIN_DIR");
  return std::string(bin && *bin ? bin : ".") + "/" + name;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolResult RunTool(const std::string& tool, const std::string& args, int guardMs) {
  return RunCommand(ToolPath(tool) + " " + args, guardMs);
}

void RemoveWhenProcessEnds(const std::string& folder) {
  // The remover waits on a pipe whose writing end only this process holds. It leaves this
  // process's tree and session at once (its parent ends, init adopts it), so that what kills the
  // test and all it started (CTest's time-out) lets it remove the folder after.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  std::string script = "read line; exec rm -rf -- \"$0\"", target = folder;
  char* argv[] = {(char*)"sh", (char*)"-c", script.data(), target.data(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    if (fork() != 0) _exit(0);
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (dup2(ends[0], 0) != 0 || fcntl(0, F_SETFD, 0) != 0 || null < 0) _exit(127);
    dup2(null, 1);
    dup2(null, 2);
    CloseFrom(3);
    execve("/bin/sh", argv, environ);
    _exit(127);
  }
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  // ends[1] stays open, never written, for as long as this process lives.
}

ToolResult RunCommand(const std::string& line, int guardMs) {
  RunningTool running(RunningTool::ShellLine{}, line + " 2>&1");
  ToolResult r;
  r.status = running.Finish(guardMs);
  r.out = running.Out();
  return r;
}

RunningTool::RunningTool(const std::string& tool, const std::string& args)
    : RunningTool(Command{ToolPath(tool) + " " + args}) {}

RunningTool::RunningTool(const Command& command) { Spawn("exec " + command.line); }

RunningTool::RunningTool(ShellLine, const std::string& line) { Spawn(line); }

void RunningTool::Spawn(const std::string& shellLine) {
  int out[2], go[2];
  if (!LifePipe() || pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(go, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  std::string line = shellLine;
  char* argv[] = {(char*)"sh", (char*)"-c", line.data(), nullptr};
  // The command waits, in its new group, until the keeper is in the group too (the keeper
  // closes the go pipe once it is): a command that ends at once cannot leave what it started
  // outside the keeper's reach. It keeps none of the test's descriptors but its output.
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (dup2(go[0], 3) != 3) _exit(127);
    CloseFrom(4);
    char byte;
    while (read(3, &byte, 1) < 0 && errno == EINTR) {
    }
    close(3);
    execve("/bin/sh", argv, environ);
    _exit(127);
  }
  close(out[1]);
  close(go[0]);
  if (pid > 0) {
    setpgid(pid, pid);
    pid_t keeper = fork();
    if (keeper == 0) Keep(pid);
    if (keeper > 0) setpgid(keeper, pid);
    mPid = mGroup = pid;
    mKeeper = keeper;
    mFd = out[0];
  } else {
    close(out[0]);
  }
  close(go[1]);
}

RunningTool::~RunningTool() {
  // (A group left with no keeper and its leader waited for may be gone, its id another's.)
  if (mGroup > 0 && (mPid > 0 || mKeeper > 0)) kill(-mGroup, SIGKILL);
  if (mPid > 0) waitpid(mPid, nullptr, 0);
  if (mKeeper > 0) waitpid(mKeeper, nullptr, 0);
  if (mFd >= 0) close(mFd);
}

void RunningTool::Kill() {
  if (mGroup > 0) kill(-mGroup, SIGKILL);
}

bool RunningTool::ReadSome(int timeoutMs) {
  if (mFd < 0) return false;
  pollfd p{mFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  ssize_t n = read(mFd, buf, sizeof buf);
  if (n <= 0) {
    close(mFd);
    mFd = -1;
    return false;
  }
  mOut.append(buf, (size_t)n);
  return true;
}

namespace {
using Clock = std::chrono::steady_clock;

// The end of a guard given as a normal build needs it (negative: none).
Clock::time_point GuardEnd(int guardMs) {
  return guardMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(GuardMs(guardMs));
}

int MsLeft(Clock::time_point end) {
  if (end == Clock::time_point::max()) return -1;  // poll's "as long as it takes"
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? (int)std::min<long long>(left, INT_MAX) : 0;
}

// Waits for the child until `end`: true once it has ended, its status in `status`.
bool Reap(pid_t pid, Clock::time_point end, int* status) {
  int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);  // readable once the child has ended
  bool ended = false;
  for (;;) {
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      ended = true;
      break;
    }
    int left = MsLeft(end);
    if (left == 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, left);
    } else {
      usleep(5000);  // a kernel without process descriptors: looked at again every few ms
    }
  }
  if (pidfd >= 0) close(pidfd);
  return ended;
}
}  // namespace

bool RunningTool::WaitForOutput(const std::string& text, int guardMs) {
  auto end = GuardEnd(guardMs);
  while (mOut.find(text) == std::string::npos)
    if (!ReadSome(MsLeft(end))) return mOut.find(text) != std::string::npos;
  return true;
}

int RunningTool::Finish(int guardMs) {
  if (mPid <= 0) return -1;
  auto end = GuardEnd(guardMs);
  while (mFd >= 0 && ReadSome(MsLeft(end))) {
  }
  // A command may close its output and go on: the guard covers the wait for its end too.
  int status = 0;
  bool hung = mFd >= 0 || !Reap(mPid, end, &status);
  if (hung) {
    Kill();
    waitpid(mPid, &status, 0);
  }
  mPid = -1;
  return !hung && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
