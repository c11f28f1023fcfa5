// The exclusive display mode that the display stand-in emulates (see sdl_window.h). Everything
// above the stand-in sees a real screen of the mode's size; only here, where SDL is called, do
// mode points meet the real screen. The mode's screen is the monitor the window was on (the one
// with the largest share of it), and leaving the mode leaves the window at that monitor's corner.
// The SDL window of the mode's window goes full screen through the window manager where one runs;
// on a bare X display (or a headless driver) nothing would act on that request, so the window is
// placed over the monitor directly. The real pointer is put on the picture as the mode begins,
// held there, and put where the program's pointer is drawn when the picture moves under it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/window_marks.h"
#include "platform/win32/x11_desktop.h"

namespace win32 {

namespace {

struct ModeState {
  std::mutex mutex;  // guards window, width, height, monitor, realWidth, realHeight, previous
  HWND window = nullptr;
  int width = 0, height = 0;
  RECT monitor{};                     // on the real screen
  int realWidth = 0, realHeight = 0;  // the window's as X last told it (0: not told)
  HWND previous = nullptr;            // the window that had the mode when it was last synced
  std::atomic<bool> unsynced{false};  // a change the SDL window has not seen yet
};

ModeState& Mode() {
  static auto* state = new ModeState;
  return *state;
}

enum class Placement { kWindow, kWindowManager, kOwn };
std::map<SDL_Window*, Placement> gPlacement;  // SDL thread only
// Windows just out of the window manager's full screen: it puts back their frames for a while,
// and a move it reports may come from SDL's not yet knowing the frame.
WindowMarks gSettling(1000);  // SDL thread only

bool ModeOf(HWND window, int* width, int* height, SDL_Rect* monitor = nullptr) {
  auto& m = Mode();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!window || window != m.window) return false;
  if (width) *width = m.width;
  if (height) *height = m.height;
  const RECT& r = m.monitor;
  if (monitor) *monitor = SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  return true;
}

// The picture of the mode in `sdl` as it is now (false when `top` has no mode or no SDL window).
bool PictureOf(HWND top, SDL_Rect* picture, int* modeWidth, int* modeHeight) {
  if (!ModeOf(top, modeWidth, modeHeight)) return false;
  SDL_Window* sdl = Win32GetSdlWindow(top);
  if (!sdl) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  Win32ModeWindowSize(top, &w, &h);
  *picture = Win32ModePicture(w, h, *modeWidth, *modeHeight);
  return picture->w > 0 && picture->h > 0;
}

// A point of the real window (or screen) on the picture, as a mode point: the floor of its
// position on the picture over the scale; the bars give the nearest edge.
POINT FromPicture(const SDL_Rect& p, int modeWidth, int modeHeight, int x, int y) {
  auto axis = [](int v, int origin, int size, int mode) {
    int64_t at = (int64_t)(v - origin) * mode;
    int64_t c = at >= 0 ? at / size : -1;
    return (LONG)std::clamp<int64_t>(c, 0, mode - 1);
  };
  return POINT{axis(x, p.x, p.w, modeWidth), axis(y, p.y, p.h, modeHeight)};
}

// Where a mode's picture lies on the real screen, filling `monitor`.
SDL_Rect PictureOnScreen(const SDL_Rect& monitor, int modeWidth, int modeHeight) {
  SDL_Rect p = Win32ModePicture(monitor.w, monitor.h, modeWidth, modeHeight);
  p.x += monitor.x;
  p.y += monitor.y;
  return p;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The nearest point of a rectangle.
SDL_Point Nearest(const SDL_Rect& r, int x, int y) {
  return SDL_Point{std::clamp(x, r.x, r.x + r.w - 1), std::clamp(y, r.y, r.y + r.h - 1)};
}

// The pointer stays on the picture while the window has the focus, as on a screen of its size.
// On X the bars stand around the picture on the mode's monitor, where the window is to be (SDL
// counts a full-screen window at its one display's corner).
void Confine(HWND window, SDL_Window* sdl) {
  int mw, mh;
  SDL_Rect monitor;
  if (!ModeOf(window, &mw, &mh, &monitor)) return;
  SDL_Rect area = PictureOnScreen(monitor, mw, mh);
  bool focused = SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS;
  if (X11ConfinePointer(sdl, focused ? &area : nullptr)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  SDL_Rect picture = Win32ModePicture(w, h, mw, mh);
  const SDL_Rect* current = SDL_GetWindowMouseRect(sdl);
  if (!current || !SDL_RectEquals(current, &picture)) SDL_SetWindowMouseRect(sdl, &picture);
}

void LetPointerGo(SDL_Window* sdl) {
  X11ConfinePointer(sdl, nullptr);
  SDL_SetWindowMouseRect(sdl, nullptr);
}

// A point of the screen the X pointer was put on, and the client point of the mode's picture it
// shows there. X tells of the warp as a motion, which may come while the window is still on its
// way to the monitor (a window manager refits it in its own time): an event there is taken at
// that point, as the picture is placed on the monitor.
struct Pin {
  HWND window = nullptr;
  int x = 0, y = 0;
  POINT client{};
};
Pin gPin;  // SDL thread only
// The low 24 bits of the serial of the last warp of the pointer while a mode was set (X's moves
// made before it are stale), and its window.
struct {
  HWND window = nullptr;
  uint32_t serial = 0;
} gLastWarp;  // SDL thread only

// The X pointer put at `to` on the screen, where the picture on `monitor` shows it.
void WarpPinned(HWND window, const SDL_Rect& monitor, int modeWidth, int modeHeight, SDL_Point to) {
  gPin = Pin{window, to.x, to.y, FromPicture(PictureOnScreen(monitor, modeWidth, modeHeight), modeWidth, modeHeight,
                                             to.x, to.y)};
  uint32_t serial;
  if (X11WarpPointer(Win32GetSdlWindow(window), to.x, to.y, &serial))
    gLastWarp = {window, serial};
  else
    SDL_WarpMouseGlobal(to.x, to.y);
}

// The real pixels of the picture that show the mode's pixel `v` (the picture is at least the
// mode's size): the one of them nearest to `at`.
int NearestShowing(int v, int origin, int size, int mode, int at) {
  int64_t c = std::clamp(v, 0, mode - 1);
  int first = origin + (int)((c * size + mode - 1) / mode);
  int last = std::max(first, origin + (int)(((c + 1) * size + mode - 1) / mode) - 1);
  return std::clamp(at, first, last);
}

// While the window has the focus (or is given it, `taking`), the real pointer is on the picture:
// put at the nearest point of it when it was on a bar or another monitor, where it would roam
// unseen. When the picture has `moved` under a still pointer (a new mode, a monitor gone, a window
// manager that placed it elsewhere), it is put where the game's pointer is drawn now, so that a
// click made without moving presses what that pointer shows.
void PointerOntoPicture(HWND window, SDL_Window* sdl, bool moved = false, bool taking = false) {
  int mw, mh, x, y;
  SDL_Rect monitor;
  if (!ModeOf(window, &mw, &mh, &monitor) || !(taking || (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS)) ||
      !X11PointerPosition(sdl, &x, &y))
    return;
  SDL_Rect picture = PictureOnScreen(monitor, mw, mh);
  SDL_Point to = Nearest(picture, x, y);
  if (moved) {
    gPin = Pin{};  // of the picture as it lay
    POINT drawn;
    {
      Lock lock(KernelLock());
      drawn = gCursor;
    }
    ScreenToClient(window, &drawn);
    to = SDL_Point{NearestShowing(drawn.x, picture.x, picture.w, mw, x),
                   NearestShowing(drawn.y, picture.y, picture.h, mh, y)};
  }
  if (to.x != x || to.y != y) WarpPinned(window, monitor, mw, mh, to);
}

// The window shows what it had no more: the display draws it anew (it watches for this event).
void Redraw(SDL_Window* sdl) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(sdl);
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
}

// Covers `monitor` with the window of a mode, borderless, as where no window manager runs.
void PlaceOver(SDL_Window* sdl, const RECT& monitor) {
  SDL_SetWindowBordered(sdl, SDL_FALSE);
  SDL_SetWindowSize(sdl, monitor.right - monitor.left, monitor.bottom - monitor.top);
  SDL_SetWindowPosition(sdl, monitor.left, monitor.top);
}

// The monitor that stands for `old` on the desktop now: the same one while it is there, else the
// one with the largest share of it, else the nearest.
RECT MonitorInstead(const std::vector<RECT>& monitors, const RECT& old) {
  for (const RECT& r : monitors)
    if (Same(r, old)) return r;
  return monitors[(size_t)NearestMonitor(monitors, old)];
}

}  // namespace

bool ModeScreenSize(int* width, int* height) {
  auto& m = Mode();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.window) return false;
  *width = m.width;
  *height = m.height;
  return true;
}

