// Requests to end the program (SIGINT, SIGHUP, SIGTERM) as console control events: caught, and
// handed to the handlers on their thread at its next look at its queue; a second one while the
// program ends ends it at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/user_internal.h"
#include "platform/win32/win32.h"
#include "tests/support/guard.h"

namespace {

std::vector<DWORD> gSeen;  // the test's thread only
BOOL Take(DWORD type) {
  gSeen.push_back(type);
  return TRUE;
}
std::vector<DWORD> gPassed;
BOOL Pass(DWORD type) {
  gPassed.push_back(type);
  return FALSE;
}

void LookAtQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

struct SignalCase {
  int signal;
  DWORD type;
};

}  // namespace

// Each signal reaches the handler as its control event, at the next look at the queue and not
// before, on the thread that added it; the last handler added is asked first, and one that does
// not take the event hands it on. Each case is a first request: the handlers are added anew.
TEST(ConsoleCtrl, SignalsReachTheHandlersAtTheNextLookAtTheQueue) {
  for (SignalCase c : {SignalCase{SIGTERM, CTRL_SHUTDOWN_EVENT}, SignalCase{SIGINT, CTRL_C_EVENT},
                       SignalCase{SIGHUP, CTRL_CLOSE_EVENT}}) {
    ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&Pass, TRUE));
    gSeen.clear();
    gPassed.clear();
    ASSERT_EQ(raise(c.signal), 0);  // caught: the test goes on
    EXPECT_TRUE(gSeen.empty());
    std::thread other(LookAtQueue);  // another thread's look hands nothing over
    other.join();
    EXPECT_TRUE(gSeen.empty());
    LookAtQueue();
    EXPECT_EQ(gPassed, std::vector<DWORD>{c.type});
    EXPECT_EQ(gSeen, std::vector<DWORD>{c.type});
    LookAtQueue();
    EXPECT_EQ(gSeen.size(), 1u);  // handed over once
    EXPECT_TRUE(SetConsoleCtrlHandler(&Pass, FALSE));
    EXPECT_TRUE(SetConsoleCtrlHandler(&Take, FALSE));
  }
  // A wait for input is a look too.
  ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
  gSeen.clear();
  raise(SIGTERM);
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  EXPECT_EQ(gSeen, std::vector<DWORD>{CTRL_SHUTDOWN_EVENT});
  EXPECT_TRUE(SetConsoleCtrlHandler(&Take, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(&Take, FALSE));  // not there any more
}

// A second request while the program ends (the first taken or not yet) ends it at once, by that
// signal, as a person pressing Ctrl+C again or `kill` sent twice means it; a second SIGHUP does
// not (a session that ends sends one right after its SIGTERM), nor does it change the request
// the handlers hear.
TEST(ConsoleCtrl, ASecondRequestWhileTheProgramEndsEndsItAtOnce) {
  struct Case {
    int first, second;
    bool taken;   // the first handed to the handlers before the second comes
    int endedBy;  // 0: the program goes on to its own end
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, true, SIGTERM}, {SIGINT, SIGINT, false, SIGINT}, {SIGINT, SIGTERM, true, SIGTERM},
      {SIGHUP, SIGINT, true, SIGINT},    {SIGTERM, SIGHUP, true, 0},      {SIGTERM, SIGHUP, false, 0},
      {SIGHUP, SIGHUP, false, 0},
  };
  // Also once the handlers are gone (the program's last steps), the first signal taken.
  for (int second : {SIGHUP, SIGTERM}) {
    pid_t child = fork();
    if (child == 0) {
      SetConsoleCtrlHandler(&Take, TRUE);
      raise(SIGTERM);
      LookAtQueue();
      SetConsoleCtrlHandler(&Take, FALSE);
      raise(second);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (second == SIGHUP)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  }
  for (const Case& c : cases) {
    pid_t child = fork();
    if (child == 0) {
      gSeen.clear();
      SetConsoleCtrlHandler(&Take, TRUE);
      raise(c.first);
      if (c.taken) LookAtQueue();
      raise(c.second);
      LookAtQueue();
      DWORD heard = c.first == SIGTERM ? (DWORD)CTRL_SHUTDOWN_EVENT : (DWORD)CTRL_CLOSE_EVENT;
      _exit(gSeen == std::vector<DWORD>{heard} ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.endedBy)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy) << c.first << " " << c.second << " " << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.first << " " << c.second << " " << status;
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
      LookAtQueue();
      _exit(0);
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
    _exit(0);
  }
  close(pipeEnds[1]);
  pid_t box = 0;
  ASSERT_EQ(read(pipeEnds[0], &box, sizeof box), (ssize_t)sizeof box);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  int boxStatus = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(30000));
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
