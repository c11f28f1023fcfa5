// Requests to end the program (SIGINT, SIGHUP, SIGTERM) as console control events: caught, and
// handed to the handlers at once on the console's own thread; a second one while the program ends
// ends it at once, but never before the handlers have heard the first.
#include <gtest/gtest.h>

#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/user_internal.h"
#include "platform/win32/win32.h"
#include "tests/support/guard.h"

namespace {

// The guard on each wait for another thread or process (a signal heard, a box shown or ended),
// in real time as a normal build needs it (stretched for the sanitizers, see guard.h): each
// takes a moment, so that only a hang meets it.
constexpr int kMomentMs = 10000;

// What the handlers heard and on which thread, for the test's thread to wait for.
std::mutex gLock;
std::condition_variable gHeard;
std::vector<DWORD> gSeen, gPassed;  // guarded by gLock
std::thread::id gSeenOn;            // guarded by gLock

BOOL Take(DWORD type) {
  std::lock_guard<std::mutex> lock(gLock);
  gSeen.push_back(type);
  gSeenOn = std::this_thread::get_id();
  gHeard.notify_all();
  return TRUE;
}
BOOL Pass(DWORD type) {
  std::lock_guard<std::mutex> lock(gLock);
  gPassed.push_back(type);
  return FALSE;
}

// Waits until Take has heard `count` requests (false at the guard, which only a fault meets).
bool WaitSeen(size_t count) {
  std::unique_lock<std::mutex> lock(gLock);
  return gHeard.wait_for(lock, std::chrono::milliseconds(GuardMs(kMomentMs)), [&] { return gSeen.size() >= count; });
}

struct SignalCase {
  int signal;
  DWORD type;
};

// A program of its own (a forked child) whose handler says each request it hears (its control
// type, a byte on a pipe) once `gate` lets it; `body` runs there, then the program ends with
// status 0, unless a request ended it. How it ended, and what the handler said before.
struct Ended {
  int status = 0;
  std::string said;
};
int gSay = -1;   // the child's end of the pipe
sem_t gGate;     // the child's: posted to let the handler say
BOOL Say(DWORD type) {
  while (sem_wait(&gGate) != 0) {
  }
  char byte = (char)type;
  if (write(gSay, &byte, 1) != 1) _exit(2);
  return TRUE;
}
Ended InAProgram(bool gated, const std::function<void()>& body) {
  int ends[2];
  Ended ended;
  if (pipe(ends) != 0) return ended;
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    gSay = ends[1];
    sem_init(&gGate, 0, gated ? 0 : 1000);
    SetConsoleCtrlHandler(&Say, TRUE);
    body();
    _exit(0);
  }
  close(ends[1]);
  char buffer[16];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) ended.said.append(buffer, (size_t)n);
  close(ends[0]);
  waitpid(child, &ended.status, 0);
  return ended;
}
// In such a program: lets its handler say what it heard.
void OpenGate() { sem_post(&gGate); }
// Waits for a request to end the program, which only a fault leaves it to see.
void AwaitTheEnd() {
  poll(nullptr, 0, GuardMs(kMomentMs));
  _exit(3);
}
std::string Said(std::initializer_list<DWORD> types) {
  std::string said;
  for (DWORD type : types) said += (char)type;
  return said;
}

}  // namespace

// Each signal reaches the handlers as its control event at once, on a thread of their own (the
// test's thread never looks at its queue); the last handler added is asked first, and one that
// does not take the event hands it on. Each case is a first request: the handlers are added anew.
TEST(ConsoleCtrl, SignalsReachTheHandlersAtOnceOnAThreadOfTheirOwn) {
  for (SignalCase c : {SignalCase{SIGTERM, CTRL_SHUTDOWN_EVENT}, SignalCase{SIGINT, CTRL_C_EVENT},
                       SignalCase{SIGHUP, CTRL_CLOSE_EVENT}}) {
    ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&Pass, TRUE));
    {
      std::lock_guard<std::mutex> lock(gLock);
      gSeen.clear();
      gPassed.clear();
    }
    ASSERT_EQ(raise(c.signal), 0);  // caught: the test goes on
    ASSERT_TRUE(WaitSeen(1));
    EXPECT_TRUE(win32::ConsoleEndAsked());
    EXPECT_TRUE(SetConsoleCtrlHandler(&Pass, FALSE));
    EXPECT_TRUE(SetConsoleCtrlHandler(&Take, FALSE));
    std::lock_guard<std::mutex> lock(gLock);
    EXPECT_EQ(gPassed, std::vector<DWORD>{c.type});
    EXPECT_EQ(gSeen, std::vector<DWORD>{c.type});  // handed over once
    EXPECT_NE(gSeenOn, std::this_thread::get_id());
  }
  EXPECT_FALSE(SetConsoleCtrlHandler(&Take, FALSE));  // not there any more
}

