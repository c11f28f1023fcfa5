// What the X desktop behind an SDL window offers that SDL does not tell: whether a window
// manager runs (it names its own window on the root window, _NET_SUPPORTING_WM_CHECK, and that
// window names itself back; without one, nothing acts on a full-screen request), and where the
// pointer is now (SDL keeps the last position its input events showed, which a warp does not,
// and an event's position on a window is where the window was when X sent it), and where a
// window is now (SDL can count a frame being put around it wrongly), and the monitors of the
// screen (SDL 2.26 sees one display where RandR names several monitors of one screen), and
// bars that keep the pointer on a part of the screen.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <array>
#include <map>
#endif

#include "platform/win32/x11_desktop.h"

namespace win32 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The window that the property `atom` of `window` names (0: none).
::Window NamedWindow(Display* display, ::Window window, Atom atom) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    named = *reinterpret_cast<::Window*>(data);
  if (data) XFree(data);
  return named;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Display* DisplayOf(SDL_Window* window, ::Window* own = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (own) *own = info.info.x11.window;
  return info.info.x11.display;
}

// The pointer's place on the screen, or on `window` itself: X answers both in one round trip.
bool QueryPointer(SDL_Window* window, bool onScreen, int* x, int* y) {
  ::Window own = 0, root, child;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (!XQueryPointer(display, own, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  *x = onScreen ? rx : wx;
  *y = onScreen ? ry : wy;
  return true;
}

}  // namespace

bool X11HasWindowManager(SDL_Window* window) {
  Display* display = DisplayOf(window);
  if (!display) return false;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  // A window manager that ended leaves its property behind: the window it names is gone then.
  auto previous = XSetErrorHandler(IgnoreErrors);
  XSync(display, False);
  ::Window wm = NamedWindow(display, DefaultRootWindow(display), check);
  bool running = wm && NamedWindow(display, wm, check) == wm;
  XSync(display, False);
  XSetErrorHandler(previous);
  return running;
}

bool X11PointerPosition(SDL_Window* window, int* x, int* y) { return QueryPointer(window, true, x, y); }

bool X11PointerInWindow(SDL_Window* window, int* x, int* y) { return QueryPointer(window, false, x, y); }

bool X11WindowOrigin(SDL_Window* window, int* x, int* y) {
  ::Window own = 0, child;
  Display* display = DisplayOf(window, &own);
  int rx, ry;
  if (!display || !XTranslateCoordinates(display, own, DefaultRootWindow(display), 0, 0, &rx, &ry, &child))
    return false;
  *x = rx;
  *y = ry;
  return true;
}

bool X11Monitors(SDL_Window* window, std::vector<X11Monitor>* monitors) {
  Display* display = DisplayOf(window);
  if (!display) return false;
  int count = 0;
  XRRMonitorInfo* found = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  monitors->clear();
  for (int i = 0; i < count; ++i)
    if (found[i].width > 0 && found[i].height > 0)
      monitors->push_back(X11Monitor{found[i].x, found[i].y, found[i].width, found[i].height, found[i].primary != 0});
  if (found) XRRFreeMonitors(found);
  return !monitors->empty();
}

bool X11ConfinePointer(SDL_Window* window, const SDL_Rect* area) {
  struct Bars {
    SDL_Rect area;
    std::array<PointerBarrier, 4> barriers;
  };
  static std::map<SDL_Window*, Bars> confined;  // SDL thread
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  auto found = confined.find(window);
  if (found != confined.end()) {
    if (area && SDL_RectEquals(area, &found->second.area)) return true;
    for (PointerBarrier b : found->second.barriers) XFixesDestroyPointerBarrier(display, b);
    confined.erase(found);
  }
  int event, error, major = 5, minor = 0;
  if (area && XFixesQueryExtension(display, &event, &error) && XFixesQueryVersion(display, &major, &minor) &&
      major >= 5) {
    int x1 = area->x, y1 = area->y, x2 = area->x + area->w, y2 = area->y + area->h;
    Bars bars{*area, {XFixesCreatePointerBarrier(display, own, x1, y1, x1, y2, BarrierPositiveX, 0, nullptr),
                      XFixesCreatePointerBarrier(display, own, x2, y1, x2, y2, BarrierNegativeX, 0, nullptr),
                      XFixesCreatePointerBarrier(display, own, x1, y1, x2, y1, BarrierPositiveY, 0, nullptr),
                      XFixesCreatePointerBarrier(display, own, x1, y2, x2, y2, BarrierNegativeY, 0, nullptr)}};
    confined[window] = bars;
  }
  XFlush(display);
  return true;
}
#else
bool X11HasWindowManager(SDL_Window*) { return false; }
bool X11PointerPosition(SDL_Window*, int*, int*) { return false; }
bool X11PointerInWindow(SDL_Window*, int*, int*) { return false; }
bool X11WindowOrigin(SDL_Window*, int*, int*) { return false; }
bool X11ConfinePointer(SDL_Window*, const SDL_Rect*) { return false; }
bool X11Monitors(SDL_Window*, std::vector<X11Monitor>*) { return false; }
#endif

}  // namespace win32
