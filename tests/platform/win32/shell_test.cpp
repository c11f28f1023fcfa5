// A message box shown to a person and a request to end (a signal): the box waits for the person
// until the request comes, then goes, on any thread; the request is taken as the box goes, and
// no box holds the end up after it. The screen stands in for itself with a box that is a child
// process (as SDL shows one), or one in the process itself, which nothing can end.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_control.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/win32.h"
#include "tests/support/failing_new.h"
#include "tests/support/guard.h"

namespace {

// The guard on each wait for another thread or process (a signal heard, a box shown or ended),
// in real time as a normal build needs it (stretched for the sanitizers, see guard.h): each
// takes a moment, so that only a hang meets it.
constexpr int kMomentMs = 10000;

std::vector<DWORD> gSeen;  // the handlers' thread, read once a box has returned
BOOL Take(DWORD type) {
  gSeen.push_back(type);
  return TRUE;
}

void LookAtQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// The stand-in screen's boxes: how many it has shown, and how the last one's process ended.
std::mutex gBoxLock;
std::condition_variable gBoxChanged;
int gShown = 0;          // guarded by gBoxLock
pid_t gChild = 0;        // guarded by gBoxLock: the last box's process while it runs
int gChildStatus = -1;   // guarded by gBoxLock
bool gReleased = false;  // guarded by gBoxLock: the box in the process may end

void Shown(pid_t child = 0) {
  std::lock_guard<std::mutex> lock(gBoxLock);
  gShown++;
  gChild = child;
  gBoxChanged.notify_all();
}

// Whether the last box ended within the guard; when it did not (the request to end did not reach
// it), its process is killed, so that the test fails rather than waits for ever.
bool BoxEnded() {
  std::unique_lock<std::mutex> lock(gBoxLock);
  if (gBoxChanged.wait_for(lock, std::chrono::milliseconds(GuardMs(kMomentMs)), [] { return gChild == 0; })) return true;
  kill(gChild, SIGKILL);
  return false;
}

bool WaitForShown(int count) {
  std::unique_lock<std::mutex> lock(gBoxLock);
  return gBoxChanged.wait_for(lock, std::chrono::milliseconds(GuardMs(kMomentMs)), [&] { return gShown >= count; });
}

// A box as SDL shows one: a child process, forked by the showing thread with the program's signal
// handlers, that waits for a person who never comes (it ends with the thread that forked it,
// should the test); the box answers Retry only when it ended by itself.
int ChildBox(const char*, const char*) {
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    for (;;) pause();
  }
  Shown(child);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(gBoxLock);
  gChild = 0;
  gChildStatus = status;
  gBoxChanged.notify_all();
  return WIFEXITED(status) ? IDRETRY : 0;
}

// A box SDL had to show in the process itself: it ends only when the test lets it.
int BoxInTheProcess(const char*, const char*) {
  Shown();
  std::unique_lock<std::mutex> lock(gBoxLock);
  gBoxChanged.wait(lock, [] { return gReleased; });
  return IDRETRY;
}

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVELLA_QUIET_MESSAGEBOX", "1", 1);
    gSeen.clear();
    gShown = 0;
    gChild = 0;
    gChildStatus = -1;
    gReleased = false;
    ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
  }
  void TearDown() override {
    SetConsoleCtrlHandler(&Take, FALSE);
    TestControl::ResetFaults();
  }
};

