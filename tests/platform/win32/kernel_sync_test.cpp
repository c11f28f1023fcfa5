// Threads, mutexes, events, timers and waits of the Win32 stand-in, under the manual clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/test_control.h"
#include "platform/win32/heap.h"
#include "platform/win32/win32.h"
#include "tests/support/guard.h"
#include "tests/support/run_tool.h"
#include "tests/support/shared_folders.h"
#include "tests/support/temp_folder.h"

namespace {

// The guard on every wait for another thread or process, in real time as a normal build needs it
// (stretched for the sanitizers, see guard.h): what each waits for takes a moment, 1.7 s at most
// with the tests held to two cores beside four busy loops, so that only a hang meets it.
constexpr int kMomentMs = 10000;

// Runs `body` on a CreateThread thread and hands back its handle.
template <class F>
HANDLE StartThread(F* body) {
  return CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, body, 0, nullptr);
}

// Waits for the thread to end, in real time and within a guard (a timed wait of the manual
// clock's owner would move that clock): a thread that does not end fails the test, not hangs it.
DWORD Join(HANDLE thread) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(kMomentMs));
  DWORD ended;
  while ((ended = WaitForSingleObject(thread, 0)) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "the thread did not end";
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  CloseHandle(thread);
  return code;
}

// How often the thread `tid` of this process has been switched out, and whether it sleeps now.
long Switches(pid_t tid, bool* sleeping = nullptr) {
  std::string base = "/proc/self/task/" + std::to_string(tid);
  std::ifstream status(base + "/status");
  std::string line;
  long total = 0;
  while (std::getline(status, line))
    if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
  if (sleeping) {
    std::ifstream stat(base + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    size_t close = all.rfind(')');
    *sleeping = close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'S';
  }
  return total;
}

// The mutex helper run to its end (within the guard); its exit status, -1 when it did not end by
// itself.
int RunHelper(const std::string& args) {
  RunningTool helper("win32-mutex-helper", args);
  int status = helper.Finish(kMomentMs);
  EXPECT_NE(status, -1) << "the helper did not end: " << helper.Out();
  return status;
}

// How long a worker may take to come to its wait on the manual clock.
constexpr uint32_t kClockGuardMs = GuardMs(kMomentMs);

std::string UniqueName(const char* stem) {
  return std::string(stem) + "_" + std::to_string(getpid()) + "_" + std::to_string(timeGetTime());
}

}  // namespace

TEST(KernelSyncTest, ThreadReportsStillActiveUntilItEnds) {
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto body = [&]() -> DWORD {
    WaitForSingleObject(gate, INFINITE);
    return 7;
  };
  HANDLE t = StartThread(&body);
  ASSERT_NE(t, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_TIME_CRITICAL);
  SetEvent(gate);
  EXPECT_EQ(Join(t), 7u);
  CloseHandle(gate);
}

// A thread procedure that lets memory's failure through ends its own thread, as out of memory,
// with the mutexes it held abandoned, and notes the process short of memory, so that the program
// ends in order rather than going on without the thread's work.
TEST(KernelSyncTest, AThreadThatRunsOutOfMemoryEndsAloneAndNotesTheShortage) {
  ASSERT_FALSE(Win32IsOutOfMemory());
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  auto body = [&]() -> DWORD {
    WaitForSingleObject(mutex, INFINITE);
    throw std::bad_alloc();
  };
  HANDLE t = StartThread(&body);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Join(t), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  EXPECT_TRUE(Win32IsOutOfMemory());
  EXPECT_STREQ(Win32OutOfMemoryPlace(), "a worker thread");
  Win32ForgetOutOfMemory();
}