void ScreenSize(int* width, int* height) {
  if (!ModeScreenSize(width, height)) SdlScreenSize(width, height);
}

POINT SdlPointToClient(HWND top, int x, int y) {
  SDL_Rect p;
  int mw, mh;
  if (!PictureOf(top, &p, &mw, &mh)) return POINT{x, y};
  return FromPicture(p, mw, mh, x, y);
}

POINT ClientPointToSdl(HWND top, int x, int y) {
  SDL_Rect p;
  int mw, mh;
  if (!PictureOf(top, &p, &mw, &mh)) return POINT{x, y};
  // The first real pixel whose position maps back to the client pixel (ceiling of x times the
  // scale): it exists whenever the picture is at least the mode's size.
  auto axis = [](int v, int origin, int size, int mode) {
    int64_t c = std::clamp(v, 0, mode - 1);
    return (LONG)(origin + (c * size + mode - 1) / mode);
  };
  return POINT{axis(x, p.x, p.w, mw), axis(y, p.y, p.h, mh)};
}

bool SyncModePlacement(const Window& w) {
  if (!w.sdl || !IsSdlThread()) return false;
  int mw, mh;
  bool inMode = ModeOf(w.handle, &mw, &mh);
  auto found = gPlacement.find(w.sdl);
  Placement placed = found == gPlacement.end() ? Placement::kWindow : found->second;
  if (inMode) {
    if (placed == Placement::kWindow) {
      SDL_Rect monitor;
      ModeOf(w.handle, nullptr, nullptr, &monitor);
      int x = 0, y = 0;
      bool known = X11PointerPosition(w.sdl, &x, &y);
      if (X11HasWindowManager(w.sdl) && SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        placed = Placement::kWindowManager;
      } else {
        PlaceOver(w.sdl, RECT{monitor.x, monitor.y, monitor.x + monitor.w, monitor.y + monitor.h});
        placed = Placement::kOwn;
      }
      gPlacement[w.sdl] = placed;
      // The pointer stays where the person left it, as a change of display mode leaves it (SDL
      // puts it back at its old place in the moved window), but on the picture: the nearest
      // point of it when it was on a bar or another monitor, where it would roam unseen.
      gPin = Pin{};
      gLastWarp = {};
      if (known) {
        SDL_Point to = Nearest(PictureOnScreen(monitor, mw, mh), x, y);
        if (placed == Placement::kWindowManager || to.x != x || to.y != y) WarpPinned(w.handle, monitor, mw, mh, to);
      }
    }
    SDL_ShowCursor(SDL_DISABLE);
    Confine(w.handle, w.sdl);
    Uint32 flags = SDL_GetWindowFlags(w.sdl);
    if (w.visible && !w.minimized && !(flags & SDL_WINDOW_SHOWN)) {
      SDL_ShowWindow(w.sdl);
      // Nobody else gives a window on a bare display the keyboard.
      if (placed == Placement::kOwn) {
        SDL_RaiseWindow(w.sdl);
        SDL_SetWindowInputFocus(w.sdl);
      }
    }
    if (!w.visible && (flags & SDL_WINDOW_SHOWN)) SDL_HideWindow(w.sdl);
    return true;
  }
  if (placed != Placement::kWindow) {
    if (placed == Placement::kWindowManager) {
      // SDL puts the pointer back at its old place in the window, which the window manager has
      // moved: it stays where the person left it instead.
      int x = 0, y = 0;
      bool known = X11PointerPosition(w.sdl, &x, &y);
      SDL_SetWindowFullscreen(w.sdl, 0);
      if (known) SDL_WarpMouseGlobal(x, y);
      // A window manager that has ended since cannot take the state off: one that starts later
      // would find it.
      if (!X11HasWindowManager(w.sdl)) X11DropFullScreenState(w.sdl);
      gSettling.Mark(w.sdl);
    }
    LetPointerGo(w.sdl);
    gPlacement.erase(w.sdl);
    if (gPin.window == w.handle) gPin = Pin{};
    if (gLastWarp.window == w.handle) gLastWarp = {};
    SdlShowCursorImage(GetCursor());
  }
  return false;
}

