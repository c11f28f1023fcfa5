// What the X desktop behind an SDL window offers that SDL does not tell: whether a window
// manager runs (it names its own window on the root window, _NET_SUPPORTING_WM_CHECK, and that
// window names itself back; without one, nothing acts on a full-screen request), where the
// pointer is now (SDL keeps the last position its input events showed, which a warp does not),
// where a window is now and the frame around it (SDL can count a frame being put around it
// wrongly), the monitors of the screen (SDL 2.26 sees one display where RandR names several
// monitors of one screen), each pointer event as X made it (SDL gives a button the place of
// the last motion it saw, and that motion's place on the window as the window lay then), bars
// that keep the pointer on a part of the screen, a frame without a maximise button (SDL says only
// that a window cannot be resized), the desktop changing under the windows (SDL keeps the
// screen's first size and tells of a window manager neither starting nor ending), the pointer
// put at a point with the serial that dates the events made before it, and a window brought
// forward as the person asks (SDL asks a window manager for the focus as the program itself,
// which one that keeps programs from taking the focus refuses).
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>
#endif

#include "platform/win32/x11_desktop.h"

namespace win32 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The items of a property of 32-bit items of `type` (at most `most`), as the server has it now;
// none when it is absent or of another type. Xlib hands such items over as longs.
std::vector<unsigned long> Items32(Display* display, ::Window of, Atom name, Atom type, long most) {
  Atom got = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, of, name, 0, most, False, type, &got, &format, &count, &after, &data) == Success &&
      got == type && format == 32 && data) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    items.assign(v, v + count);
  }
  if (data) XFree(data);
  return items;
}

// The window that the property `atom` of `window` names (0: none).
::Window NamedWindow(Display* display, ::Window window, Atom atom) {
  std::vector<unsigned long> named = Items32(display, window, atom, XA_WINDOW, 1);
  return named.size() == 1 ? named[0] : 0;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window a running window manager names itself by, which we watch for its end (SDL thread).
::Window gManagerWindow = 0;

// The major opcode of XInput on `display`, asked once (the SDL thread's display).
int InputOpcode(Display* display) {
  static Display* asked = nullptr;
  static int opcode = -1;
  if (display != asked) {
    int first, error;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &first, &error)) opcode = -1;
    asked = display;
  }
  return opcode;
}

Display* DisplayOf(SDL_Window* window, ::Window* own = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (own) *own = info.info.x11.window;
  return info.info.x11.display;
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

bool X11BareDisplay(SDL_Window* window) { return DisplayOf(window) && !X11HasWindowManager(window); }

bool X11PointerPosition(SDL_Window* window, int* x, int* y) {
  ::Window own = 0, root, child;
  Display* display = DisplayOf(window, &own);
  int wx, wy;
  unsigned int mask;
  return display && XQueryPointer(display, own, &root, &child, x, y, &wx, &wy, &mask);
}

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

// An X window's size, as the server has it now.
static bool DrawableSize(Display* display, ::Window of, int* width, int* height) {
  ::Window root;
  int x, y;
  unsigned int w, h, border, depth;
  if (!display || !XGetGeometry(display, of, &root, &x, &y, &w, &h, &border, &depth)) return false;
  *width = (int)w;
  *height = (int)h;
  return true;
}

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  return DrawableSize(display, own, width, height);
}

bool X11FrameOffset(SDL_Window* window, int* left, int* top) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  std::vector<unsigned long> v =
      Items32(display, own, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 4);
  if (v.size() != 4) return false;
  *left = (int)(long)v[0];  // left, right, top, bottom
  *top = (int)(long)v[2];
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