// A box on another thread than the handlers' (the sound's, say) waits for the person; a signal
// ends it: its process is gone, the box answers its default button once the handlers (on their
// own thread) have heard the request, and a box asked for after it is not shown.
TEST_F(BoxTest, ASignalEndsABoxThatWaitsOnAnyThread) {
  TestControl::SetMessageBoxShower(&ChildBox);
  auto answer = std::async(std::launch::async, [] { return MessageBoxA(nullptr, "Failed", "Engine", MB_OKCANCEL); });
  ASSERT_TRUE(WaitForShown(1));
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "the box did not wait";
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(BoxEnded()) << "the box waited on";
  EXPECT_EQ(answer.get(), IDOK);
  {
    std::lock_guard<std::mutex> lock(gBoxLock);
    EXPECT_TRUE(WIFSIGNALED(gChildStatus) && WTERMSIG(gChildStatus) == SIGKILL) << gChildStatus;
  }
  EXPECT_EQ(gSeen, std::vector<DWORD>{CTRL_SHUTDOWN_EVENT});

  EXPECT_EQ(MessageBoxA(nullptr, "Out of memory", "Game", MB_OK), IDOK);
  EXPECT_EQ(gShown, 1);
  EXPECT_EQ(TestControl::MessageBoxes().size(), 2u);  // recorded all the same
}

// A box on the handlers' own thread (the game's last words, after its loop): the request is
// taken as the box goes, before the box returns, for each signal.
TEST_F(BoxTest, ABoxOnTheHandlersThreadTakesTheRequestAsItGoes) {
  TestControl::SetMessageBoxShower(&ChildBox);
  struct Case {
    int signal;
    DWORD type;
  };
  for (Case c : {Case{SIGTERM, CTRL_SHUTDOWN_EVENT}, Case{SIGINT, CTRL_C_EVENT}, Case{SIGHUP, CTRL_CLOSE_EVENT}}) {
    // The handlers added anew: the program is not ending yet.
    ASSERT_TRUE(SetConsoleCtrlHandler(&Take, FALSE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&Take, TRUE));
    gSeen.clear();
    int shown = gShown;
    std::thread sender([&] {
      if (!WaitForShown(shown + 1)) return;
      kill(getpid(), c.signal);
      EXPECT_TRUE(BoxEnded()) << "the box waited on";
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Out of memory", "Game", MB_YESNO | MB_DEFBUTTON2), IDNO) << c.signal;
    sender.join();
    EXPECT_EQ(gSeen, std::vector<DWORD>{c.type});
  }
}

// A box's process asked to end by itself (a person's kill, a desktop's tool, a terminal's Ctrl+C)
// ends unanswered, at once: the box answers its default button, and the program, which nobody
// asked to end, goes on to show the next. Also from a thread that blocks those signals (the box's
// thread is made with its caller's mask, and the fork with the box's).
TEST_F(BoxTest, ABoxWhoseProcessIsAskedToEndEndsUnanswered) {
  TestControl::SetMessageBoxShower(&ChildBox);
  const struct {
    int signal;
    bool blocked;  // by the thread that asks for the box
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.blocked ? ", blocked by the caller" : ""));
    int shown = gShown;
    auto answer = std::async(std::launch::async, [&] {
      sigset_t ends;
      sigemptyset(&ends);
      for (int s : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&ends, s);
      if (c.blocked) pthread_sigmask(SIG_BLOCK, &ends, nullptr);
      return MessageBoxA(nullptr, "Out of memory", "Game", MB_YESNO | MB_DEFBUTTON2);
    });
    ASSERT_TRUE(WaitForShown(shown + 1));
    {
      std::lock_guard<std::mutex> lock(gBoxLock);
      ASSERT_GT(gChild, 0);
      ASSERT_EQ(kill(gChild, c.signal), 0);
    }
    ASSERT_TRUE(BoxEnded()) << "the box's process took no notice";
    EXPECT_EQ(answer.get(), IDNO);
    std::lock_guard<std::mutex> lock(gBoxLock);
    EXPECT_TRUE(WIFSIGNALED(gChildStatus) && WTERMSIG(gChildStatus) == c.signal) << gChildStatus;
  }
  EXPECT_EQ(gShown, (int)std::size(cases));
  EXPECT_FALSE(win32::ConsoleEndAsked());
  EXPECT_TRUE(gSeen.empty());
}