void ModeWindowChanged(HWND window) {
  SDL_Window* sdl = Win32GetSdlWindow(window);
  if (!sdl || !IsSdlThread()) return;
  // X knows the window's real size; SDL's count of it can be stale (see Win32ModeWindowSize).
  int w, h, x, y;
  bool sized = X11WindowSize(sdl, &w, &h);
  // A window manager keeps a full-screen window on a monitor of its own choosing: when the
  // desktop changes under it, the one it moved it to.
  auto placed = gPlacement.find(sdl);
  std::vector<RECT> monitors;
  RECT at{};
  if (sized && placed != gPlacement.end() && placed->second == Placement::kWindowManager &&
      X11WindowOrigin(sdl, &x, &y)) {
    monitors = RealMonitors();
    at = RECT{x, y, x + w, y + h};
  }
  auto& m = Mode();
  bool changed = false, moved = false;  // the picture lies elsewhere now; on another monitor
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.window != window) return;
    if (sized) {
      changed = m.realWidth != w || m.realHeight != h;
      m.realWidth = w;
      m.realHeight = h;
    }
    for (const RECT& r : monitors)
      if (Same(r, at) && !Same(r, m.monitor)) {
        m.monitor = r;
        changed = moved = true;
      }
  }
  Confine(window, sdl);
  if (!changed) return;
  // Drawn there anew, and the pointer kept on it; where the picture moved under it, where the
  // game's is drawn.
  PointerOntoPicture(window, sdl, moved);
  Redraw(sdl);
}