bool X11PointerEventOf(const SDL_SysWMmsg* message, X11Pointer* p) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = message->msg.x11.event;
  switch (e.type) {
    case MotionNotify:
      *p = X11Pointer{X11Pointer::kMove, 0, (uint32_t)e.xmotion.window, e.xmotion.x, e.xmotion.y, e.xmotion.x_root,
                      e.xmotion.y_root, (uint32_t)e.xany.serial & 0xFFFFFF};
      return true;
    case EnterNotify:
    case LeaveNotify:
      // SDL moves the mouse to where a crossing happened.
      *p = X11Pointer{X11Pointer::kMove, 0, (uint32_t)e.xcrossing.window, e.xcrossing.x, e.xcrossing.y,
                      e.xcrossing.x_root, e.xcrossing.y_root, (uint32_t)e.xany.serial & 0xFFFFFF};
      return true;
    case ButtonPress:
    case ButtonRelease: {
      // Buttons 4 to 7 are the wheel's; 8 and 9 are the X buttons.
      int button = (int)e.xbutton.button;
      if (button >= 4 && button <= 7) return false;
      *p = X11Pointer{e.type == ButtonPress ? X11Pointer::kPress : X11Pointer::kRelease,
                      button > 7 ? button - 4 : button,
                      (uint32_t)e.xbutton.window,
                      e.xbutton.x,
                      e.xbutton.y,
                      e.xbutton.x_root,
                      e.xbutton.y_root,
                      (uint32_t)e.xany.serial & 0xFFFFFF};
      return true;
    }
    case GenericEvent: {
      // Where the server speaks XInput 2, SDL takes the motion from it; the event's data is
      // there only while SDL hands it on.
      const XGenericEventCookie& c = e.xcookie;
      if (c.evtype != XI_Motion || !c.data || c.extension != InputOpcode(c.display)) return false;
      const auto* d = static_cast<const XIDeviceEvent*>(c.data);
      if (d->flags & XIPointerEmulated) return false;  // a touch, which SDL reports as such
      *p = X11Pointer{X11Pointer::kMove, 0, (uint32_t)d->event, (int)d->event_x, (int)d->event_y, (int)d->root_x,
                      (int)d->root_y, (uint32_t)c.serial & 0xFFFFFF};
      return true;
    }
    default: return false;
  }
}

bool X11WarpPointer(SDL_Window* window, int x, int y, uint32_t* serial) {
  Display* display = DisplayOf(window);
  if (!display) return false;
  *serial = (uint32_t)NextRequest(display) & 0xFFFFFF;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XFlush(display);
  return true;
}

uint32_t X11WindowId(SDL_Window* window) {
  ::Window own = 0;
  return DisplayOf(window, &own) ? (uint32_t)own : 0;
}

bool X11OfferNoMaximise(SDL_Window* window) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) return true;
  // The functions and buttons allowed are listed one by one: window managers differ in how they
  // read the "all but these" form.
  enum : long { kFunctions = 1, kDecorations = 2 };
  enum : long { kFuncMove = 4, kFuncMinimise = 8, kFuncClose = 32 };
  enum : long { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimise = 32 };
  const long wanted[5] = {kFunctions | kDecorations, kFuncMove | kFuncMinimise | kFuncClose,
                          kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimise, 0, 0};
  Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  // Written only when it differs: every write makes the window manager lay out the frame anew.
  std::vector<unsigned long> now = Items32(display, own, hints, hints, 5);
  if (now.size() == 5 && std::equal(wanted, wanted + 5, now.begin(), [](long a, unsigned long b) { return a == (long)b; }))
    return true;
  XChangeProperty(display, own, hints, hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(wanted), 5);
  XFlush(display);
  return true;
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

bool X11WatchDesktop(SDL_Window* window) {
  Display* display = DisplayOf(window);
  if (!display) return false;
  ::Window root = DefaultRootWindow(display);
  // SDL listens on the root window too: its events are kept.
  XWindowAttributes attributes;
  long mask = XGetWindowAttributes(display, root, &attributes) ? attributes.your_event_mask : 0;
  long wanted = mask | StructureNotifyMask | PropertyChangeMask;
  if (wanted != mask) XSelectInput(display, root, wanted);
  // A window manager that is killed changes nothing on the root window, and SDL keeps to itself
  // how our window went back to it: the window it names itself by goes with it.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  auto previous = XSetErrorHandler(IgnoreErrors);
  XSync(display, False);
  ::Window wm = NamedWindow(display, root, check);
  // (A window manager started anew may be given the ended one's id: it is asked again.)
  if (wm && NamedWindow(display, wm, check) == wm) {
    XSelectInput(display, wm, StructureNotifyMask);
    gManagerWindow = wm;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return true;
}

X11DesktopChange X11DesktopChangeOf(const SDL_SysWMmsg* message) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return X11DesktopChange::kNone;
  const XEvent& e = message->msg.x11.event;
  switch (e.type) {
    case ConfigureNotify:
      // RandR reconfigures the root window when the screen's size or its monitors change.
      return e.xconfigure.window == DefaultRootWindow(e.xconfigure.display) ? X11DesktopChange::kScreen
                                                                            : X11DesktopChange::kNone;
    case ReparentNotify:
      // Only our own windows tell of this (where SDL has not taken it off the queue): a window
      // manager framed one, or ended and left it.
      return X11DesktopChange::kWindowManager;
    case DestroyNotify:
      return gManagerWindow && e.xdestroywindow.window == gManagerWindow ? X11DesktopChange::kWindowManager
                                                                          : X11DesktopChange::kNone;
    case PropertyNotify: {
      if (e.xproperty.window != DefaultRootWindow(e.xproperty.display)) return X11DesktopChange::kNone;
      static Display* asked = nullptr;
      static Atom check = 0, clients = 0;
      if (asked != e.xproperty.display) {
        asked = e.xproperty.display;
        check = XInternAtom(asked, "_NET_SUPPORTING_WM_CHECK", False);
        clients = XInternAtom(asked, "_NET_CLIENT_LIST", False);
      }
      return e.xproperty.atom == check || e.xproperty.atom == clients ? X11DesktopChange::kWindowManager
                                                                      : X11DesktopChange::kNone;
    }
    default: return X11DesktopChange::kNone;
  }
}

