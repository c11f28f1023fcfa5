// The desktop's monitors and the USER32 monitor functions over them. On X they are RandR's
// monitors (several on one X screen, where SDL 2.26 sees one display); elsewhere, or where X
// names none, the whole screen is the one monitor; a test may set its own. The primary comes
// first. While an exclusive display mode is set the screen is the mode's, one monitor of its size,
// as every other Win32 answer is then.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/test_control.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/x11_desktop.h"

namespace win32 {

namespace {

struct MonitorState {
  std::mutex mutex;  // guards the fields below
  bool testSet = false;
  std::vector<RECT> test;
  std::vector<RECT> asked;  // X's last answer: other threads than SDL's may not ask X themselves
};

MonitorState& M() {
  static auto* state = new MonitorState;
  return *state;
}

constexpr uintptr_t kFirstMonitor = 0x4D0001;  // HMONITOR of the first monitor; the others follow

int64_t Area(const RECT& r) {
  return r.right > r.left && r.bottom > r.top ? (int64_t)(r.right - r.left) * (r.bottom - r.top) : 0;
}

// X's monitors as rectangles, the primary first (X may flag none: the one at the origin then, as
// the primary is on Windows).
std::vector<RECT> FromX(const std::vector<X11Monitor>& found) {
  auto primary = std::find_if(found.begin(), found.end(), [](const X11Monitor& m) { return m.primary; });
  if (primary == found.end())
    primary = std::find_if(found.begin(), found.end(), [](const X11Monitor& m) { return m.x == 0 && m.y == 0; });
  std::vector<X11Monitor> ordered(found);
  if (primary != found.end()) std::rotate(ordered.begin(), ordered.begin() + (primary - found.begin()),
                                          ordered.begin() + (primary - found.begin()) + 1);
  std::vector<RECT> out;
  for (const X11Monitor& m : ordered) out.push_back(RECT{m.x, m.y, m.x + m.width, m.y + m.height});
  return out;
}

std::vector<RECT> Monitors() {
  int w, h;
  if (ModeScreenSize(&w, &h)) return {RECT{0, 0, w, h}};
  return RealMonitors();
}

HMONITOR Handle(size_t index) { return (HMONITOR)(kFirstMonitor + index); }

// The monitor a handle names now (false: none).
bool FromHandle(HMONITOR monitor, RECT* rect, size_t* index) {
  std::vector<RECT> all = Monitors();
  uintptr_t v = (uintptr_t)monitor;
  if (v < kFirstMonitor || v - kFirstMonitor >= all.size()) return false;
  *index = v - kFirstMonitor;
  *rect = all[*index];
  return true;
}

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t Distance(const RECT& a, const RECT& b) {
  int64_t dx = std::max<int64_t>({(int64_t)b.left - a.right, (int64_t)a.left - b.right, 0});
  int64_t dy = std::max<int64_t>({(int64_t)b.top - a.bottom, (int64_t)a.top - b.bottom, 0});
  return dx * dx + dy * dy;
}

HMONITOR ForRect(const RECT& r, DWORD flags) {
  std::vector<RECT> all = Monitors();
  int found = LargestShare(all, r);
  if (found >= 0) return Handle((size_t)found);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return Handle(0);
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  return Handle((size_t)NearestMonitor(all, r));
}

}  // namespace

std::vector<RECT> RealMonitors() {
  auto& m = M();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.testSet) return m.test;
  }
  std::vector<RECT> monitors;
  std::vector<X11Monitor> found;
  if (IsSdlThread()) {
    if (X11Monitors(Win32GetSdlWindow(FirstSdlWindow()), &found)) monitors = FromX(found);
    std::lock_guard<std::mutex> lock(m.mutex);
    m.asked = monitors;
  } else {
    std::lock_guard<std::mutex> lock(m.mutex);
    monitors = m.asked;
  }
  if (monitors.empty()) {
    int w = 1024, h = 768;
    SdlScreenSize(&w, &h);
    monitors.push_back(RECT{0, 0, w, h});
  }
  return monitors;
}

int LargestShare(const std::vector<RECT>& monitors, const RECT& r) {
  int best = -1;
  int64_t bestArea = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT both{std::max(monitors[i].left, r.left), std::max(monitors[i].top, r.top),
              std::min(monitors[i].right, r.right), std::min(monitors[i].bottom, r.bottom)};
    if (Area(both) > bestArea) {
      bestArea = Area(both);
      best = (int)i;
    }
  }
  return best;
}

int NearestMonitor(const std::vector<RECT>& monitors, const RECT& r) {
  int found = LargestShare(monitors, r);
  if (found >= 0 || monitors.empty()) return std::max(found, 0);
  size_t nearest = 0;
  for (size_t i = 1; i < monitors.size(); ++i)
    if (Distance(monitors[i], r) < Distance(monitors[nearest], r)) nearest = i;
  return (int)nearest;
}

int MonitorCount() { return (int)Monitors().size(); }

}  // namespace win32

using namespace win32;

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  // An empty rectangle counts where its corner lies.
  RECT r = *rect;
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return ForRect(r, flags);
}

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  RECT r{p.x, p.y, p.x + 1, p.y + 1};
  return ForRect(r, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  RECT r;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLocked(window);
    if (!w) {
      lock.unlock();
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return flags == MONITOR_DEFAULTTONULL ? nullptr : Handle(0);
    }
    // A minimised window counts where it is restored to.
    r = w->minimized ? w->restoreRect : w->rect;
  }
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  RECT rect;
  size_t index;
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA)) ||
      !FromHandle(monitor, &rect, &index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = rect;
  info->rcWork = rect;  // no panels are known to take a share of it
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXA))
    std::snprintf(static_cast<MONITORINFOEXA*>(info)->szDevice, CCHDEVICENAME, "\\\\.\\DISPLAY%zu", index + 1);
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<RECT> all = Monitors();
  for (size_t i = 0; i < all.size(); ++i) {
    RECT r = all[i];
    if (clip) {
      r = RECT{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
               std::min(r.bottom, clip->bottom)};
      if (r.right <= r.left || r.bottom <= r.top) continue;
    }
    if (!callback(Handle(i), nullptr, &r, data)) break;
  }
  return TRUE;
}

namespace TestControl {

void SetMonitors(const std::vector<RECT>& monitors) {
  auto& m = M();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.testSet = !monitors.empty();
  m.test = monitors;
}

void ClearMonitors() { SetMonitors({}); }

}  // namespace TestControl