// A second request once the handlers have heard the first ends the program at once, by that
// signal, as a person pressing Ctrl+C again or `kill` sent twice means it; a second SIGHUP does
// not (a session that ends sends one right after its SIGTERM), nor does it change the request
// the handlers hear. Also once the handlers are gone (the program's last steps).
TEST(ConsoleCtrl, ASecondRequestWhileTheProgramEndsEndsItAtOnce) {
  struct Case {
    int first, second;
    bool removed;  // the handlers gone before the second comes
    int endedBy;   // 0: the program goes on to its own end
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, false, SIGTERM}, {SIGINT, SIGINT, false, SIGINT}, {SIGINT, SIGTERM, false, SIGTERM},
      {SIGHUP, SIGINT, false, SIGINT},    {SIGTERM, SIGHUP, false, 0},     {SIGHUP, SIGHUP, false, 0},
      {SIGTERM, SIGTERM, true, SIGTERM},  {SIGTERM, SIGHUP, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second) + (c.removed ? ", removed" : ""));
    Ended ended = InAProgram(false, [&] {
      raise(c.first);
      win32::DeliverConsoleSignals();
      if (c.removed) SetConsoleCtrlHandler(&Say, FALSE);
      raise(c.second);
    });
    DWORD heard = c.first == SIGTERM ? (DWORD)CTRL_SHUTDOWN_EVENT : c.first == SIGINT ? (DWORD)CTRL_C_EVENT
                                                                                       : (DWORD)CTRL_CLOSE_EVENT;
    EXPECT_EQ(ended.said, Said({heard}));
    if (c.endedBy)
      EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == c.endedBy) << ended.status;
    else
      EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status;
  }
}

// A second request that comes before the handlers have heard the first (held here until it is
// let go) does not end the program before they have: the first is said, then the second ends it.
// A SIGHUP changes nothing; a third request does not wait (the handlers may never be done).
TEST(ConsoleCtrl, ASecondRequestBeforeTheFirstIsHeardEndsTheProgramOnceItIs) {
  struct Case {
    std::vector<int> signals;  // raised while the handler is held, in turn
    std::string said;          // before the end
    int endedBy;               // 0: the program goes on to its own end
  };
  const Case cases[] = {
      {{SIGTERM, SIGTERM}, Said({CTRL_SHUTDOWN_EVENT}), SIGTERM},
      {{SIGINT, SIGINT}, Said({CTRL_C_EVENT}), SIGINT},
      {{SIGTERM, SIGINT}, Said({CTRL_SHUTDOWN_EVENT}), SIGINT},
      {{SIGHUP, SIGTERM}, Said({CTRL_CLOSE_EVENT}), SIGTERM},
      {{SIGTERM, SIGHUP}, Said({CTRL_SHUTDOWN_EVENT}), 0},
      {{SIGTERM, SIGINT, SIGTERM}, "", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.signals));
    Ended ended = InAProgram(true, [&] {
      for (int signal : c.signals) raise(signal);
      OpenGate();
      if (c.endedBy) AwaitTheEnd();
      win32::DeliverConsoleSignals();
    });
    EXPECT_EQ(ended.said, c.said);
    if (c.endedBy)
      EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == c.endedBy) << ended.status;
    else
      EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status;
  }
}

// A signal no handler takes, or one that comes when none is left, does what it did before: the
// process ends by it.
TEST(ConsoleCtrl, ASignalNobodyTakesEndsTheProcess) {
  for (bool removed : {false, true}) {
    pid_t child = fork();
    if (child == 0) {
      SetConsoleCtrlHandler(&Pass, TRUE);
      if (removed) SetConsoleCtrlHandler(&Pass, FALSE);
      raise(SIGTERM);
      AwaitTheEnd();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << removed << " " << status;
  }
}

// A second request while a box waits in a process of its own (as SDL shows one) ends the program
// at once, and the box's process first: no box outlives the program that showed it.
TEST(ConsoleCtrl, AProgramEndedAtOnceTakesItsBoxesWithIt) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the box, left by its program, comes to the test
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t program = fork();
  if (program == 0) {
    close(pipeEnds[0]);
    SetConsoleCtrlHandler(&Take, TRUE);
    win32::AddBoxThread(gettid());
    pid_t box = fork();
    if (box == 0) {
      signal(SIGTERM, SIG_DFL);
      for (;;) pause();
    }
    if (write(pipeEnds[1], &box, sizeof box) != sizeof box) _exit(2);
    raise(SIGTERM);
    raise(SIGTERM);
    AwaitTheEnd();
  }
  close(pipeEnds[1]);
  pid_t box = 0;
  ASSERT_EQ(read(pipeEnds[0], &box, sizeof box), (ssize_t)sizeof box);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  int boxStatus = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(kMomentMs));
  pid_t ended = 0;
  while ((ended = waitpid(box, &boxStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) usleep(1000);
  if (ended != box) {
    ADD_FAILURE() << "the box outlived its program";
    kill(box, SIGKILL);
    waitpid(box, &boxStatus, 0);
  } else {
    EXPECT_TRUE(WIFSIGNALED(boxStatus) && WTERMSIG(boxStatus) == SIGKILL) << boxStatus;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}
