// The USER32 monitor functions of the Win32 stand-in over a desktop of two monitors side by side
// (a test's, as X would report them), and over the whole screen when none are set; windows kept
// on the monitors as the desktop changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_control.h"
#include "platform/win32/win32.h"

namespace {

// A 1280x720 monitor, the primary, and a 1920x1080 one right of it; below the first nothing.
const RECT kLeft{0, 0, 1280, 720}, kRight{1280, 0, 3200, 1080};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT AreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetMonitorInfoA(monitor, &info));
  return info.rcMonitor;
}

class MonitorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestControl::SetScreenMetrics(3200, 1080, -1, 32);
    TestControl::SetMonitors({kLeft, kRight});
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    UnregisterClassA("monitors_test", nullptr);
    TestControl::ResetFaults();
  }

  HWND MakeWindow(int x, int y, int w, int h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "monitors_test";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "monitors_test", "monitors", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                             nullptr, nullptr);
    return window;
  }

  HWND window = nullptr;
};

// A rectangle belongs to the monitor with the largest share of it; one on neither goes by the
// flag: none, the primary, or the nearest.
TEST_F(MonitorsTest, ARectangleGoesToTheMonitorWithTheLargestShare) {
  struct Case {
    const char* what;
    RECT rect;
    DWORD flags;
    const RECT* expected;  // null: no monitor
  };
  const Case cases[] = {
      {"inside the first", {100, 100, 900, 700}, MONITOR_DEFAULTTONULL, &kLeft},
      {"inside the second", {2000, 500, 2800, 1000}, MONITOR_DEFAULTTONULL, &kRight},
      {"across the seam, more on the second", {1200, 100, 1400, 200}, MONITOR_DEFAULTTONULL, &kRight},
      {"across the seam, more on the first", {1000, 100, 1300, 200}, MONITOR_DEFAULTTONULL, &kLeft},
      {"below the first: none", {100, 800, 200, 900}, MONITOR_DEFAULTTONULL, nullptr},
      {"below the first: the primary", {1200, 800, 1270, 900}, MONITOR_DEFAULTTOPRIMARY, &kLeft},
      {"below the first: the nearest", {100, 800, 200, 900}, MONITOR_DEFAULTTONEAREST, &kLeft},
      {"below the first, by the second", {1200, 900, 1260, 950}, MONITOR_DEFAULTTONEAREST, &kRight},
      {"far off the desktop", {-5000, -5000, -4000, -4000}, MONITOR_DEFAULTTONEAREST, &kLeft},
      {"empty, at a corner of the second", {1280, 0, 1280, 0}, MONITOR_DEFAULTTONULL, &kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMONITOR m = MonitorFromRect(&c.rect, c.flags);
    if (!c.expected) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Same(AreaOf(m), *c.expected));
  }
  // Points: the seam belongs to the second monitor.
  EXPECT_TRUE(Same(AreaOf(MonitorFromPoint(POINT{1279, 0}, MONITOR_DEFAULTTONULL)), kLeft));
  EXPECT_TRUE(Same(AreaOf(MonitorFromPoint(POINT{1280, 0}, MONITOR_DEFAULTTONULL)), kRight));
  EXPECT_EQ(MonitorFromPoint(POINT{0, 720}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromRect(nullptr, MONITOR_DEFAULTTONEAREST), nullptr);
}

// A monitor's area, work area, primary flag and device name; a wrong size or handle fails.
TEST_F(MonitorsTest, MonitorInfoTellsAreaPrimaryAndName) {
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  struct Case {
    POINT at;
    RECT area;
    DWORD flags;
    const char* device;
  };
  for (const Case& c : {Case{{10, 10}, kLeft, MONITORINFOF_PRIMARY, "\\\\.\\DISPLAY1"},
                        Case{{3000, 1000}, kRight, 0, "\\\\.\\DISPLAY2"}}) {
    MONITORINFOEXA info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(c.at, MONITOR_DEFAULTTONULL), &info));
    EXPECT_TRUE(Same(info.rcMonitor, c.area));
    EXPECT_TRUE(Same(info.rcWork, c.area));
    EXPECT_EQ(info.dwFlags, c.flags);
    EXPECT_EQ(std::string(info.szDevice), c.device);
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info) + 1;
  EXPECT_FALSE(GetMonitorInfoA(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &info));
  info.cbSize = sizeof(info);
  EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
  EXPECT_FALSE(GetMonitorInfoA((HMONITOR)(uintptr_t)12345, &info));
}