void ModeFocusGained(HWND window) {
  if (SDL_Window* sdl = IsSdlThread() ? Win32GetSdlWindow(window) : nullptr) PointerOntoPicture(window, sdl);
}

void ModeDesktopChanged(HWND window, bool windowManager) {
  SDL_Window* sdl = Win32GetSdlWindow(window);
  if (!sdl || !IsSdlThread()) return;
  auto& m = Mode();
  RECT now;
  bool changed;  // the picture lies elsewhere now
  {
    std::vector<RECT> monitors = RealMonitors();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.window != window) return;
    now = MonitorInstead(monitors, m.monitor);
    changed = !Same(now, m.monitor);
    m.monitor = now;
  }
  bool moved = changed;  // under the pointer
  auto found = gPlacement.find(sdl);
  // Not placed yet: it will be, on that monitor.
  if (found == gPlacement.end() || found->second == Placement::kWindow) return;
  Placement& placed = found->second;
  bool taken = false;  // the window passed from a window manager's hands to ours
  if (windowManager) {
    bool managerRuns = X11HasWindowManager(sdl);
    if (placed == Placement::kWindowManager && !managerRuns) {
      // Nobody keeps it full screen any more: it is placed as on a bare display. (SDL puts the
      // pointer back at its old place in the window: it stays where the person left it.)
      int x = 0, y = 0;
      bool known = X11PointerPosition(sdl, &x, &y);
      SDL_SetWindowFullscreen(sdl, 0);
      if (known) SDL_WarpMouseGlobal(x, y);
      X11DropFullScreenState(sdl);
      gSettling.Forget(sdl);
      placed = Placement::kOwn;
      taken = true;
    } else if (placed == Placement::kOwn && managerRuns && X11Managed(sdl) &&
               SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      // A window manager took the window in: it keeps it full screen from now on.
      placed = Placement::kWindowManager;
      changed = true;
    }
  }
  if (placed == Placement::kOwn && (changed || taken)) {
    PlaceOver(sdl, now);
    // Nobody else gives a window on a bare display the keyboard.
    if (taken) {
      SDL_RaiseWindow(sdl);
      SDL_SetWindowInputFocus(sdl);
    }
  }
  ModeWindowChanged(window);
  PointerOntoPicture(window, sdl, moved, taken);
  if (changed || taken) Redraw(sdl);
}

void SyncModeWindows() {
  auto& m = Mode();
  if (!IsSdlThread() || !m.unsynced.exchange(false)) return;
  HWND before, now;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    before = m.previous;
    now = m.previous = m.window;
  }
  for (HWND h : {before, now == before ? nullptr : now})
    if (auto w = h ? FindWin(h) : nullptr) SyncSdlWindow(*w);
}

ModePointer ModePointerEvent(HWND top, bool move, bool still, int x, int y, uint32_t serial, POINT* client) {
  int mw, mh;
  SDL_Rect monitor;
  if (!IsSdlThread() || !ModeOf(top, &mw, &mh, &monitor)) return ModePointer::kAsMade;
  // A move made before the pointer was put elsewhere says nothing of where it is now; nor does one
  // where it already was: a window manager that moves the window to another monitor under a still
  // pointer makes X tell of the pointer crossing the window's edge. The game's pointer stays.
  if (move && (still || (gLastWarp.window == top && X11Before(serial, gLastWarp.serial))))
    return ModePointer::kStale;
  SDL_Window* sdl = Win32GetSdlWindow(top);
  if (move && sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS)) {
    // X's bars let one long move past a corner's edge (it keeps the pointer on the screen first).
    SDL_Point to = Nearest(PictureOnScreen(monitor, mw, mh), x, y);
    if (to.x != x || to.y != y) {
      WarpPinned(top, monitor, mw, mh, to);
      x = to.x;
      y = to.y;
    }
  }
  if (gPin.window != top || gPin.x != x || gPin.y != y) return ModePointer::kAsMade;
  *client = gPin.client;
  return ModePointer::kAt;
}