TEST(KernelSyncTest, MutexIsRecursivePerThreadAndExcludesOthers) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive for the owner
  auto other = [&]() -> DWORD {
    DWORD r = WaitForSingleObject(m, 0);
    SetLastError(0);
    BOOL released = ReleaseMutex(m);  // not the owner
    return r == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER ? 1 : 0;
  };
  EXPECT_EQ(Join(StartThread(&other)), 1u);
  EXPECT_TRUE(ReleaseMutex(m));
  auto stillHeld = [&]() -> DWORD { return WaitForSingleObject(m, 0) == WAIT_TIMEOUT ? 1 : 0; };
  EXPECT_EQ(Join(StartThread(&stillHeld)), 1u);  // one release of two acquisitions
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(KernelSyncTest, MutexLeftByAnEndedThreadIsAbandoned) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  auto taker = [&]() -> DWORD { return WaitForSingleObject(m, 0); };
  EXPECT_EQ(Join(StartThread(&taker)), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(KernelSyncTest, NamedMutexInOneProcess) {
  std::string name = UniqueName("OneProcess_MUTEX");
  SetLastError(0);
  HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  SetLastError(0);
  HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Same object: another thread cannot take it while the first handle's owner holds it.
  auto other = [&]() -> DWORD { return WaitForSingleObject(second, 0); };
  EXPECT_EQ(Join(StartThread(&other)), WAIT_TIMEOUT);
  CloseHandle(first);
  CloseHandle(second);
  SetLastError(0);
  HANDLE again = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), 0u);  // every handle closed: the name is free again
  // The name's lock file lives as long as the mutex, so names made per run leave nothing behind.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string lockFile = std::string(runtime && *runtime ? runtime : "/tmp") + "/orvella-mutex-" +
                         std::to_string((unsigned)getuid()) + "/" + name;
  EXPECT_EQ(access(lockFile.c_str(), F_OK), 0);
  CloseHandle(again);
  EXPECT_NE(access(lockFile.c_str(), F_OK), 0);
}

TEST(KernelSyncTest, NamedMutexSeenByASecondProcess) {
  std::string name = UniqueName("TwoProcess_MUTEX");
  EXPECT_EQ(RunHelper(name), 0);  // nobody holds it
  HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(RunHelper(name), 1);  // the second process learns ERROR_ALREADY_EXISTS
  CloseHandle(mine);
  EXPECT_EQ(RunHelper(name), 0);
}

// A wait on a named mutex another process owns waits for that process to let go of it: by
// releasing it (it is then free, the name still open there), or by closing it or ending (killed
// outright too: the mutex is then this process's, abandoned as one whose owner left it, and other
// processes see it held). A name another process only has open, unowned, is free at once.
TEST(KernelSyncTest, AWaitOnANamedMutexAnotherProcessOwnsEndsWhenItLetsGo) {
  TestControl::UseRealClock();
  const struct {
    const char* what;
    const char* mode;  // the holder's
    bool killed;
    DWORD answer;  // once it let go
  } cases[] = {
      {"closed", "--hold", false, WAIT_ABANDONED},
      {"killed", "--hold", true, WAIT_ABANDONED},
      {"released", "--release", false, WAIT_OBJECT_0},
      {"only open", "--open", false, WAIT_OBJECT_0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool owned = std::string(c.mode) != "--open";
    TempFolder work;
    const std::string name = UniqueName((std::string(c.what).substr(0, 4) + "_MUTEX").c_str()), go = work.File("go");
    RunningTool holder("win32-mutex-helper", std::string(c.mode) + " " + go + " " + name);
    ASSERT_TRUE(holder.WaitForOutput("held\n", kMomentMs)) << holder.Out();
    SetLastError(0);
    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    if (owned) {
      EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
      EXPECT_EQ(WaitForSingleObject(mine, 120), WAIT_TIMEOUT);
      if (c.killed) {
        ASSERT_EQ(kill(holder.Pid(), SIGKILL), 0);
      } else {
        std::ofstream(go) << "go";
        EXPECT_TRUE(holder.WaitForOutput("let go\n", kMomentMs)) << holder.Out();
      }
    }
    ASSERT_EQ(WaitForSingleObject(mine, owned ? (DWORD)GuardMs(kMomentMs) : 0), c.answer) << "the wait did not end";
    // Where the other still has the name, a third process finds it there as before.
    EXPECT_EQ(RunHelper(name), 1);
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
    EXPECT_EQ(RunHelper(name), c.answer == WAIT_ABANDONED ? 0 : 1);
  }
}

// Under the manual clock, a wait on a named mutex another process owns looks at it in real time:
// the program's time does not move while the wait has no end of its own, and a timed wait of the
// thread that moves the clock ends at its time, as any.
TEST(KernelSyncTest, AWaitOnANamedMutexAnotherProcessOwnsLeavesTheManualClockAlone) {
  TempFolder work;
  const std::string name = UniqueName("Clock_MUTEX"), go = work.File("go");
  RunningTool holder("win32-mutex-helper", "--release " + go + " " + name);
  ASSERT_TRUE(holder.WaitForOutput("held\n", kMomentMs)) << holder.Out();
  TestControl::UseManualClock(5000);
  SetLastError(0);
  HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mine, 120), WAIT_TIMEOUT);
  EXPECT_EQ(timeGetTime(), 5120u);
  // The holder lets go a while after the wait began; past a guard of real time an event beside
  // the mutex ends a wait that missed it.
  HANDLE guard = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::mutex lock;
  std::condition_variable ended;
  bool waited = false, guarded = false;  // guarded by lock
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(go) << "go";
    std::unique_lock<std::mutex> hold(lock);
    guarded = !ended.wait_for(hold, std::chrono::milliseconds(GuardMs(kMomentMs)), [&] { return waited; });
    if (guarded) SetEvent(guard);
  });
  HANDLE either[] = {mine, guard};
  EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, INFINITE), WAIT_OBJECT_0);
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_FALSE(guarded) << "the wait missed the holder's release: it ended at the guard";
    waited = true;
  }
  ended.notify_all();
  release.join();
  CloseHandle(guard);
  EXPECT_EQ(timeGetTime(), 5120u);
  EXPECT_TRUE(holder.WaitForOutput("let go\n", kMomentMs)) << holder.Out();
  EXPECT_TRUE(ReleaseMutex(mine));
  CloseHandle(mine);
  TestControl::UseRealClock();
}

