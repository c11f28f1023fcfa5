// A message box on a real X screen (an Xvfb of the test's own, without a window manager): it comes
// to the front with the keyboard over the window the person uses, its title in any characters,
// and a box shown on a thread of its own is found by FindWindowA in the system's class of dialogs
// and ended by WM_CLOSE, as the system's box is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;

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
    auto answer = std::async(std::launch::async, [&] { return MessageBoxA(nullptr, "Read me.", title, MB_OK); });
    // The box has the keyboard: the focused window is one other than ours, of no class.
    long box = 0;
    EXPECT_TRUE(Poll([&] {
      box = focus();
      return box != 0 && box != std::atol(own.c_str()) &&
             screen.Run("xprop -id " + std::to_string(box) + " WM_CLASS").find("not found") != std::string::npos;
    }, 50)) << "the focus stayed on " << box;
    HWND found = nullptr;
    ASSERT_TRUE(Poll([&] { return (found = FindWindowA("#32770", title)) != nullptr; }, 20));
    EXPECT_EQ(FindWindowA("#32770", "Another title"), nullptr);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_TRUE(PostMessageA(found, WM_CLOSE, 0, 0));
    ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(realscreen::kGuardMs)), std::future_status::ready);
    EXPECT_EQ(answer.get(), IDOK);
    EXPECT_EQ(FindWindowA("#32770", title), nullptr);
    EXPECT_FALSE(IsWindow(found));
  }
  unsetenv("LC_ALL");
  DestroyWindow(window);
}

}  // namespace
