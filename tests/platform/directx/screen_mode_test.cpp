// An exclusive display mode on real screens of other sizes (the SDL dummy display with the
// screen's metrics and monitors set): the window answers as on a screen of the mode's size while
// the SDL window covers the monitor it was on; input maps both ways; the picture is the frame
// scaled to fit between bars, and the parts that follow partial changes show what one full
// redraw shows; after the mode the window lies at its monitor's corner; the desktop changing
// under the mode takes it to the monitor left in its place.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/directx/ddraw.h"
#include "platform/directx/directx_test_control.h"
#include "platform/test_control.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/win32.h"

namespace TD = TestControl::Display;

namespace {

std::vector<MSG> gMoves;

LRESULT CALLBACK Proc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN) {
    MSG m{};
    m.hwnd = h, m.message = message, m.wParam = wParam, m.lParam = lParam;
    gMoves.push_back(m);
  }
  return DefWindowProcA(h, message, wParam, lParam);
}

// The real screen: its size, its monitors (none: the screen is the one), where the window lies
// before the mode, and the monitor the mode fills; then the one monitor left when the desktop
// changes under the mode (another resolution, or the other monitor unplugged).
struct RealScreen {
  const char* name;
  int width, height;
  std::vector<RECT> monitors;
  POINT window;
  RECT monitor;
  RECT after;
};

void PrintTo(const RealScreen& c, std::ostream* out) { *out << c.name; }

class ScreenModeTest : public ::testing::TestWithParam<RealScreen> {
 protected:
  void SetUp() override {
    TD::Reset();
    const RealScreen& c = GetParam();
    TestControl::SetScreenMetrics(c.width, c.height, -1, 32);
    TestControl::SetMonitors(c.monitors);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "screen_mode_test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_TOPMOST, "screen_mode_test", "mode", WS_POPUP | WS_VISIBLE,
                             c.window.x, c.window.y, 480, 360, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    sdl = Win32GetSdlWindow(window);
    if (!sdl) GTEST_SKIP() << "no SDL window";
    screenWidth = c.monitor.right - c.monitor.left;
    screenHeight = c.monitor.bottom - c.monitor.top;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    Pump();
  }
  void TearDown() override {
    if (back) back->Release();
    if (front) front->Release();
    if (dd) dd->Release();
    if (window) DestroyWindow(window);
    Pump();
    UnregisterClassA("screen_mode_test", nullptr);
    TD::Reset();
    TestControl::ClearMonitors();
    gMoves.clear();
  }

  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  void MakeChain() {
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof(pd);
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    pd.dwBackBufferCount = 1;
    ASSERT_EQ(dd->CreateSurface(&pd, &front, nullptr), DD_OK);
    DDSCAPS2 bc{DDSCAPS_BACKBUFFER, 0, 0, 0};
    ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
  }

  // Fills a rectangle of the back buffer with noise (and the rest with what the front showed).
  void Scribble(std::mt19937& random, const RECT& r) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] = random() & 0xFFFFFFu;
    back->Unlock(nullptr);
  }

  std::vector<uint32_t> WindowPixels() {
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    std::vector<uint32_t> out;
    if (!s || s->format->BytesPerPixel != 4) return out;
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) out.push_back(row[x] & 0xFFFFFFu);
    }
    return out;
  }

  HWND window = nullptr;
  SDL_Window* sdl = nullptr;
  int screenWidth = 0, screenHeight = 0;  // the monitor the mode fills
  IDirectDraw7* dd = nullptr;
  IDirectDrawSurface7 *front = nullptr, *back = nullptr;
};

// While the mode is set the screen is the mode's size everywhere the Win32 calls tell it (one
// monitor), and the window covers the monitor it was on; the real screen comes back with the
// desktop mode, the window at that monitor's corner.
TEST_P(ScreenModeTest, TheWin32AnswersAreInTheModesSpace) {
  const RealScreen& c = GetParam();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.rcMonitor.right, 800);
  EXPECT_EQ(info.rcMonitor.bottom, 600);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
  ReleaseDC(nullptr, dc);
  RECT work{}, rect{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 800);
  EXPECT_EQ(work.bottom, 600);
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 800);
  EXPECT_EQ(rect.bottom, 600);
  // The real window is the monitor's, whatever the mode's window asks of it.
  ASSERT_TRUE(SetWindowPos(window, HWND_TOP, 0, 0, 800, 600, SWP_NOCOPYBITS | SWP_DEFERERASE));
  Pump();
  int x = -1, y = -1, w = 0, h = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(x, c.monitor.left);
  EXPECT_EQ(y, c.monitor.top);
  EXPECT_EQ(w, screenWidth);
  EXPECT_EQ(h, screenHeight);

  ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), (int)std::max<size_t>(c.monitors.size(), 1));
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, c.monitor.left);
  EXPECT_EQ(rect.top, c.monitor.top);
}

// Injected input is given in client points, turned into the real window's points and back:
// every client point arrives as itself; the cursor is where the game put it.
TEST_P(ScreenModeTest, ClientPointsArriveAsThemselves) {
  for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{399, 300}, POINT{400, 301}, POINT{799, 599}, POINT{123, 457}}) {
    gMoves.clear();
    TestControl::InjectMouseMove(window, p.x, p.y);
    Pump();
    ASSERT_FALSE(gMoves.empty());
    EXPECT_EQ(GET_X_LPARAM(gMoves.back().lParam), p.x);
    EXPECT_EQ(GET_Y_LPARAM(gMoves.back().lParam), p.y);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, p.x);
    EXPECT_EQ(cursor.y, p.y);
  }
  // Where the picture is scaled, each client point has its own spot on the real window.
  SDL_Rect picture = Win32ModePicture(screenWidth, screenHeight, 800, 600);
  EXPECT_EQ(picture.w * 600, picture.h * 800);
  EXPECT_TRUE(picture.w == screenWidth || picture.h == screenHeight);
}