// Without a runtime folder (XDG_RUNTIME_DIR unset, or naming none: a plain file, a relative
// path), or with one that is not the user's alone (another's, one others may read or enter, refused
// and said), the named mutexes meet in a folder of /tmp, which every user shares: the rule holds
// between processes there when the folder is ours, and the folder is refused, said on standard
// error once by each process, when it is not (a link, another user's, one others may write to),
// never written into. A folder for them that cannot be made, or a lock file that cannot be made in
// it, is said with the system's words, and the rule does not hold. Each case runs in a /tmp of its
// own, laid out as given.
TEST(KernelSyncTest, NamedMutexesOutsideTheRuntimeFolderMeetOnlyInAFolderOfOurOwn) {
  const std::string helper = ToolPath("win32-mutex-helper");
  const std::string folder = "/tmp/orvella-mutex-" + std::to_string((unsigned)getuid());
  const std::string name = UniqueName("Tmp_MUTEX");
  const std::string readOnlyRun = "mkdir -m 700 /tmp/run && mount --bind /tmp/run /tmp/run && "
                                  "mount -o remount,bind,ro /tmp/run /tmp/run";
  struct Case {
    const char* name;
    std::string lay;      // shell commands in the fresh /tmp
    std::string runtime;  // XDG_RUNTIME_DIR, as env sets it
    int seen;             // the helper's answer: 1, the second process saw the mutex
    std::string said;     // on standard error
  };
  const Case cases[] = {
      {"a folder of ours", "", "-u XDG_RUNTIME_DIR", 1, ""},
      {"XDG_RUNTIME_DIR a plain file", "echo notes > /tmp/plain", "XDG_RUNTIME_DIR=/tmp/plain", 1, ""},
      {"XDG_RUNTIME_DIR a relative path", "", "XDG_RUNTIME_DIR=no/such/run", 1, ""},
      {"a link to a folder", "mkdir -m 700 /tmp/elsewhere && ln -s /tmp/elsewhere " + folder, "-u XDG_RUNTIME_DIR", 0,
       "The folder " + folder + " is not used: it is a link. Named mutexes are seen by this process alone"},
      {"a folder others may write to", "mkdir -m 777 " + folder, "-u XDG_RUNTIME_DIR", 0,
       "The folder " + folder + " is not used: other users may write to it."},
      {"another user's folder", "mkdir -m 700 " + folder + " && chown 65534 " + folder, "-u XDG_RUNTIME_DIR", 0,
       "The folder " + folder + " is not used: another user owns it."},
      {"a runtime folder others may read or enter", "mkdir -m 755 /tmp/run", "XDG_RUNTIME_DIR=/tmp/run", 1,
       "The runtime folder /tmp/run (XDG_RUNTIME_DIR) is not used: other users may read or enter it (mode 755, not "
       "700). Its folders lie in /tmp instead"},
      {"a runtime folder another user owns", "mkdir -m 700 /tmp/run && chown 65534 /tmp/run", "XDG_RUNTIME_DIR=/tmp/run",
       1, "The runtime folder /tmp/run (XDG_RUNTIME_DIR) is not used: another user owns it. Its folders lie in /tmp"},
      {"a runtime folder read-only", readOnlyRun, "XDG_RUNTIME_DIR=/tmp/run", 0,
       "The folder /tmp/run" + folder.substr(4) + " is not used: it cannot be made (Read-only file system). Named"},
      {"a folder where its lock file goes", "mkdir -m 700 " + folder + " " + folder + "/" + name, "-u XDG_RUNTIME_DIR",
       0, "The folder " + folder + " is not used: its lock file " + name + " cannot be made (Is a directory). Named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder keep;
    FreshSharedFolders shared(keep.Path());
    if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
    ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
    std::string inside = shared.Prefix("/");
    if (!c.lay.empty()) {
      ASSERT_EQ(RunCommand(inside + " sh -c '" + c.lay + "'", kMomentMs).status, 0);
    }
    ToolResult run = RunCommand(inside + " env " + c.runtime + " " + helper + " --held " + name + " 2>&1", kMomentMs);
    EXPECT_EQ(run.status, c.seen) << run.out;
    if (c.said.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      size_t said = 0;  // once by each of the two processes
      for (size_t at = run.out.find(c.said); at != std::string::npos; at = run.out.find(c.said, at + 1)) said++;
      EXPECT_EQ(said, 2u) << run.out;
    }
    EXPECT_EQ(RunCommand(inside + " sh -c 'find /tmp/elsewhere /tmp/run -mindepth 1 2>/dev/null; true'", kMomentMs).out,
              "");
  }
}

TEST(KernelSyncTest, EventsAutoAndManualReset) {
  struct Case {
    BOOL manual;
    DWORD secondWait;
  } cases[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
  TestControl::UseManualClock(1000);
  for (auto& c : cases) {
    HANDLE e = CreateEventA(nullptr, c.manual, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait) << "manual " << c.manual;
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
  }
}

TEST(KernelSyncTest, WaitForMultipleObjectsAnyAndAll) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE both[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

// A blocked thread is woken by its own objects (or its queue, waiting for messages) only: what
// other threads do to other objects and queues costs it nothing.
TEST(KernelSyncTest, AWaiterWakesOnlyForItsOwnObjects) {
  TestControl::UseRealClock();
  HANDLE otherEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE otherMutex = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE otherTimer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  const DWORD self = GetCurrentThreadId();
  const std::function<void()> noise[] = {
      [&] { SetEvent(otherEvent); WaitForSingleObject(otherEvent, 0); },
      [&] { WaitForSingleObject(otherMutex, 0); ReleaseMutex(otherMutex); },
      [&] { PostThreadMessageA(self, WM_USER, 0, 0); PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); },
      [&] {
        LARGE_INTEGER due;
        due.QuadPart = -600000LL * 10000;
        SetWaitableTimer(otherTimer, &due, 0, nullptr, nullptr, FALSE);
      },
  };
  for (bool messages : {false, true}) {
    SCOPED_TRACE(messages ? "waiting for objects or messages" : "waiting for objects");
    HANDLE mine[] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<pid_t> tid{0};
    auto worker = [&]() -> DWORD {
      tid = gettid();
      return messages ? MsgWaitForMultipleObjects(2, mine, FALSE, 600000, QS_ALLINPUT)
                      : WaitForMultipleObjects(2, mine, FALSE, 600000);
    };
    HANDLE t = StartThread(&worker);
    bool sleeping = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(kMomentMs));
    while ((!tid || (Switches(tid, &sleeping), !sleeping)) && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    EXPECT_TRUE(sleeping) << "the waiting thread never slept";
    long before = Switches(tid);
    for (int round = 0; round < 50; round++) {
      for (auto& n : noise) {
        n();
        std::this_thread::yield();
      }
    }
    EXPECT_LE(Switches(tid) - before, 1);
    SetEvent(mine[1]);
    EXPECT_EQ(Join(t), WAIT_OBJECT_0 + 1);
    for (HANDLE h : mine) CloseHandle(h);
  }
  CloseHandle(otherEvent);
  CloseHandle(otherMutex);
  CloseHandle(otherTimer);
}

TEST(KernelSyncTest, WorkerWaitEndsWhenTheTestAdvancesTheClockPastItsDeadline) {
  TestControl::UseManualClock(5000);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> state{0};
  auto worker = [&]() -> DWORD {
    state = 1;
    DWORD r = WaitForSingleObject(e, 100);
    state = 2;
    return r;
  };
  HANDLE t = StartThread(&worker);
  ASSERT_TRUE(TestControl::WaitForClockWaiters(1, kClockGuardMs));
  TestControl::AdvanceClock(99);
  // Not yet timed out: the worker is still inside its wait.
  ASSERT_TRUE(TestControl::WaitForClockWaiters(1, kClockGuardMs));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  EXPECT_EQ(state.load(), 1);
  TestControl::AdvanceClock(1);
  EXPECT_EQ(Join(t), WAIT_TIMEOUT);
  EXPECT_EQ(timeGetTime(), 5100u);
  CloseHandle(e);
}

TEST(KernelSyncTest, WorkerSleepWaitsForTheManualClock) {
  TestControl::UseManualClock(0);
  std::atomic<bool> woke{false};
  auto sleeper = [&]() -> DWORD {
    Sleep(50);
    woke = true;
    return timeGetTime();
  };
  HANDLE t = StartThread(&sleeper);
  ASSERT_TRUE(TestControl::WaitForClockWaiters(1, kClockGuardMs));
  TestControl::AdvanceClock(20);
  ASSERT_TRUE(TestControl::WaitForClockWaiters(1, kClockGuardMs));
  EXPECT_FALSE(woke.load());
  TestControl::AdvanceClock(30);
  EXPECT_GE(Join(t), 50u);
}

// After each step of the clock the ticks due so far have all been worked, however late the
// ticking thread is scheduled; a thread that ends after its wake does not hold the wait up.
TEST(KernelSyncTest, SettledClockMeansEveryDueTickIsDone) {
  TestControl::UseManualClock(0);
  HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -20 * 10000;
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 20, nullptr, nullptr, FALSE));
  std::atomic<int> ticks{0};
  std::atomic<bool> stop{false};
  auto ticker = [&]() -> DWORD {
    while (WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0 && !stop) {
      volatile double work = 0;
      for (int i = 0; i < 20000; i++) work = work + i;  // a tick that takes a while
      ticks++;
    }
    return 0;
  };
  auto once = [&]() -> DWORD {
    Sleep(30);
    return 0;
  };
  HANDLE t = StartThread(&ticker);
  HANDLE shortLived = StartThread(&once);
  ASSERT_TRUE(TestControl::WaitForClockWaiters(2, kClockGuardMs));
  for (int step = 1; step <= 40; step++) {
    TestControl::AdvanceClock(20);
    ASSERT_TRUE(TestControl::WaitForClockSettled(kClockGuardMs));
    ASSERT_EQ(ticks.load(), step);
  }
  EXPECT_EQ(Join(shortLived), 0u);
  stop = true;
  TestControl::AdvanceClock(20);
  Join(t);
  CloseHandle(timer);
}

