// The desktop changing under the program's windows, as X tells of it (x11_desktop.cpp): the
// screen's size (a new mode), its monitors (one unplugged or added), the window manager ending
// or starting. As the system does on Windows, windows are kept where a person can reach them: a
// mode's window covers its monitor again (or the one left in its place), a window the change left
// off every monitor, or no longer whole on the one it was whole on, goes onto the nearest, and
// every top-level window hears of the screen's new size.
#include <algorithm>

#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/x11_desktop.h"

namespace win32 {

namespace {

std::vector<RECT> gMonitorsSeen;  // SDL thread: as the last change (or the first window) found them

bool Inside(const RECT& r, const RECT& monitor) {
  return r.left >= monitor.left && r.top >= monitor.top && r.right <= monitor.right && r.bottom <= monitor.bottom;
}

bool WholeOnOne(const std::vector<RECT>& monitors, const RECT& r) {
  return std::any_of(monitors.begin(), monitors.end(), [&](const RECT& m) { return Inside(r, m); });
}

// Where a window of `r`'s size goes on `monitor`: centred when it fits, else at its corner (the
// caption on the monitor).
POINT OnMonitor(const RECT& r, const RECT& monitor) {
  LONG w = r.right - r.left, h = r.bottom - r.top;
  LONG mw = monitor.right - monitor.left, mh = monitor.bottom - monitor.top;
  return POINT{monitor.left + std::max<LONG>(0, (mw - w) / 2), monitor.top + std::max<LONG>(0, (mh - h) / 2)};
}

void KeepOnMonitors(const std::vector<RECT>& before, const std::vector<RECT>& now) {
  std::vector<HWND> tops;
  {
    Lock lock(KernelLock());
    for (auto& w : TopLevelWindowsLocked())
      if (w->sdl && w->visible && !w->minimized) tops.push_back(w->handle);
  }
  for (HWND h : tops) {
    RECT r;
    if (Win32GetDisplayMode(h, nullptr, nullptr) || !GetWindowRect(h, &r)) continue;
    // A window the person left partly past an edge stays so, while some of it is on a monitor.
    bool off = LargestShare(now, r) < 0;
    if (!off && !(WholeOnOne(before, r) && !WholeOnOne(now, r))) continue;
    POINT to = OnMonitor(r, now[(size_t)NearestMonitor(now, r)]);
    SetWindowPos(h, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

void WatchDesktop(SDL_Window* sdl) {
  X11WatchDesktop(sdl);
  SetBareDisplay(X11BareDisplay(sdl));
  AskScreenSize(sdl);
  if (gMonitorsSeen.empty()) gMonitorsSeen = RealMonitors();
}

void SendDisplayChange(int width, int height) {
  std::vector<HWND> tops;
  {
    Lock lock(KernelLock());
    for (auto& w : TopLevelWindowsLocked()) tops.push_back(w->handle);
  }
  for (HWND t : tops) Send(t, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
}

void DesktopChanged(bool screen, bool windowManager, int width, int height) {
  if (!SdlVideoUsable() || (!screen && !windowManager)) return;
  SDL_Window* first = Win32GetSdlWindow(FirstSdlWindow());
  if (screen) AskScreenSize(first);
  if (windowManager) {
    X11WatchDesktop(first);  // a window manager that started is watched for its end
    SetBareDisplay(X11BareDisplay(first));
  }
  std::vector<RECT> before = gMonitorsSeen, now = RealMonitors();
  gMonitorsSeen = now;
  std::vector<HWND> tops;
  {
    Lock lock(KernelLock());
    for (auto& w : TopLevelWindowsLocked())
      if (w->sdl) tops.push_back(w->handle);
  }
  for (HWND h : tops)
    if (Win32GetDisplayMode(h, nullptr, nullptr)) ModeDesktopChanged(h, windowManager);
  if (!screen) return;
  KeepOnMonitors(before, now);
  if (width <= 0 || height <= 0) {
    width = 1024, height = 768;
    SdlScreenSize(&width, &height);
  }
  SendDisplayChange(width, height);
}

}  // namespace win32
