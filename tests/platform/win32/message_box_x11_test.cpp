// A message box on a real X screen (an Xvfb of the test's own, without a window manager): it comes
// to the front with the keyboard over the window the person uses, its title in any characters,
// and a box shown on a thread of its own is found by FindWindowA in the system's class of dialogs
// and ended by WM_CLOSE, as the system's box is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;

// A box shown on a thread of its own, as a program shows one beside its window, that ends with
// the case however the case ends: one still shown at its end (a check failed before it was
// closed) is ended with the process SDL shows it in, a child of another thread of this process
// than the test's, where the wait for its answer would wait for a click nobody gives.
class BoxOnAThread {
 public:
  explicit BoxOnAThread(const char* title)
      : mTest((pid_t)syscall(SYS_gettid)),
        mAnswer(std::async(std::launch::async, [title] { return MessageBoxA(nullptr, "Read me.", title, MB_OK); })) {}
  ~BoxOnAThread() {
    if (!mAnswer.valid() || mAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == std::to_string(mTest)) continue;  // X's tools, started by the test
      std::ifstream children(task.path() / "children");
      for (pid_t child; children >> child;) kill(child, SIGKILL);
    }
    // Past that, its thread is left to the process's end rather than waited for.
    if (mAnswer.wait_for(std::chrono::milliseconds(GuardMs(realscreen::kSeenMs))) != std::future_status::ready)
      new std::future<int>(std::move(mAnswer));
  }
  // Its answer, once the box has gone within the guard (it goes at once); 0 when it has not.
  int Answer() {
    bool gone = mAnswer.wait_for(std::chrono::milliseconds(GuardMs(realscreen::kSeenMs))) == std::future_status::ready;
    return gone ? mAnswer.get() : 0;
  }

 private:
  pid_t mTest;
  std::future<int> mAnswer;
};

LRESULT CALLBACK PlainProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(h, message, wParam, lParam);
}

// Titles of every kind, in locales of every kind: SDL names a box's window in UTF-8 (_NET_WM_NAME)
// and in WM_NAME in the locale's characters, leaving out what it cannot write (all but ASCII in
// the C locale, which a program started without a language has).
TEST(MessageBoxX11Test, ComesToTheFrontWithTheKeyboardAndGoesAtWmClose) {
  if (!realscreen::HaveTools(false)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd (scripts/setup)";
  XScreen screen(1024, 768, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::string own;
  HWND window = xwindow::Open(screen, "message_box_x11_test", PlainProc, &own);
  ASSERT_NE(window, nullptr) << screen.Log();
  unsetenv("ORVELLA_HARNESS_SCRIPT");
  setenv("ORVELLA_QUIET_MESSAGEBOX", "1", 1);
  auto focus = [&] { return std::atol(screen.Run("xdotool getwindowfocus").c_str()); };
  const char* const unicode = "Box of \u00dcn\u00efcode \u2014 \u30c1\u30e7\u30b3";
  const struct {
    const char* title;
    const char* locale;
  } kCases[] = {{"Plain Box", "C"}, {unicode, "C.UTF-8"}, {unicode, "C"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.title) + " in " + c.locale);
    const char* title = c.title;
    setenv("LC_ALL", c.locale, 1);
    screen.Run("xdotool windowfocus " + own);
    ASSERT_TRUE(Poll([&] { return focus() == std::atol(own.c_str()); }, 50)) << focus();
    BoxOnAThread shown(title);
    // The box has the keyboard: the focused window is one other than ours, of no class.
    long box = 0;
    EXPECT_TRUE(Poll([&] {
      box = focus();
      return box != 0 && box != std::atol(own.c_str()) &&
             screen.Run("xprop -id " + std::to_string(box) + " WM_CLASS").find("not found") != std::string::npos;
    }, 50)) << "the focus stayed on " << box;
    // Listed before it shows: found at once.
    HWND found = FindWindowA("#32770", title);
    ASSERT_NE(found, nullptr) << "the box shown was not found";
    EXPECT_EQ(FindWindowA("#32770", "Another title"), nullptr);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_TRUE(PostMessageA(found, WM_CLOSE, 0, 0));
    ASSERT_EQ(shown.Answer(), IDOK) << "the box did not go at WM_CLOSE";
    EXPECT_EQ(FindWindowA("#32770", title), nullptr);
    EXPECT_FALSE(IsWindow(found));
  }
  unsetenv("LC_ALL");
  DestroyWindow(window);
}

}  // namespace