// Each monitor once, the primary first; a clip rectangle leaves those it misses out and is
// applied to the others.
TEST_F(MonitorsTest, EnumerationVisitsEachMonitorWithinTheClip) {
  auto all = [](const RECT* clip) {
    std::vector<RECT> seen;
    EnumDisplayMonitors(
        nullptr, clip,
        [](HMONITOR, HDC, LPRECT r, LPARAM data) {
          reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
          return TRUE;
        },
        (LPARAM)&seen);
    return seen;
  };
  std::vector<RECT> seen = all(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Same(seen[0], kLeft));
  EXPECT_TRUE(Same(seen[1], kRight));
  RECT clip{2000, 100, 2100, 200};
  seen = all(&clip);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Same(seen[0], clip));
  EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, nullptr, 0));
}

// A window belongs to the monitor it mostly lies on; minimised, to the one it comes back to.
TEST_F(MonitorsTest, AWindowIsOnTheMonitorItMostlyLiesOn) {
  ASSERT_NE(MakeWindow(1100, 100, 800, 600), nullptr);
  EXPECT_TRUE(Same(AreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONULL)), kRight));
  SetWindowPos(window, nullptr, 300, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Same(AreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONULL)), kLeft));
  SetWindowPos(window, nullptr, 2000, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_TRUE(Same(AreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONULL)), kRight));
  EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);
}

// The desktop changes under the windows, as when a monitor is unplugged or the screen is made
// smaller: a window the change left off every monitor, or no longer whole on the one it was
// whole on, goes onto the nearest (centred where it fits, else at its corner); one the person
// left partly past an edge, or across both monitors, stays while some of it is on one.
TEST_F(MonitorsTest, ADesktopChangeKeepsWindowsOnAMonitor) {
  const RECT kSmall{0, 0, 800, 600};
  struct Case {
    const char* what;
    RECT window;
    std::vector<RECT> after;
    POINT expected;
  };
  const Case cases[] = {
      {"on the monitor unplugged", {2000, 300, 2800, 900}, {kLeft}, {240, 60}},
      {"on it, larger than the monitor left", {1400, 100, 2400, 900}, {kLeft}, {140, 0}},
      {"whole on a screen made smaller", {300, 50, 1100, 650}, {kSmall}, {0, 0}},
      {"partly past the left edge", {-200, 50, 600, 650}, {kLeft}, {-200, 50}},
      {"across both monitors", {1100, 50, 1900, 650}, {kLeft}, {1100, 50}},
  };
  ASSERT_NE(MakeWindow(0, 0, 100, 100), nullptr);
  auto pump = [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestControl::SetMonitors({kLeft, kRight});
    TestControl::InjectDisplayChange(3200, 1080);
    pump();
    const RECT& r = c.window;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    TestControl::SetMonitors(c.after);
    TestControl::InjectDisplayChange(c.after[0].right, c.after[0].bottom);
    pump();
    RECT now{};
    ASSERT_TRUE(GetWindowRect(window, &now));
    EXPECT_EQ(now.left, c.expected.x);
    EXPECT_EQ(now.top, c.expected.y);
    EXPECT_EQ(now.right - now.left, r.right - r.left);
    EXPECT_EQ(now.bottom - now.top, r.bottom - r.top);
  }
}

// Without monitors of its own the desktop is the whole screen, one monitor.
TEST_F(MonitorsTest, WithoutMonitorsTheScreenIsTheOne) {
  TestControl::ClearMonitors();
  TestControl::SetScreenMetrics(1366, 768, -1, 32);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_TRUE(Same(info.rcMonitor, RECT{0, 0, 1366, 768}));
  EXPECT_EQ(info.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
}

}  // namespace