// A box in the process itself cannot be ended: after a moment's grace its caller goes on without
// it (the box goes with the process), with the box's default answer.
TEST_F(BoxTest, ABoxThatCannotBeEndedIsLeftBehind) {
  TestControl::SetMessageBoxShower(&BoxInTheProcess);
  auto answer = std::async(std::launch::async, [] { return MessageBoxA(nullptr, "Failed", "Engine", MB_OK); });
  ASSERT_TRUE(WaitForShown(1));
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(GuardMs(kMomentMs))), std::future_status::ready);
  EXPECT_EQ(answer.get(), IDOK);
  {
    std::lock_guard<std::mutex> lock(gBoxLock);
    gReleased = true;
    gBoxChanged.notify_all();
  }
  LookAtQueue();
  EXPECT_EQ(gSeen, std::vector<DWORD>{CTRL_SHUTDOWN_EVENT});
}

// Without a request to end, the person's answer is the box's.
TEST_F(BoxTest, TheBoxAnswersAsThePersonDid) {
  TestControl::SetMessageBoxShower([](const char*, const char*) { return (int)IDCANCEL; });
  EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Game", MB_OKCANCEL), IDCANCEL);
  TestControl::SetMessageBoxShower(&BoxInTheProcess);
  {
    std::lock_guard<std::mutex> lock(gBoxLock);
    gReleased = true;
  }
  EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Game", MB_RETRYCANCEL), IDRETRY);
  EXPECT_TRUE(gSeen.empty());
}

