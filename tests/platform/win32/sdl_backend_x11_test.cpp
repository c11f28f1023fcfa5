// The mouse's buttons as X tells of them, on a real X screen (an Xvfb of the test's own): the
// ones the messages stand for arrive as their messages, and the many more a mouse may have
// (X numbers them up to 255) arrive as none, whatever their number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;
using xwindow::Pump;

std::vector<MSG> gButtons;  // the button messages the window was sent, in order

LRESULT CALLBACK ButtonsProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) || message == WM_XBUTTONDOWN ||
      message == WM_XBUTTONUP)
    gButtons.push_back(MSG{h, message, wParam, lParam, 0, {}});
  return DefWindowProcA(h, message, wParam, lParam);
}

TEST(SdlBackendX11Test, ButtonsPastTheMessagesOnesAreNone) {
  if (!realscreen::HaveTools(false)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd (scripts/setup)";
  XScreen screen(1280, 720, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::string id;
  HWND window = xwindow::Open(screen, "sdl_backend_x11_test", ButtonsProc, &id);
  ASSERT_NE(window, nullptr) << screen.Log();
  screen.Run("xdotool mousemove --window " + id + " 40 30");

  // X's button numbers (8 and 9 are the X buttons, 4 to 7 the wheel's); each click is followed by
  // a middle click, so that its messages, or none, are all in once the middle's release is.
  const struct {
    int button;
    std::vector<UINT> messages;
    WORD xButton = 0;
  } kCases[] = {
      {1, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {3, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {8, {WM_XBUTTONDOWN, WM_XBUTTONUP}, XBUTTON1},
      {9, {WM_XBUTTONDOWN, WM_XBUTTONUP}, XBUTTON2},
      {10, {}},
      {19, {}},
      {20, {}},
      {21, {}},  // the 17th of SDL's numbers: 1 in four bits
      {23, {}},
      {24, {}},
      {255, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("button " + std::to_string(c.button));
    gButtons.clear();
    screen.Run("xdotool click --window " + id + " " + std::to_string(c.button) + " click --window " + id + " 2");
    ASSERT_TRUE(Poll([&] {
      Pump();
      return !gButtons.empty() && gButtons.back().message == WM_MBUTTONUP;
    }, 20));
    std::vector<UINT> messages = {};
    for (const MSG& m : gButtons) {
      messages.push_back(m.message);
      if (m.message == WM_XBUTTONDOWN || m.message == WM_XBUTTONUP) {
        EXPECT_EQ(GET_XBUTTON_WPARAM(m.wParam), c.xButton);
      }
      EXPECT_EQ(m.lParam, MAKELPARAM(40, 30));
    }
    std::vector<UINT> want = c.messages;
    want.push_back(WM_MBUTTONDOWN);
    want.push_back(WM_MBUTTONUP);
    EXPECT_EQ(messages, want);
  }

  DestroyWindow(window);
  Pump();
}

}  // namespace
