// Requests to end the program (SIGINT, SIGHUP, SIGTERM) as console control events: caught, and
// handed to the handlers on their thread at its next look at its queue.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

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
// not take the event hands it on.
TEST(ConsoleCtrl, SignalsReachTheHandlersAtTheNextLookAtTheQueue) {
  ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(&Pass, TRUE));
  for (SignalCase c : {SignalCase{SIGTERM, CTRL_SHUTDOWN_EVENT}, SignalCase{SIGINT, CTRL_C_EVENT},
                       SignalCase{SIGHUP, CTRL_CLOSE_EVENT}}) {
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
  }
  // A wait for input is a look too.
  gSeen.clear();
  raise(SIGTERM);
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  EXPECT_EQ(gSeen, std::vector<DWORD>{CTRL_SHUTDOWN_EVENT});
  EXPECT_TRUE(SetConsoleCtrlHandler(&Pass, FALSE));
  EXPECT_TRUE(SetConsoleCtrlHandler(&Take, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(&Take, FALSE));  // not there any more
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
