// The window manager starting under a framed window on a real X screen (an Xvfb of the test's
// own, bare at first): the frame the window counts, laid evenly around its client area while no
// window manager draws one, lies as a framed window's does once one runs, its caption above.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;
using xwindow::Pump;

constexpr DWORD kFramed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// How far the window's rectangle reaches past its client area on each side.
RECT FrameAround(HWND window) {
  RECT outer{}, client{};
  POINT origin{0, 0};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  ClientToScreen(window, &origin);
  return RECT{origin.x - outer.left, origin.y - outer.top, outer.right - (origin.x + client.right),
              outer.bottom - (origin.y + client.bottom)};
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

TEST(DesktopChangeTest, AWindowManagerStartedLaterFramesTheWindowAsItsFrameIsCounted) {
  if (!realscreen::HaveTools(true)) GTEST_SKIP() << "needs Xvfb, openbox, xdotool and xwd (scripts/setup)";
  XScreen screen(1280, 720, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::string id;
  HWND window = xwindow::Open(screen, "desktop_change_test", DefWindowProcA, &id, kFramed);
  ASSERT_NE(window, nullptr) << screen.Log();
  RECT framed{0, 0, 0, 0};
  AdjustWindowRectEx(&framed, kFramed, FALSE, WS_EX_APPWINDOW);
  framed = RECT{-framed.left, -framed.top, framed.right, framed.bottom};
  ASSERT_GT(framed.top, framed.bottom);  // the caption

  RECT bare = FrameAround(window);
  EXPECT_LE(std::abs(bare.top - bare.bottom), 1) << Describe(bare);
  EXPECT_EQ(bare.left, bare.right) << Describe(bare);

  ASSERT_TRUE(screen.StartWindowManager()) << screen.Log();
  ASSERT_TRUE(Poll([&] {
    Pump();
    return screen.Run("xprop -id " + id + " _NET_FRAME_EXTENTS").find(" = ") != std::string::npos;
  }, 50)) << screen.Run("xprop -id " + id);
  EXPECT_TRUE(Poll([&] {
    Pump();
    return Same(FrameAround(window), framed);
  }, 50)) << Describe(FrameAround(window)) << " against " << Describe(framed);

  DestroyWindow(window);
  Pump();
}

}  // namespace
