// What becomes of the X connection under SDL. SDL sets an X error handler when its video starts
// that hands every error on to Xlib's own, which prints it and ends the process: a window
// destroyed from outside ends the program at its next request on it, without a word to it. And
// a lost connection ends the process in Xlib itself. Our handlers take their place: an error
// that names a watched window (BadWindow, BadDrawable) says X destroyed it, as does its
// DestroyNotify, or its unmap when that DestroyNotify follows it (so that the program lets go of
// the window before SDL acts on the unmap); other errors are said on standard error and the
// program goes on, but for the one SDL's requests on a destroyed window lead to; a lost
// connection is noted and Xlib's exit is declined (libX11 1.7 and later let the exit handler
// return), after which Xlib answers every call on that display with nothing at once. Over the
// same connection the program asks a message box of its own to close, as a window manager would.
// In a message box's process (ours from its fork on, whether or not the program had a window) an
// error about the box's own window, or a lost connection, ends the process, said in a line: the
// window is gone, and SDL's box would wait for it for ever, or Xlib would print its dump and run
// the program's exit handlers in the copy.
#include "platform/win32/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace win32 {

namespace {

struct Watch {
  std::mutex mutex;                   // guards the three sets below
  std::set<unsigned long> watched;    // our X windows that X has not destroyed
  std::set<unsigned long> gone;       // destroyed, by X or by SDL: errors about them are no news
  std::vector<uint32_t> destroyed;    // destroyed by X, not yet taken: SDL may still act on them
  std::atomic<bool> lost{false};
  std::atomic<void*> display{nullptr};  // SDL's, once a window is watched; used on the SDL thread
  char lostName[128] = "";  // written once before `lost` is set
  std::atomic<int> otherErrors{0};
};

Watch& W() {
  static Watch watch;
  return watch;
}

// Set in a box's process only, right after the fork.
volatile sig_atomic_t gBoxProcess = 0;

// X destroyed watched window `id` (true when it was watched).
bool NoteDestroyed(unsigned long id) {
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (!w.watched.erase(id)) return false;
  w.gone.insert(id);
  w.destroyed.push_back((uint32_t)id);
  return true;
}

#if defined(SDL_VIDEO_DRIVER_X11)

// Errors that are no one's fault but a bug: said, a few of them, and the program goes on.
constexpr int kOtherErrorsSaid = 20;

// Whether `id` is of the resources the connection made itself: its client's bits are the
// connection's resource base (Xlib keeps base and mask in the display's record, private3 and
// private4 of the public layout, resource_base and resource_mask in Xlibint.h's).
bool MadeBy(Display* display, XID id) {
  auto* record = reinterpret_cast<_XPrivDisplay>(display);
  XID base = record->private3, mask = record->private4;
  return mask != 0 && id != 0 && (id & ~mask) == base;
}

// The box's process ends as a box closed unanswered. No locks and no memory: the fork may have
// left another thread's taken; and no exit handlers, which are the program's.
[[noreturn]] void EndBoxUnanswered() {
  static const char kSaid[] = "The message box's window was destroyed: the box ends unanswered\n";
  ssize_t written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  (void)written;
  _exit(1);
}

// In a box's process, the box's window (or its back buffer) is gone. An error about a window its
// connection did not make (the program's, which the box names as its owner) is not the box's.
void EndBoxIfItsWindowIsGone(Display* display, XErrorEvent* e) {
  if (gBoxProcess && (e->error_code == BadWindow || e->error_code == BadDrawable) && MadeBy(display, e->resourceid))
    EndBoxUnanswered();
}

int OnXError(Display* display, XErrorEvent* e) {
  EndBoxIfItsWindowIsGone(display, e);
  // The watched windows are the program's, on another connection (and their lock may be one a
  // thread the fork left behind had taken): not the box's.
  if (!gBoxProcess) {
    bool aboutWindow = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (aboutWindow && NoteDestroyed(e->resourceid)) return 0;
    auto& w = W();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.gone.count(e->resourceid)) return 0;  // SDL still speaks to it until it is told
    // SDL acting on a window X destroyed (leaving its full screen as the window is unmapped) asks
    // X for the window's parent and, without an answer, where its own unset id for it lies.
    if (!w.destroyed.empty() && e->error_code == BadWindow && e->request_code == X_TranslateCoords) return 0;
  }
  int n = ++W().otherErrors;
  if (n > kOtherErrorsSaid) return 0;
  char text[160] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);  // local: no request
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx); the program goes on%s\n", text,
               (int)e->request_code, (int)e->minor_code, e->resourceid,
               n == kOtherErrorsSaid ? " (further X errors not shown)" : "");
  return 0;
}

int OnIoError(Display* display) {
  if (gBoxProcess) EndBoxUnanswered();  // killed by its window (xdotool windowkill), or X ended
  auto& w = W();
  if (!w.lost.load()) {
    const char* name = DisplayString(display);  // the record's own field: no request
    std::snprintf(w.lostName, sizeof w.lostName, "%s", name ? name : "");
    w.lost = true;
  }
  std::fprintf(stderr, "X connection to %s lost: the program ends\n", w.lostName);
  return 0;
}