// Flips of partly changed frames show, in the real window, the same picture that a full redraw
// of the last frame shows (after an expose the window is drawn anew).
TEST_P(ScreenModeTest, PartialUploadsShowWhatOneFullRedrawShows) {
  MakeChain();
  if (HasFatalFailure()) return;
  std::mt19937 random(11);
  Scribble(random, RECT{0, 0, 800, 600});
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  for (int i = 0; i < 40; ++i) {
    // The back buffer holds the frame before the last: make it the last one, then change a part.
    ASSERT_EQ(back->BltFast(0, 0, front, nullptr, DDBLTFAST_WAIT), DD_OK);
    LONG x = (LONG)(random() % 780), y = (LONG)(random() % 580);
    Scribble(random, RECT{x, y, x + 1 + (LONG)(random() % 20), y + 1 + (LONG)(random() % 20)});
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    Pump();
  }
  std::vector<uint32_t> partial = WindowPixels();
  ASSERT_EQ(partial.size(), (size_t)screenWidth * screenHeight);
  TestControl::InjectExpose(window);
  Pump();
  std::vector<uint32_t> full = WindowPixels();
  ASSERT_EQ(full.size(), partial.size());
  size_t differing = 0;
  for (size_t i = 0; i < full.size(); ++i) differing += full[i] != partial[i];
  EXPECT_EQ(differing, 0u);
  // The corners of the picture are the frame's corners; outside it the bars are black.
  SDL_Rect p = Win32ModePicture(screenWidth, screenHeight, 800, 600);
  std::vector<uint32_t> frame;
  int fw, fh;
  ASSERT_TRUE(TD::GetLastPresentedFrame(frame, fw, fh));
  EXPECT_EQ(full[(size_t)p.y * screenWidth + p.x], frame[0] & 0xFFFFFFu);
  EXPECT_EQ(full[(size_t)(p.y + p.h - 1) * screenWidth + p.x + p.w - 1], frame.back() & 0xFFFFFFu);
  if (p.x > 0) {
    EXPECT_EQ(full[0], 0u);
    EXPECT_EQ(full[(size_t)p.y * screenWidth + p.x - 1], 0u);
    EXPECT_EQ(full[(size_t)p.y * screenWidth + p.x + p.w], 0u);
  }
}

// The desktop changes under the mode: the window covers the monitor left in its place at once,
// the picture drawn anew at the new size between its bars (not first at the next frame), and the
// mode ends with the window at that monitor's corner.
TEST_P(ScreenModeTest, TheModeFollowsItsMonitorWhenTheDesktopChanges) {
  const RealScreen& c = GetParam();
  MakeChain();
  if (HasFatalFailure()) return;
  std::mt19937 random(5);
  Scribble(random, RECT{0, 0, 800, 600});
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  Pump();
  int w = c.after.right - c.after.left, h = c.after.bottom - c.after.top;
  TestControl::SetScreenMetrics(c.after.right, c.after.bottom, -1, 32);
  TestControl::SetMonitors({c.after});
  TestControl::InjectDisplayChange(c.after.right, c.after.bottom);
  Pump();
  int x = -1, y = -1, sw = 0, sh = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &sw, &sh);
  EXPECT_EQ(x, c.after.left);
  EXPECT_EQ(y, c.after.top);
  EXPECT_EQ(sw, w);
  EXPECT_EQ(sh, h);
  std::vector<uint32_t> shown = WindowPixels();
  ASSERT_EQ(shown.size(), (size_t)w * h);
  SDL_Rect p = Win32ModePicture(w, h, 800, 600);
  std::vector<uint32_t> frame;
  int fw, fh;
  ASSERT_TRUE(TD::GetLastPresentedFrame(frame, fw, fh));
  EXPECT_EQ(shown[(size_t)p.y * w + p.x], frame[0] & 0xFFFFFFu);
  EXPECT_EQ(shown[(size_t)(p.y + p.h - 1) * w + p.x + p.w - 1], frame.back() & 0xFFFFFFu);
  EXPECT_EQ(shown[0], p.x > 0 || p.y > 0 ? 0u : frame[0] & 0xFFFFFFu);

  ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
  Pump();
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, c.after.left);
  EXPECT_EQ(rect.top, c.after.top);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenModeTest,
    ::testing::Values(
        // No bars: a scale of exactly 1.28.
        RealScreen{"OneMonitor1024x768", 1024, 768, {}, {0, 0}, {0, 0, 1024, 768}, {0, 0, 1280, 1024}},
        // Bars left and right, a scale of 1.2.
        RealScreen{"OneMonitor1280x720", 1280, 720, {}, {0, 0}, {0, 0, 1280, 720}, {0, 0, 1280, 1024}},
        // A width the picture does not divide: 1024 x 768 from x = 171.
        RealScreen{"OneMonitor1366x768", 1366, 768, {}, {0, 0}, {0, 0, 1366, 768}, {0, 0, 1280, 800}},
        // The window on the second of two monitors: the mode fills that one, at a scale of 1.8.
        RealScreen{"SecondOfTwoMonitors", 3200, 1080, {{0, 0, 1280, 720}, {1280, 0, 3200, 1080}}, {1500, 200},
                   {1280, 0, 3200, 1080}, {0, 0, 1280, 720}}),
    [](const ::testing::TestParamInfo<RealScreen>& info) { return std::string(info.param.name); });

}  // namespace
