// A display mode on a real X screen (an Xvfb of the test's own) whose window manager keeps the
// mode's window full screen, and ends just before the mode is left, with the platform not yet
// told (the next pump would tell it): the window leaves full screen with no window manager to
// take the state off, so the platform takes `_NET_WM_STATE_FULLSCREEN` off itself; a window
// manager that starts later takes in a plain window, and does not make it full screen again.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/directx/ddraw.h"
#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;
using xwindow::Pump;

// The window's _NET_WM_STATE as xprop prints it.
std::string State(const XScreen& screen, const std::string& id) { return screen.Run("xprop -id " + id + " _NET_WM_STATE"); }

bool FullScreenStated(const XScreen& screen, const std::string& id) {
  return State(screen, id).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

// Whether a window manager runs: the window it names itself by is there.
bool WindowManagerRuns(const XScreen& screen) {
  std::string named = screen.Run("xprop -root _NET_SUPPORTING_WM_CHECK");
  size_t at = named.find("# ");
  return at != std::string::npos &&
         screen.Run("xprop -id " + named.substr(at + 2) + " _NET_SUPPORTING_WM_CHECK").find("# ") != std::string::npos;
}

TEST(ScreenModeX11Test, FullScreenLeftAfterTheWindowManagerEndedDropsItsState) {
  if (!realscreen::HaveTools(true)) GTEST_SKIP() << "needs Xvfb, openbox, xdotool and xwd (scripts/setup)";
  XScreen screen(1280, 720, true);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::string id;
  HWND window = xwindow::Open(screen, "screen_mode_x11_test", DefWindowProcA, &id);
  ASSERT_NE(window, nullptr) << screen.Log();

  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
  ASSERT_TRUE(Poll([&] {
    Pump();
    return FullScreenStated(screen, id);
  }, 50)) << State(screen, id);

  // openbox killed outright; X has taken its windows away, the platform has not heard yet.
  ASSERT_TRUE(screen.StopWindowManager(SIGKILL));
  ASSERT_TRUE(Poll([&] { return !WindowManagerRuns(screen); }, 50));
  ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
  Pump();
  EXPECT_TRUE(Poll([&] {
    Pump();
    return !FullScreenStated(screen, id);
  }, 50)) << State(screen, id);

  // A window manager started now takes in a plain window.
  ASSERT_TRUE(screen.StartWindowManager());
  ASSERT_TRUE(Poll([&] {
    Pump();
    return screen.Run("xprop -id " + id + " _NET_FRAME_EXTENTS").find(" = ") != std::string::npos;
  }, 50)) << screen.Run("xprop -id " + id);
  Pump();
  EXPECT_FALSE(FullScreenStated(screen, id)) << State(screen, id);

  dd->Release();
  DestroyWindow(window);
  Pump();
}

}  // namespace