// Returning lets the program go on to its own end instead of Xlib's exit.
void OnIoExit(Display*, void*) {}

// The window's WM_NAME is `title` (SDL writes it in UTF-8, of the type that says so).
bool Named(Display* display, ::Window window, const char* title) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &value) != Success)
    return false;
  bool named = value && format == 8 && (!title || (std::strlen(title) == count && std::memcmp(value, title, count) == 0));
  if (value) XFree(value);
  return named;
}

Display* DisplayOf(SDL_Window* window, ::Window* own) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  *own = info.info.x11.window;
  return info.info.x11.display;
}

bool Watched(::Window window) {
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.watched.count(window) > 0;
}

// Whether `window`'s DestroyNotify is on its way: X sends it together with the unmap the
// window's destruction makes, so once X has answered a request made now it is in the queue if it
// was sent. The queue is left as it is.
bool DestroyNotifyFollows(Display* display, ::Window window) {
  struct Look {
    ::Window window;
    bool found;
  } look{window, false};
  auto destroyNotifyOf = [](Display*, XEvent* queued, XPointer arg) -> Bool {
    auto* l = reinterpret_cast<Look*>(arg);
    if (queued->type == DestroyNotify && queued->xdestroywindow.window == l->window) l->found = true;
    return False;
  };
  XSync(display, False);
  XEvent unused;
  XCheckIfEvent(display, &unused, destroyNotifyOf, reinterpret_cast<XPointer>(&look));
  return look.found;
}

#endif

}  // namespace

bool X11WatchWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  static Display* handled = nullptr;  // SDL thread
  if (display != handled) {
    handled = display;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(display, OnIoExit, nullptr);
    W().display = display;
  }
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.watched.insert(own);
  return true;
#else
  (void)window;
  return false;
#endif
}

void X11UnwatchWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (X11ConnectionLost()) return;
  ::Window own = 0;
  if (!DisplayOf(window, &own)) return;
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.watched.erase(own);
  w.gone.insert(own);
#else
  (void)window;
#endif
}

uint32_t X11NoteWindowEnd(const SDL_SysWMmsg* message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!message || message->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& e = message->msg.x11.event;
  ::Window window = 0;
  if (e.type == DestroyNotify) {
    window = e.xdestroywindow.window;
    NoteDestroyed(window);
  } else if (e.type == UnmapNotify && e.xunmap.event == e.xunmap.window && !X11ConnectionLost()) {
    window = e.xunmap.window;
    if (Watched(window) && DestroyNotifyFollows(e.xunmap.display, window)) NoteDestroyed(window);
  }
  // Also one an error told of first: a request of the program's own failed before this event
  // was read (a present of a busy turn, made after X destroyed the window).
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  bool untaken = window && std::find(w.destroyed.begin(), w.destroyed.end(), (uint32_t)window) != w.destroyed.end();
  return untaken ? (uint32_t)window : 0;
#else
  (void)message;
  return 0;
#endif
}

std::vector<uint32_t> X11TakeDestroyedWindows() {
  auto& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  std::vector<uint32_t> taken;
  taken.swap(w.destroyed);
  return taken;
}

std::vector<uint32_t> X11NamedWindows() {
  std::vector<uint32_t> named;
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(W().display.load());
  if (!display || X11ConnectionLost()) return named;
  auto children = [&](::Window of, std::vector<::Window>& out) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, of, &root, &parent, &list, &count)) return;
    try {
      out.assign(list, list + count);
    } catch (...) {
      XFree(list);
      throw;
    }
    if (list) XFree(list);
  };
  std::vector<::Window> tops, framed;
  children(DefaultRootWindow(display), tops);
  for (::Window top : tops) {
    if (Named(display, top, nullptr)) {
      named.push_back((uint32_t)top);
      continue;
    }
    children(top, framed);
    for (::Window inner : framed)
      if (Named(display, inner, nullptr)) named.push_back((uint32_t)inner);
  }
#endif
  return named;
}

bool X11AskToClose(const char* title, const std::vector<uint32_t>& before) {
  bool asked = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(W().display.load());
  if (!display || X11ConnectionLost()) return false;
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  for (uint32_t id : X11NamedWindows()) {
    if (std::find(before.begin(), before.end(), id) != before.end() || !Named(display, id, title)) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)close;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, id, False, NoEventMask, &event);
    asked = true;
  }
  XFlush(display);
#else
  (void)title;
  (void)before;
#endif
  return asked;
}

void X11MarkBoxProcess() {
  gBoxProcess = 1;
#if defined(SDL_VIDEO_DRIVER_X11)
  // Also where the program had no window yet (a second start's box): Xlib's own would end the box
  // with its dump. Xlib's global lock they take is one the box's own connection takes as it opens.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
#endif
}

bool X11ConnectionLost() { return W().lost.load(); }

const char* X11LostDisplayName() { return X11ConnectionLost() ? W().lostName : ""; }

}  // namespace win32