TEST(KernelSyncTest, ClockOwnerWaitMovesTheClockToItsDeadline) {
  TestControl::UseManualClock(100);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 250), WAIT_TIMEOUT);
  EXPECT_EQ(timeGetTime(), 350u);
  CloseHandle(e);
}

TEST(KernelSyncTest, PeriodicWaitableTimerFollowsTheClock) {
  TestControl::UseManualClock(0);
  HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -20 * 10000;  // 20 ms from now
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 20, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  TestControl::AdvanceClock(20);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);  // auto reset
  EXPECT_EQ(WaitForSingleObject(timer, INFINITE), WAIT_OBJECT_0);  // the clock moves to 40
  EXPECT_EQ(timeGetTime(), 40u);
  CancelWaitableTimer(timer);
  EXPECT_EQ(WaitForSingleObject(timer, 100), WAIT_TIMEOUT);
  CloseHandle(timer);
}

TEST(KernelSyncTest, BadHandlesFailWithInvalidHandle) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(e));
  struct Case {
    const char* what;
    bool failed;
  };
  SetLastError(0);
  Case cases[] = {
      {"wait on a closed handle", WaitForSingleObject(e, 0) == WAIT_FAILED},
      {"close twice", !CloseHandle(e)},
      {"set a closed event", !SetEvent(e)},
      {"release a closed mutex", !ReleaseMutex(e)},
      {"exit code of a non-thread", !GetExitCodeThread((HANDLE)0x12345, nullptr)},
      {"wait on null", WaitForSingleObject(nullptr, 0) == WAIT_FAILED},
  };
  for (auto& c : cases) EXPECT_TRUE(c.failed) << c.what;
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(KernelSyncTest, LastErrorIsPerThread) {
  SetLastError(1234);
  auto other = [&]() -> DWORD {
    SetLastError(5);
    return GetLastError();
  };
  EXPECT_EQ(Join(StartThread(&other)), 5u);
  EXPECT_EQ(GetLastError(), 1234u);
}

TEST(KernelSyncTest, CriticalSectionAndInterlocked) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive
  auto other = [&]() -> DWORD { return TryEnterCriticalSection(&cs); };
  EXPECT_EQ(Join(StartThread(&other)), 0u);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);

  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
}