// Standard error records every box, and says whether it was shown: a box shown to a person, or
// one said there alone where nobody could be shown it (no real screen, a script driving the
// program), never claimed as a box.
TEST_F(BoxTest, StandardErrorSaysWhetherTheBoxWasShown) {
  unsetenv("ORVELLA_QUIET_MESSAGEBOX");
  // No real screen, whatever the test was given.
  const char* driver = getenv("SDL_VIDEODRIVER");
  const std::string givenDriver = driver ? driver : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const struct {
    const char* what;
    int (*shower)(const char*, const char*);
    const char* script;  // the harness's script, or null
    const char* line;
  } cases[] = {
      {"shown", [](const char*, const char*) { return (int)IDOK; }, nullptr, "[message box] Game: Saved.\n"},
      {"no real screen", nullptr, nullptr, "[message, no box shown] Game: Saved.\n"},
      {"a script drives the program", nullptr, "/the/harness/script.txt", "[message, no box shown] Game: Saved.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestControl::SetMessageBoxShower(c.shower);
    if (c.script) setenv("ORVELLA_HARNESS_SCRIPT", c.script, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Game", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    unsetenv("ORVELLA_HARNESS_SCRIPT");
  }
  TestControl::SetMessageBoxShower(nullptr);
  if (driver)
    setenv("SDL_VIDEODRIVER", givenDriver.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

// Short of memory (every allocation of the calling thread failing), a box is still said and
// answered, never thrown through: shown to the person on the calling thread when it cannot have
// one of its own, and left unshown where a script drives the program (a harness's script, named
// by a path too long for a short string).
TEST_F(BoxTest, ABoxShortOfMemoryIsStillShownAndAnswered) {
  TestControl::SetMessageBoxShower([](const char*, const char*) {
    Shown();
    return (int)IDCANCEL;
  });
  int answer = 0;
  {
    FailingNew::Scope out;
    answer = MessageBoxA(nullptr, "Out of memory", "Game", MB_OKCANCEL | MB_DEFBUTTON1);
  }
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(gShown, 1);
  TestControl::SetMessageBoxShower(nullptr);
  setenv("ORVELLA_HARNESS_SCRIPT", "/a/folder/of/the/harness/with/its/script.txt", 1);
  {
    FailingNew::Scope out;
    answer = MessageBoxA(nullptr, "Out of memory", "Game", MB_OK);
  }
  unsetenv("ORVELLA_HARNESS_SCRIPT");
  EXPECT_EQ(answer, IDOK);
}

// What a box's process was given, as SDL's box would find it (MarkedChildBox).
int gHeld = -1;  // a file of the program's own (close-on-exec), as its lock or its log
struct Given {
  int deathSignal = -1;  // the signal it gets when the thread that forked it ends
  bool holdsTheFile = true;
};
Given gGiven;

// A box as SDL shows one, that tells over its pipe (the box's own, as SDL's answer comes) what it
// was given, and answers OK at once. No memory asked for: it may be shown short of it.
int MarkedChildBox(const char*, const char*) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    Given given;
    prctl(PR_GET_PDEATHSIG, &given.deathSignal);
    given.holdsTheFile = fcntl(gHeld, F_GETFD) >= 0;
    _exit(write(pipeEnds[1], &given, sizeof given) == (ssize_t)sizeof given ? 0 : 1);
  }
  close(pipeEnds[1]);
  if (child > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (read(pipeEnds[0], &gGiven, sizeof gGiven) != (ssize_t)sizeof gGiven) gGiven = Given{};
  }
  close(pipeEnds[0]);
  return child > 0 ? (int)IDOK : 0;
}

// The process a box is shown in dies with the program (killed outright too) and holds none of the
// program's own files, whether the box has a thread of its own or, short of memory, is shown on
// the calling thread.
TEST_F(BoxTest, TheBoxsProcessDiesWithTheProgramAndHoldsNoneOfItsFiles) {
  gHeld = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(gHeld, 0);
  TestControl::SetMessageBoxShower(&MarkedChildBox);
  for (bool shortOfMemory : {false, true}) {
    SCOPED_TRACE(shortOfMemory ? "on the calling thread, short of memory" : "on a thread of its own");
    gGiven = Given{};
    int answer = 0;
    if (shortOfMemory) {
      FailingNew::Scope out;
      answer = MessageBoxA(nullptr, "Out of memory", "Game", MB_OK);
    } else {
      answer = MessageBoxA(nullptr, "Out of memory", "Game", MB_OK);
    }
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(gGiven.deathSignal, SIGKILL);
    EXPECT_FALSE(gGiven.holdsTheFile);
  }
  close(gHeld);
}

// A line is broken at its last space before the limit, in characters (code points) however many
// bytes each takes, and the line after a break is counted from the break.
TEST(BoxTextTest, ALongLineIsBrokenAtASpaceByItsCharacters) {
  const struct {
    const char* text;
    const char* wrapped;
  } cases[] = {
      {"", ""},
      {"aaaa bbbb", "aaaa bbbb"},
      {"aaaa bbbb cccc dddd", "aaaa bbbb\ncccc dddd"},
      // Ten characters in nineteen bytes fit; eleven do not.
      {"\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\n\u00e9\u00e9\u00e9\u00e9\u00e9"},
      // The words carried past a break count on the next line, by their characters.
      {"aaaaa bbbbbbbb cccc", "aaaaa\nbbbbbbbb\ncccc"},
      {"aaaaaaaa \u00e9\u00e9\u00e9\u00e9 bbbbb", "aaaaaaaa\n\u00e9\u00e9\u00e9\u00e9 bbbbb"},
      // A line break of the text's own starts the count again.
      {"aaaaaaa\nbbb ccc", "aaaaaaa\nbbb ccc"},
      // A word longer than a line stays whole.
      {"abcdefghijklmno pq", "abcdefghijklmno\npq"},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::WrappedBoxText(c.text, 10), c.wrapped) << c.text;
}

// The adapters are read short of memory as anywhere else (each of the reading's allocations
// failing in turn): an answer, or memory's exception for the caller to end in order, never the
// program ended on the spot.
TEST(AdaptersTest, ShortOfMemoryTheAdaptersAnswerOrThrow) {
  ULONG whole = 0;
  DWORD answer = GetAdaptersInfo(nullptr, &whole);
  for (int allowed = 0; allowed < 200; allowed++) {
    ULONG size = 0;
    DWORD got = 0;
    bool threw = false;
    {
      FailingNew::Scope out(allowed);
      try {
        got = GetAdaptersInfo(nullptr, &size);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    if (!threw) {
      EXPECT_EQ(got, answer) << allowed;
      break;
    }
  }
}

}  // namespace
