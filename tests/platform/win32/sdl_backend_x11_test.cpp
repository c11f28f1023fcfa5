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

namespace {

using realscreen::Poll;
using realscreen::XScreen;

std::vector<MSG> gButtons;  // the button messages the window was sent, in order

LRESULT CALLBACK ButtonsProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) || message == WM_XBUTTONDOWN ||
      message == WM_XBUTTONUP)
    gButtons.push_back(MSG{h, message, wParam, lParam, 0, {}});
  return DefWindowProcA(h, message, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(SdlBackendX11Test, ButtonsPastTheMessagesOnesAreNone) {
  if (!realscreen::HaveTools(false)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd (scripts/setup)";
  XScreen screen(1280, 720, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  // This process's SDL on that screen: it starts with the first window.
  unsetenv("SDL_VIDEODRIVER");
  setenv("DISPLAY", screen.Display().c_str(), 1);

  WNDCLASSA wc{};
  wc.lpfnWndProc = ButtonsProc;
  wc.lpszClassName = "sdl_backend_x11_test";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(WS_EX_APPWINDOW, "sdl_backend_x11_test", "sdl_backend_x11_test",
                                WS_POPUP | WS_VISIBLE, 100, 100, 480, 360, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::string id;
  ASSERT_TRUE(Poll([&] {
    Pump();
    std::istringstream(screen.Run("xdotool search --onlyvisible --name '^sdl_backend_x11_test$'")) >> id;
    return !id.empty();
  }, 50)) << screen.Log();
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