bool ModeHidesCursor() {
  if (!IsSdlThread()) return false;
  for (auto& [sdl, placed] : gPlacement)
    if (placed != Placement::kWindow) return true;
  return false;
}

bool SettlingAfterMode(SDL_Window* sdl) { return gSettling.Marked(sdl); }

void ForgetSdlWindow(SDL_Window* sdl) {
  X11ConfinePointer(sdl, nullptr);
  gPlacement.erase(sdl);
  gSettling.Forget(sdl);
}

}  // namespace win32

using namespace win32;

void Win32SetDisplayMode(HWND window, int width, int height) {
  auto& m = Mode();
  // The monitor the window is on now, when it comes into a mode (it has none yet: its place is
  // the real screen's).
  RECT monitor{};
  if (width > 0 && height > 0 && !ModeOf(window, nullptr, nullptr)) {
    RECT place{};
    if (auto w = FindWin(window)) place = w->minimized ? w->restoreRect : w->rect;
    std::vector<RECT> monitors = RealMonitors();
    monitor = monitors[(size_t)NearestMonitor(monitors, place)];
  }
  RECT left{};  // the monitor of a mode that ended
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (width > 0 && height > 0) {
      if (m.window != window) {
        m.monitor = monitor;
        m.realWidth = m.realHeight = 0;
      }
      m.window = window;
      m.width = width;
      m.height = height;
    } else if (m.window == window) {
      left = m.monitor;
      m.window = nullptr;
      m.width = m.height = 0;
      m.realWidth = m.realHeight = 0;
    } else {
      return;
    }
  }
  m.unsynced = true;
  // The mode's screen was that monitor: what lay on it is there again.
  if (left.left || left.top) {
    RECT r;
    if (GetWindowRect(window, &r))
      SetWindowPos(window, nullptr, r.left + left.left, r.top + left.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The pointer stays where it is on the real screen: its position is that of the new screen,
  // on the picture (it is put there as the window is placed). (Headless drivers have no pointer
  // of their own: injected input alone moves it.)
  int x = 0, y = 0, mw, mh;
  if (!IsSdlThread()) return;
  SDL_Window* sdl = Win32GetSdlWindow(window);
  if (!X11PointerPosition(sdl, &x, &y)) return;
  POINT at{x, y};
  SDL_Rect screen;
  if (ModeOf(window, &mw, &mh, &screen)) at = FromPicture(PictureOnScreen(screen, mw, mh), mw, mh, x, y);
  Lock lock(KernelLock());
  gCursor = at;
}

bool Win32GetDisplayMode(HWND window, int* width, int* height) { return ModeOf(window, width, height); }

void Win32ModeWindowSize(HWND window, int* width, int* height) {
  auto& m = Mode();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!window || window != m.window || m.realWidth <= 0 || m.realHeight <= 0) return;
  *width = std::min(*width, m.realWidth);
  *height = std::min(*height, m.realHeight);
}

SDL_Rect Win32ModePicture(int windowWidth, int windowHeight, int modeWidth, int modeHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || modeWidth <= 0 || modeHeight <= 0) return SDL_Rect{0, 0, 0, 0};
  // The largest uniform scale that fits: the narrower side fills the window, the other is
  // rounded to the nearest pixel.
  int64_t w, h;
  if ((int64_t)windowWidth * modeHeight <= (int64_t)windowHeight * modeWidth) {
    w = windowWidth;
    h = std::min<int64_t>(((int64_t)modeHeight * windowWidth * 2 + modeWidth) / (2 * modeWidth), windowHeight);
  } else {
    h = windowHeight;
    w = std::min<int64_t>(((int64_t)modeWidth * windowHeight * 2 + modeHeight) / (2 * modeHeight), windowWidth);
  }
  return SDL_Rect{(int)((windowWidth - w) / 2), (int)((windowHeight - h) / 2), (int)w, (int)h};
}