bool X11ScreenSize(SDL_Window* window, int* width, int* height) {
  Display* display = DisplayOf(window);
  return display && DrawableSize(display, DefaultRootWindow(display), width, height);
}

bool X11Managed(SDL_Window* window) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  std::vector<unsigned long> clients = Items32(display, DefaultRootWindow(display),
                                              XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 4096);
  return std::find(clients.begin(), clients.end(), own) != clients.end();
}

// The X server's time now, as a zero-length change of a property of `own` tells it (CurrentTime
// when the event did not come back): the time of a request made on the person's behalf.
static Time ServerTime(Display* display, ::Window own) {
  Atom atom = XInternAtom(display, "_ORVELLA_TIME", False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, own, &attributes)) return CurrentTime;
  if (!(attributes.your_event_mask & PropertyChangeMask))
    XSelectInput(display, own, attributes.your_event_mask | PropertyChangeMask);
  XChangeProperty(display, own, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  // The event is on its way before the reply to the sync: it is there to take, never waited for.
  XSync(display, False);
  struct Wanted {
    ::Window window;
    Atom atom;
  } wanted{own, atom};
  auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* w = reinterpret_cast<const Wanted*>(arg);
    return e->type == PropertyNotify && e->xproperty.window == w->window && e->xproperty.atom == w->atom;
  };
  XEvent e;
  return XCheckIfEvent(display, &e, match, reinterpret_cast<XPointer>(&wanted)) ? e.xproperty.time : CurrentTime;
}

bool X11BringForward(SDL_Window* window) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  if (X11HasWindowManager(window)) {
    // Asked as a pager asks, with the time of the request: a window manager that keeps programs
    // from taking the focus for themselves does as the person asks.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = own;
    e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = (long)ServerTime(display, own);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
    return true;
  }
  // Nobody else raises a window or gives it the keyboard; a window that is not shown cannot have it.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, own, &attributes)) return true;
  XRaiseWindow(display, own);
  if (attributes.map_state == IsViewable) XSetInputFocus(display, own, RevertToParent, CurrentTime);
  XFlush(display);
  return true;
}

bool X11DropFullScreenState(SDL_Window* window) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  std::vector<unsigned long> kept = Items32(display, own, state, XA_ATOM, 64);
  auto gone = std::remove(kept.begin(), kept.end(), fullScreen);
  if (gone == kept.end()) return true;
  kept.erase(gone, kept.end());
  if (kept.empty())
    XDeleteProperty(display, own, state);
  else
    XChangeProperty(display, own, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), (int)kept.size());
  XFlush(display);
  return true;
}
#else
bool X11HasWindowManager(SDL_Window*) { return false; }
bool X11BareDisplay(SDL_Window*) { return false; }
bool X11PointerPosition(SDL_Window*, int*, int*) { return false; }
bool X11WindowOrigin(SDL_Window*, int*, int*) { return false; }
bool X11WindowSize(SDL_Window*, int*, int*) { return false; }
bool X11FrameOffset(SDL_Window*, int*, int*) { return false; }
bool X11ConfinePointer(SDL_Window*, const SDL_Rect*) { return false; }
bool X11OfferNoMaximise(SDL_Window*) { return false; }
bool X11Monitors(SDL_Window*, std::vector<X11Monitor>*) { return false; }
bool X11PointerEventOf(const SDL_SysWMmsg*, X11Pointer*) { return false; }
uint32_t X11WindowId(SDL_Window*) { return 0; }
bool X11WarpPointer(SDL_Window*, int, int, uint32_t*) { return false; }
bool X11WatchDesktop(SDL_Window*) { return false; }
X11DesktopChange X11DesktopChangeOf(const SDL_SysWMmsg*) { return X11DesktopChange::kNone; }
bool X11ScreenSize(SDL_Window*, int*, int*) { return false; }
bool X11Managed(SDL_Window*) { return false; }
bool X11DropFullScreenState(SDL_Window*) { return false; }
bool X11BringForward(SDL_Window*) { return false; }
#endif

}  // namespace win32
