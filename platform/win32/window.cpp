// Window classes and windows: creation, destruction, longs, geometry, z-order, visibility,
// activation, focus, capture, cursor, painting, the system menu and system metrics.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/x11_connection.h"

namespace win32 {

// The window under the mouse, or null; DestroyWindow clears it when that window goes, so it never
// outlives its window.
HWND gMouseWindow = nullptr;
// The cursor position in screen coordinates; GetCursorPos returns it and SetCursorPos overwrites
// it, both under the kernel lock.
POINT gCursor{0, 0};
// Key states indexed by virtual key: bit 0x80 means down and bit 0 is the toggle, as GetKeyState
// and GetAsyncKeyState read them.
BYTE gKeys[256];

namespace {

// All window, class and menu state of the process, reached through T() and read or changed only
// while KernelLock is held.
struct WindowTable {
  // Keyed by handle value; a window stays here until DestroyWindow erases it, and its shared_ptr
  // keeps it alive for whoever still holds one.
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  // Children are not listed here but in their parent's children vector.
  std::vector<HWND> topLevel;  // z-order, top first
  // Keys are lower-cased by Lower, so class names match without regard to case and a second
  // registration differing only in case is refused.
  std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  // Handles step by 2 from here, so each is even and its low bit is free: MenuHandle and GetDC set
  // it to derive a menu or DC from a window (0x10010 gives 0x10011).
  uintptr_t nextWindow = 0x10010;
  // Atoms count up from here; ATOM is 16 bits, so an atom passed as a class name satisfies
  // IS_INTRESOURCE and is looked up by number.
  ATOM nextAtom = 0xC000;
  HWND foreground = nullptr, focus = nullptr, capture = nullptr;
  bool appActive = false;
  HCURSOR cursor = nullptr;
  std::shared_ptr<Window> desktop;
  struct Menu {
    // Each item is a command id and its MF_ state bits; a {0, 0} pair stands for a separator.
    std::vector<std::pair<UINT, UINT>> items;  // command, state
  };
  // Keyed by the HMENU value from MenuHandle, so each window has at most one menu here, dropped
  // when the window is destroyed.
  std::map<uintptr_t, Menu> menus;  // by HMENU
};
// Allocated once and never deleted, so the table remains usable while other static objects are
// destroyed at exit.
WindowTable& T() {
  static auto* t = new WindowTable;
  return *t;
}

// Lower-cases byte by byte; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// Only records the error; every caller returns its own failure value after it.
void Fail(DWORD error) { SetLastError(error); }

// Callers must hold KernelLock. A null name finds nothing; an atom value is matched by a linear
// scan of the classes, a string by its lower-cased name.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    for (auto& [key, c] : T().classes)
      if (c->atom == (ATOM)(uintptr_t)name) return c;
    return nullptr;
  }
  auto it = T().classes.find(Lower(name));
  return it == T().classes.end() ? nullptr : it->second;
}

// A class needs a name and a window procedure. The stored copy gets the next atom, and that atom
// is the result; 0 means failure with the error set.
ATOM Register(const WindowClass& wc) {
  if (wc.name.empty() || !wc.proc) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(KernelLock());
  std::string key = Lower(wc.name);
  if (T().classes.count(key)) {
    lock.unlock();
    Fail(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>(wc);
  c->atom = T().nextAtom++;
  T().classes[key] = c;
  return c->atom;
}

// A child lives in its parent's children list; a top-level window, or a child whose parent is no
// longer found, in the top-level list.
std::vector<HWND>& SiblingsLocked(const Window& w) {
  if (w.parent) {
    if (auto p = FindWindowLocked(w.parent)) return p->children;
  }
  return T().topLevel;
}

// Removes every occurrence of the handle, so placing a window again never leaves a duplicate
// behind.
void Unlink(std::vector<HWND>& list, HWND h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

// Places a window in its sibling list: topmost windows stay above the others.
void PlaceLocked(Window& w, HWND after) {
  // The window is taken out first, so positions counted below are among its siblings only.
  auto& list = SiblingsLocked(w);
  Unlink(list, w.handle);
  auto isTopmost = [](HWND h) {
    auto x = FindWindowLocked(h);
    return x && (x->exStyle & WS_EX_TOPMOST);
  };
  size_t pos;
  // HWND_BOTTOM appends, even beneath topmost siblings.
  if (after == HWND_BOTTOM) {
    pos = list.size();
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    pos = 0;
    if (!(w.exStyle & WS_EX_TOPMOST))
      while (pos < list.size() && isTopmost(list[pos])) pos++;
  } else {
    // An insert-after handle not among the siblings puts the window at the top; a found one puts
    // it just below that sibling.
    auto it = std::find(list.begin(), list.end(), after);
    pos = it == list.end() ? 0 : (size_t)(it - list.begin()) + 1;
  }
  list.insert(list.begin() + (long)pos, w.handle);
}

// The frame, caption and button sizes used by the hit-test, the frame insets and GetSystemMetrics;
// x and y share one value, and an index not listed yields 0.
int Metric(int index) {
  switch (index) {
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    default: return 0;
  }
}

// Moves and sizes a window as SetWindowPos does: WM_WINDOWPOSCHANGING may change the request,
// WM_WINDOWPOSCHANGED reports the result (and DefWindowProc turns it into WM_MOVE/WM_SIZE).
void ApplyPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromSystem) {
  // The request travels in a WINDOWPOS so a WM_WINDOWPOSCHANGING handler can rewrite it before it
  // is applied; everything below reads wp, not the arguments.
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // Sent before the lock is taken, since the window procedure may call back into functions here
  // that take it.
  if (!(flags & SWP_NOSENDCHANGING)) Send(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  bool resync = false;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLocked(h);
    // The handler may have destroyed the window; then nothing is applied and no
    // WM_WINDOWPOSCHANGED follows.
    if (!w) return;
    RECT old = w->rect;
    // A move keeps the current width and height, so it must run before the size step, which keeps
    // the new left and top: moving to (10, 20) then sizing to 100x50 gives {10, 20, 110, 70}.
    if (!(wp.flags & SWP_NOMOVE)) {
      w->rect.right = wp.x + (w->rect.right - w->rect.left);
      w->rect.bottom = wp.y + (w->rect.bottom - w->rect.top);
      w->rect.left = wp.x;
      w->rect.top = wp.y;
    }
    // Negative sizes are clamped to zero, so right never falls below left.
    if (!(wp.flags & SWP_NOSIZE)) {
      w->rect.right = w->rect.left + std::max(0, wp.cx);
      w->rect.bottom = w->rect.top + std::max(0, wp.cy);
    }
    if (!(wp.flags & SWP_NOZORDER)) {
      // The topmost flag changes before placement, because PlaceLocked reads it to decide where in
      // the topmost group the window goes.
      if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
      PlaceLocked(*w, wp.hwndInsertAfter);
    }
    if (wp.flags & SWP_SHOWWINDOW) w->visible = true;
    if (wp.flags & SWP_HIDEWINDOW) w->visible = false;
    // A repaint is owed when the window is shown without SWP_NOREDRAW or when its rectangle
    // changed, and only if it is then visible.
    if ((wp.flags & (SWP_SHOWWINDOW | SWP_NOREDRAW)) == SWP_SHOWWINDOW ||
        memcmp(&old, &w->rect, sizeof old) != 0)
      w->invalid = w->visible;
    // When the system reported a size that the window procedure changed, it gets ours back.
    resync = w->sdl && (!fromSystem || wp.cx != cx || wp.cy != cy);
    // wp now carries the applied rectangle, so WM_WINDOWPOSCHANGED reports where the window ended
    // up, not what was asked.
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    if (resync) {
      // SyncSdlWindow works from a snapshot taken under the lock, so it runs with the lock
      // released.
      Window copy = *w;
      lock.unlock();
      SyncSdlWindow(copy);
    }
  }
  // DefWindowProc turns this into WM_MOVE and WM_SIZE as the flags require.
  Send(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
}

HWND CreateWindowImpl(DWORD exStyle, std::shared_ptr<WindowClass> cls, const std::string& title, LPCSTR titleArg,
                      DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, LPVOID param) {
  // A window takes its procedure and character set from its class; both can later diverge through
  // SetWindowLongPtr without touching the class.
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  w->style = style;
  w->exStyle = exStyle;
  w->title = title;
  w->thread = ThreadId();
  w->instance = instance;
  w->hoverTime = 400;
  // A message-only window has no parent, is never a child or visible, never enters a z-order list
  // and gets no SDL window.
  if (parent == HWND_MESSAGE) {
    w->messageOnly = true;
    w->style &= ~(DWORD)(WS_CHILD | WS_VISIBLE);
    parent = nullptr;
  }
  {
    Lock lock(KernelLock());
    // A parent handle that is not a live window fails the creation before any state is touched.
    if (parent && !FindWindowLocked(parent)) {
      lock.unlock();
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && !parent && !w->messageOnly) {
      lock.unlock();
      Fail(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    // For a child the menu argument is its id; for any other window the parent argument names its
    // owner.
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = (LONG_PTR)menu;
    } else {
      w->owner = parent;
    }
    // CW_USEDEFAULT in x places the window at (0, 0) whatever y says; in width it gives 640x480
    // whatever height says.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // The handle is issued and the window entered in the table before any message is sent, so
    // handlers receiving the creation messages can look it up.
    w->handle = (HWND)T().nextWindow;
    T().nextWindow += 2;
    T().windows[(uintptr_t)w->handle] = w;
    if (!w->messageOnly) PlaceLocked(*w, HWND_TOP);
  }
  // Only top-level windows get an SDL window, and only one that got it is published on the
  // per-user channel under its class name.
  if (!w->parent && !w->messageOnly && CreateSdlWindow(*w)) ChannelPublish(w->handle, cls->name);
  HWND h = w->handle;
  // The title pointer is the caller's, as the creation handlers expect; the stored title is the
  // converted copy.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, (LONG)style, titleArg,
                   cls->name.c_str(), exStyle};
  // A window procedure refuses creation by returning 0 from WM_NCCREATE or -1 from WM_CREATE; the
  // half-made window is then destroyed and null returned.
  if (!Send(h, WM_NCCREATE, 0, (LPARAM)&cs) || Send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A creation handler may have destroyed the window itself; then the caller gets null.
  if (!IsWindow(h)) return nullptr;
  RECT client;
  GetClientRect(h, &client);
  // The first WM_SIZE and WM_MOVE report the client area and its origin in screen coordinates, as
  // a procedure sees them before any positioning.
  Send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  Send(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (style & WS_VISIBLE) {
    {
      Lock lock(KernelLock());
      // Marking the window hidden first makes ShowWindow take its not-yet-visible branch, so
      // WM_SHOWWINDOW is sent and a top-level window is activated.
      if (auto x = FindWindowLocked(h)) x->visible = false;
    }
    ShowWindow(h, SW_SHOW);
  }
  return h;
}

// The hit-test of DefWindowProc, on screen coordinates.
LRESULT HitTest(HWND h, POINT p) {
  // Returns an HT code for a point in screen coordinates: outside the window, client area,
  // resizing edges or corners, caption buttons, caption, else border.
  auto w = FindWin(h);
  if (!w) return HTNOWHERE;
  RECT win;
  GetWindowRect(h, &win);
  if (p.x < win.left || p.x >= win.right || p.y < win.top || p.y >= win.bottom) return HTNOWHERE;
  RECT client;
  {
    Lock lock(KernelLock());
    client = ClientRectOnScreenLocked(*w);
  }
  // The client area is tested before the frame, so a point in the client is never taken for an
  // edge.
  if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) return HTCLIENT;
  if (w->style & WS_THICKFRAME) {
    // Corners reach along an edge for the width of a caption button: with a frame of 4 and buttons
    // of 18, a point 2 pixels in from the left and 10 down is HTTOPLEFT.
    int f = Metric(SM_CXFRAME), corner = Metric(SM_CXSIZE);
    bool left = p.x < win.left + f, right = p.x >= win.right - f;
    bool top = p.y < win.top + f, bottom = p.y >= win.bottom - f;
    bool nearLeft = p.x < win.left + corner, nearRight = p.x >= win.right - corner;
    bool nearTop = p.y < win.top + corner, nearBottom = p.y >= win.bottom - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  // Every bit of WS_CAPTION must be set for the caption to count, and only points above the client
  // area fall in it.
  if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top) {
    // Buttons are laid from the client's right edge leftward: with client.right 500, close covers
    // 482..499, a 2-pixel gap follows, maximize 462..479 and minimize 444..461.
    int button = Metric(SM_CXSIZE), edge = client.right;
    if (w->style & WS_SYSMENU) {
      if (p.x >= edge - button) return HTCLOSE;
      edge -= button + 2;
      if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        if (p.x >= edge - button) return HTMAXBUTTON;
        edge -= button;
        if (p.x >= edge - button) return HTMINBUTTON;
      }
      // The system menu box is one button wide at the client's left edge.
      if (p.x < client.left + button) return HTSYSMENU;
    }
    return HTCAPTION;
  }
  return HTBORDER;
}

// The system menu handle is the window handle with its low bit set, so it cannot be mistaken for a
// window and is found again from the window.
HMENU MenuHandle(HWND h) { return (HMENU)((uintptr_t)h | 1); }

// The returned pointer stays valid while the entry remains in the map, since std::map does not
// move its elements.
WindowTable::Menu* FindMenuLocked(HMENU menu) {
  auto it = T().menus.find((uintptr_t)menu);
  return it == T().menus.end() ? nullptr : &it->second;
}

// Finds an item by position when byPosition is set, otherwise by command id (the first item with
// that id); the pointer is into the menu's vector and goes stale once an item is erased.
std::pair<UINT, UINT>* MenuItemLocked(HMENU menu, UINT item, bool byPosition) {
  auto* m = FindMenuLocked(menu);
  if (!m) return nullptr;
  if (byPosition) return item < m->items.size() ? &m->items[item] : nullptr;
  for (auto& i : m->items)
    if (i.first == item) return &i;
  return nullptr;
}

}  // namespace

// Callers must hold KernelLock. A window marked destroyed is treated as absent, as is the null
// handle.
std::shared_ptr<Window> FindWindowLocked(HWND window) {
  auto it = T().windows.find((uintptr_t)window);
  if (it == T().windows.end() || it->second->destroyed) return nullptr;
  return it->second;
}

// As FindWindowLocked, but sets ERROR_INVALID_WINDOW_HANDLE when the window is absent.
std::shared_ptr<Window> FindWindowLockedOrFail(HWND window) {
  auto w = FindWindowLocked(window);
  if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Takes the lock itself; the returned shared_ptr keeps the Window readable after the lock is
// released, though its fields may change meanwhile.
std::shared_ptr<Window> FindWin(HWND window) {
  Lock lock(KernelLock());
  return FindWindowLocked(window);
}

// In z-order, top first, skipping handles whose windows are gone.
std::vector<std::shared_ptr<Window>> TopLevelWindowsLocked() {
  std::vector<std::shared_ptr<Window>> out;
  for (HWND h : T().topLevel)
    if (auto w = FindWindowLocked(h)) out.push_back(w);
  return out;
}

// Follows parent links, not owners, to the top-level window; a broken link stops the walk at the
// last window found.
HWND RootOf(HWND window) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(window);
  while (w && w->parent) {
    auto p = FindWindowLocked(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// Returns how far the window rectangle reaches outside the client rectangle, as negative left/top
// and positive right/bottom. WS_OVERLAPPEDWINDOW-like styles (thick frame and full caption) give
// {-4, -23, 4, 4}; a client edge adds 2 on every side.
RECT FrameInsets(DWORD style, DWORD exStyle) {
  int f = 0;
  // Only the first matching frame counts: a thick frame wins over a dialog frame, which wins over
  // a plain border.
  if (style & WS_THICKFRAME)
    f = Metric(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    f = Metric(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    f = Metric(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) f += Metric(SM_CXEDGE);
  RECT r{-f, -f, f, f};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top -= Metric(SM_CYCAPTION);
  return r;
}

// Where no window manager runs on X, no frame is drawn around a top-level window: the frame it
// counts lies evenly around its client area (the same size), so that a window placed by its
// rectangle shows where the rectangle puts it (centred stays centred).
std::atomic<bool> gBareDisplay{false};

// The same total frame, split evenly around the client when the display is bare; the odd pixel
// goes to the top or left. {-4, -23, 4, 4} becomes {-4, -14, 4, 13}. Child windows always keep the
// ordinary insets.
RECT WindowInsets(const Window& w) {
  RECT r = FrameInsets(w.style, w.exStyle);
  if (w.parent || !gBareDisplay.load()) return r;
  LONG width = r.right - r.left, height = r.bottom - r.top;
  r.left = -((width + 1) / 2);
  r.top = -((height + 1) / 2);
  r.right = r.left + width;
  r.bottom = r.top + height;
  return r;
}

// Switching changes every top-level window's insets, so each is adjusted; nothing happens when the
// mode does not change.
void SetBareDisplay(bool bare) {
  std::vector<Window> moved;
  {
    Lock lock(KernelLock());
    if (gBareDisplay.load() == bare) return;
    std::vector<std::pair<std::shared_ptr<Window>, RECT>> before;
    // The old insets are gathered before the flag flips, since WindowInsets reads it.
    for (auto& w : TopLevelWindowsLocked()) before.emplace_back(w, WindowInsets(*w));
    gBareDisplay = bare;
    for (auto& [w, old] : before) {
      RECT now = WindowInsets(*w);
      if (w->visible && !w->minimized) {
        // What shows stays where it is: the rectangle moves around it.
        OffsetRect(&w->rect, now.left - old.left, now.top - old.top);
      } else if (w->sdl) {
        // Nothing shows yet: the rectangle stays where it was put, the client area moves in it.
        moved.push_back(*w);
      }
    }
  }
  // The SDL windows are resynchronised after the lock is released, from copies taken under it.
  for (const Window& w : moved) SyncSdlWindow(w);
}

// The client area in screen coordinates.
RECT ClientRectOnScreenLocked(const Window& w) {
  // Subtracts the insets from the window rectangle, clamping a frame larger than the window to an
  // empty client rather than a negative one.
  RECT ins = WindowInsets(w);
  RECT r{w.rect.left - ins.left, w.rect.top - ins.top, w.rect.right - ins.right, w.rect.bottom - ins.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  // A child's rectangle is relative to its parent's client area, so the parent's client origin on
  // screen is added, recursing up the parent chain.
  if (w.parent) {
    if (auto p = FindWindowLocked(w.parent)) {
      RECT pc = ClientRectOnScreenLocked(*p);
      r.left += pc.left, r.right += pc.left, r.top += pc.top, r.bottom += pc.top;
    }
  }
  return r;
}

// The table is ordered by handle value, and handles only grow, so this is the earliest-created
// live window that has an SDL window.
HWND FirstSdlWindow() {
  Lock lock(KernelLock());
  for (auto& [h, w] : T().windows)
    if (!w->destroyed && w->sdl) return w->handle;
  return nullptr;
}

// Only top-level windows carry SDL windows, so only they are searched.
HWND WindowFromSdlId(uint32_t id) {
  Lock lock(KernelLock());
  for (auto& w : TopLevelWindowsLocked())
    if (w->sdl && w->sdlId == id) return w->handle;
  return nullptr;
}

// Descends from a top-level window to the deepest visible child under the point, rewriting the
// point into that child's client coordinates at each step. Children are tried in list order and
// the first hit wins; the result is the window whose client area holds the point.
HWND ChildAtClientPoint(HWND top, POINT* p) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(top);
  while (w) {
    std::shared_ptr<Window> hit;
    for (HWND c : w->children) {
      auto cw = FindWindowLocked(c);
      if (cw && cw->visible && p->x >= cw->rect.left && p->x < cw->rect.right && p->y >= cw->rect.top &&
          p->y < cw->rect.bottom) {
        hit = cw;
        break;
      }
    }
    if (!hit) return w->handle;
    RECT ins = WindowInsets(*hit);
    // The child's rectangle is in its parent's client coordinates, so subtracting its client
    // origin (rect minus insets) makes the point relative to the child's client area.
    p->x -= hit->rect.left - ins.left;
    p->y -= hit->rect.top - ins.top;
    w = hit;
  }
  return nullptr;
}

void ActivateWindow(HWND h) {
  // Activation always applies to the top-level window, even when a child is named.
  h = RootOf(h);
  HWND old;
  bool wasActive;
  std::vector<HWND> tops;
  {
    Lock lock(KernelLock());
    // Already the foreground window of an active application: nothing to send.
    if (!h || (T().foreground == h && T().appActive)) return;
    old = T().foreground;
    wasActive = T().appActive;
    T().appActive = true;
    T().foreground = h;
    // The top-level list is copied under the lock so the messages below are sent with it released.
    for (auto& w : TopLevelWindowsLocked()) tops.push_back(w->handle);
  }
  // The old foreground window is told first, then, if the application was inactive, every
  // top-level window gets WM_ACTIVATEAPP, and last the new window.
  if (old && old != h) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)h);
  }
  if (!wasActive)
    for (HWND t : tops) Send(t, WM_ACTIVATEAPP, TRUE, 0);
  Send(h, WM_NCACTIVATE, TRUE, 0);
  Send(h, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
  auto focus = GetFocus();
  // Focus moves to the root only when it is not already within that window tree, so a focused
  // child keeps focus on reactivation.
  if (!focus || RootOf(focus) != h) SetFocus(h);
}

// Clears the foreground and focus; WM_ACTIVATEAPP FALSE goes to every top-level window, after the
// old foreground window is deactivated.
void DeactivateApp() {
  HWND old;
  std::vector<HWND> tops;
  {
    Lock lock(KernelLock());
    if (!T().appActive) return;
    old = T().foreground;
    T().appActive = false;
    T().foreground = nullptr;
    for (auto& w : TopLevelWindowsLocked()) tops.push_back(w->handle);
  }
  if (old) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  for (HWND t : tops) Send(t, WM_ACTIVATEAPP, FALSE, 0);
  SetFocus(nullptr);
}

// fromSystem tells whether the system already minimised the SDL window; only a request from the
// application minimises it through SDL.
void SystemMinimize(HWND h, bool fromSystem) {
  SDL_Window* sdl = nullptr;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLocked(h);
    if (!w || w->minimized) return;
    // The rectangle is saved before the window is parked, so SystemRestore can bring it back.
    w->restoreRect = w->rect;
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    sdl = w->sdl;
  }
  if (!fromSystem && sdl) SdlMinimize(sdl, true);
  // The original parks a minimised window at (-32000, -32000) with a small caption-only size.
  ApplyPos(h, nullptr, -32000, -32000, 160, 31, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS, true);
  // The application deactivates when the minimised window had the foreground or nothing has it.
  HWND fg = GetForegroundWindow();
  if (!fg || fg == h) DeactivateApp();
}

// clientAt, when given, is where the system shows the client area on restore; the saved rectangle
// is moved so its client lands there.
void SystemRestore(HWND h, bool fromSystem, const POINT* clientAt) {
  RECT r;
  SDL_Window* sdl = nullptr;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLocked(h);
    if (!w || !w->minimized) return;
    w->minimized = false;
    w->style &= ~(DWORD)WS_MINIMIZE;
    r = w->restoreRect;
    if (clientAt) {
      // Shifting so that left equals clientAt.x + ins.left puts the client origin at clientAt:
      // with ins.left -4 and clientAt.x 100, the window left becomes 96.
      RECT ins = WindowInsets(*w);
      OffsetRect(&r, clientAt->x + ins.left - r.left, clientAt->y + ins.top - r.top);
    }
    sdl = w->sdl;
  }
  if (!fromSystem && sdl) SdlMinimize(sdl, false);
  // Restored by the system, the window is where the system has it.
  ApplyPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE,
           fromSystem && clientAt);
  ActivateWindow(h);
}

// The system reports the client origin; the insets turn it into the window's top-left, so a client
// at (100, 100) with insets {-4, -23, ...} puts the window at (96, 77).
void SystemMoveClient(HWND h, int x, int y) {
  auto w = FindWin(h);
  if (!w || w->minimized) return;
  RECT ins = WindowInsets(*w);
  ApplyPos(h, nullptr, x + ins.left, y + ins.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, true);
}

// The system reports client size; the window size adds the insets on both sides, so 640x480 with
// insets {-4, -23, 4, 4} gives a 648x507 window.
void SystemResizeClient(HWND h, int width, int height) {
  auto w = FindWin(h);
  if (!w || w->minimized) return;
  RECT ins = WindowInsets(*w);
  int cx = width - ins.left + ins.right, cy = height - ins.top + ins.bottom;
  ApplyPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, true);
}

}  // namespace win32

using namespace win32;

SDL_Window* Win32GetSdlWindow(HWND window) {
  auto w = FindWin(window);
  return w && !X11ConnectionLost() ? w->sdl : nullptr;  // past a lost display, SDL is not to be called
}

// Only a DC made by GetDC from a window has its low bit set; the screen's DC and stale handles
// yield null.
HWND Win32WindowFromDC(HDC dc) {
  uintptr_t v = (uintptr_t)dc;
  if (!(v & 1)) return nullptr;
  HWND h = (HWND)(v & ~(uintptr_t)1);
  return IsWindow(h) ? h : nullptr;
}

// The menu name is not kept; a null class name fails here before Register checks the rest.
ATOM RegisterClassA(const WNDCLASSA* c) {
  if (!c || !c->lpszClassName) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowClass wc;
  wc.name = c->lpszClassName;
  wc.style = c->style;
  wc.proc = c->lpfnWndProc;
  wc.clsExtra = c->cbClsExtra;
  wc.wndExtra = c->cbWndExtra;
  wc.instance = c->hInstance;
  wc.icon = c->hIcon;
  wc.cursor = c->hCursor;
  wc.background = c->hbrBackground;
  return Register(wc);
}

// The name is stored as UTF-8 so ANSI and wide lookups share one table; the class is marked
// Unicode so its windows report IsWindowUnicode.
ATOM RegisterClassW(const WNDCLASSW* c) {
  if (!c || !c->lpszClassName) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowClass wc;
  wc.name = Utf16ToUtf8(c->lpszClassName);
  wc.style = c->style;
  wc.proc = c->lpfnWndProc;
  wc.clsExtra = c->cbClsExtra;
  wc.wndExtra = c->cbWndExtra;
  wc.instance = c->hInstance;
  wc.icon = c->hIcon;
  wc.cursor = c->hCursor;
  wc.background = c->hbrBackground;
  wc.unicode = true;
  return Register(wc);
}

// cbSize must be exactly the structure size; only the fields WNDCLASSA has are carried over.
ATOM RegisterClassExA(const WNDCLASSEXA* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXA)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSA a{c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance, c->hIcon, c->hCursor,
              c->hbrBackground, c->lpszMenuName, c->lpszClassName};
  return RegisterClassA(&a);
}

// The instance argument is ignored; classes are keyed by name alone.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  Lock lock(KernelLock());
  auto c = FindClassLocked(className);
  if (!c) {
    lock.unlock();
    Fail(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Any live window still using the class keeps it registered.
  for (auto& [h, w] : T().windows)
    if (!w->destroyed && w->cls == c) {
      lock.unlock();
      Fail(ERROR_ACCESS_DENIED);  // the original refuses while windows of the class exist
      return FALSE;
    }
  // Erasing by the stored name's lower-case key matches how Register keyed it, even when the class
  // was found by atom.
  T().classes.erase(Lower(c->name));
  return TRUE;
}

// The class is looked up under the lock, then creation runs without it, since creation sends
// messages.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::shared_ptr<WindowClass> cls;
  {
    Lock lock(KernelLock());
    cls = FindClassLocked(className);
  }
  if (!cls) {
    Fail(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The stored title is converted from Latin-1 to UTF-8, while the creation messages get the
  // caller's own string.
  return CreateWindowImpl(exStyle, cls, title ? Latin1ToUtf8(title) : "", title, style, x, y, width, height, parent,
                          menu, instance, param);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // An atom stays as its number and is passed through as an LPCSTR, since FindClassLocked tests
  // IS_INTRESOURCE before reading a string.
  std::string name = className && !IS_INTRESOURCE(className) ? Utf16ToUtf8(className) : "";
  std::shared_ptr<WindowClass> cls;
  {
    Lock lock(KernelLock());
    cls = FindClassLocked(IS_INTRESOURCE(className) ? (LPCSTR)className : name.c_str());
  }
  if (!cls) {
    Fail(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The wide title is converted once, and its UTF-8 copy serves as both the stored title and the
  // creation messages' title.
  std::string utf8 = title ? Utf16ToUtf8(title) : "";
  return CreateWindowImpl(exStyle, cls, utf8, utf8.c_str(), style, x, y, width, height, parent, menu, instance,
                          param);
}

// Teardown runs in a fixed order: the window leaves the channel, loses capture, activation and
// focus, gets WM_DESTROY, its children are destroyed, it gets WM_NCDESTROY, and only then is it
// removed from the tables.
BOOL DestroyWindow(HWND h) {
  std::shared_ptr<Window> w;
  std::vector<HWND> children;
  bool wasForeground, hadCapture;
  {
    Lock lock(KernelLock());
    w = FindWindowLocked(h);
    // The desktop window cannot be destroyed.
    if (!w || w == T().desktop) {
      lock.unlock();
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasForeground = T().foreground == h;
    hadCapture = T().capture == h;
    // The children are copied before any message, so the list walked is the one at the start of
    // teardown.
    children = w->children;
  }
  ChannelWithdraw(h);
  if (hadCapture) ReleaseCapture();
  if (wasForeground) DeactivateApp();
  if (GetFocus() == h) SetFocus(nullptr);
  Send(h, WM_DESTROY, 0, 0);
  // Each child goes through DestroyWindow itself, so its own children and messages follow the same
  // order, depth first.
  for (HWND c : children) DestroyWindow(c);
  Send(h, WM_NCDESTROY, 0, 0);
  {
    Lock lock(KernelLock());
    // The window is marked destroyed and unlinked in one locked step, so no lookup ever finds it
    // half removed.
    w->destroyed = true;
    Unlink(SiblingsLocked(*w), h);
    if (T().focus == h) T().focus = nullptr;
    if (gMouseWindow == h) gMouseWindow = nullptr;
    T().menus.erase((uintptr_t)MenuHandle(h));
    // Messages still queued for it would only fail to dispatch: drop them with its timers.
    if (auto q = QueueOfLocked(w->thread)) {
      DropPostedLocked(*q, h);
      std::erase_if(q->timers, [&](const Timer& t) { return t.window == h; });
      // Threads still waiting to send to it learn that it is gone.
      for (SentMessage* sent : q->sent)
        if (sent->window == h) WakeThreadLocked(sent->sender);
    }
    // The local shared_ptr keeps the Window alive for DestroySdlWindow after its table entry is
    // gone.
    T().windows.erase((uintptr_t)h);
  }
  DestroySdlWindow(*w);
  return TRUE;
}

// Windows made by the box module count as windows too.
BOOL IsWindow(HWND h) { return FindWin(h) != nullptr || IsBoxWindow(h); }

// A window is visible only if it and every ancestor up its parent chain are visible.
BOOL IsWindowVisible(HWND h) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  if (!w) return FALSE;
  while (w) {
    if (!w->visible) return FALSE;
    w = w->parent ? FindWindowLocked(w->parent) : nullptr;
  }
  return TRUE;
}

BOOL IsIconic(HWND h) {
  auto w = FindWin(h);
  return w && w->minimized;
}

// Walks the parent chain only; an owned window is never a child of its owner.
BOOL IsChild(HWND parent, HWND h) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowLocked(w->parent);
  }
  return FALSE;
}

// Returns the previous disabled state, and sends WM_ENABLE only when the state actually changes:
// disabling an enabled window sends WM_ENABLE FALSE and returns FALSE.
BOOL EnableWindow(HWND h, BOOL enable) {
  bool wasDisabled;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLockedOrFail(h);
    if (!w) return FALSE;
    wasDisabled = w->style & WS_DISABLED;
    if (enable)
      w->style &= ~(DWORD)WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (wasDisabled == !enable) return wasDisabled;
  Send(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
  auto w = FindWin(h);
  return w && !(w->style & WS_DISABLED);
}

HWND FindWindowA(LPCSTR className, LPCSTR title) {
  // The dialog class name goes to the box windows, which the class table does not hold.
  if (className && strcmp(className, WC_DIALOG) == 0) return FindBoxWindow(title);
  {
    Lock lock(KernelLock());
    auto cls = className ? FindClassLocked(className) : nullptr;
    std::string want = title ? Latin1ToUtf8(title) : "";
    // A class name that is not registered finds no local window; a null class name matches any
    // class.
    if (!className || cls) {
      // Top-level windows are searched in z-order, so the topmost match is returned.
      for (auto& w : TopLevelWindowsLocked()) {
        if (cls && w->cls != cls) continue;
        if (title && w->title != want) continue;
        return w->handle;
      }
    }
  }
  // Another process's window of the class (a first instance), by the per-user channel.
  return className && !title ? ChannelFind(className) : nullptr;
}

// A child's parent, a popup's owner, or null for an overlapped window; a bad handle also sets the
// error.
HWND GetParent(HWND h) {
  auto w = FindWin(h);
  if (!w) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// The desktop window is made on first request and then reused; it has its own class object that is
// not in the class table.
HWND GetDesktopWindow() {
  Lock lock(KernelLock());
  if (!T().desktop) {
    auto d = std::make_shared<Window>();
    d->handle = (HWND)T().nextWindow;
    T().nextWindow += 2;
    d->visible = true;
    d->cls = std::make_shared<WindowClass>();
    d->cls->name = "#32769";
    d->proc = DefWindowProcA;
    int w = 1024, hgt = 768;
    // The lock is released while SDL is asked for the screen size and taken again before the
    // window is stored; 1024x768 remains if SDL leaves the values alone.
    lock.unlock();
    SdlScreenSize(&w, &hgt);
    lock.lock();
    d->rect = RECT{0, 0, w, hgt};
    T().windows[(uintptr_t)d->handle] = d;
    T().desktop = d;
  }
  return T().desktop->handle;
}

// GA_PARENT gives the desktop for a top-level window, GA_ROOT follows parents, GA_ROOTOWNER then
// follows owners from the root while they are live windows.
HWND GetAncestor(HWND h, UINT flags) {
  auto w = FindWin(h);
  if (!w) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT: return RootOf(h);
    case GA_ROOTOWNER: {
      HWND r = RootOf(h);
      for (auto x = FindWin(r); x && x->owner && IsWindow(x->owner); x = FindWin(x->owner)) r = x->owner;
      return r;
    }
    default: Fail(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// GW_CHILD looks in the window's own children; the other commands look among its siblings, where
// next means lower in z-order.
HWND GetWindow(HWND h, UINT command) {
  Lock lock(KernelLock());
  auto w = FindWindowLockedOrFail(h);
  if (!w) return nullptr;
  auto& list = command == GW_CHILD ? w->children : SiblingsLocked(*w);
  auto it = std::find(list.begin(), list.end(), h);
  switch (command) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.end() || it == list.begin() ? nullptr : *(it - 1);
    case GW_OWNER: return w->owner;
    case GW_CHILD: return list.empty() ? nullptr : list.front();
    default: return nullptr;
  }
}

// Negative indices are the named fields; any other index addresses the extra bytes, which must lie
// in [0, wndExtra).
LONG_PTR GetWindowLongPtrA(HWND h, int index) {
  Lock lock(KernelLock());
  auto w = FindWindowLockedOrFail(h);
  if (!w) return 0;
  switch (index) {
    // Styles are cast through LONG, so bits above 31 of the result follow the sign of the style.
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
  }
  // Each index of the extra bytes holds a pointer-sized value of its own.
  if (index < 0 || index >= w->cls->wndExtra) {
    lock.unlock();
    Fail(ERROR_INVALID_INDEX);
    return 0;
  }
  auto it = w->extra.find(index);
  // A slot never written reads as 0.
  return it == w->extra.end() ? 0 : it->second;
}

// Writes the named field or an extra slot and returns its previous value, setting ERROR_SUCCESS so
// a caller can tell a previous 0 from failure.
LONG_PTR SetWindowLongPtrA(HWND h, int index, LONG_PTR value) {
  LONG_PTR old;
  DWORD newStyle = 0;
  bool styleChanged = false;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLockedOrFail(h);
    if (!w) return 0;
    switch (index) {
      case GWL_STYLE:
        old = (LONG)w->style;
        w->style = (DWORD)value;
        // Only a style change on a window with an SDL window needs the SDL side updated.
        styleChanged = w->sdl != nullptr;
        newStyle = w->style;
        break;
      case GWL_EXSTYLE: old = (LONG)w->exStyle; w->exStyle = (DWORD)value; break;
      case GWLP_WNDPROC: old = (LONG_PTR)w->proc; w->proc = (WNDPROC)value; break;
      case GWLP_USERDATA: old = w->userData; w->userData = value; break;
      case GWLP_ID: old = w->id; w->id = value; break;
      case GWLP_HINSTANCE: old = (LONG_PTR)w->instance; w->instance = (HINSTANCE)value; break;
      default:
        if (index < 0 || index >= w->cls->wndExtra) {
          lock.unlock();
          Fail(ERROR_INVALID_INDEX);
          return 0;
        }
        old = w->extra[index];
        w->extra[index] = value;
    }
  }
  (void)newStyle;
  // The SDL sync runs after the lock is released, on the window looked up again.
  if (styleChanged) {
    if (auto w = FindWin(h)) SyncSdlWindow(*w);
  }
  SetLastError(ERROR_SUCCESS);
  return old;
}

LONG GetWindowLongA(HWND h, int index) { return (LONG)GetWindowLongPtrA(h, index); }
LONG SetWindowLongA(HWND h, int index, LONG value) { return (LONG)SetWindowLongPtrA(h, index, value); }

// Reads and, when set, writes a class field; the class is shared, so a change applies to every
// window of that class. GCL_CBWNDEXTRA is read-only.
static ULONG_PTR ClassLong(HWND h, int index, bool set, LONG_PTR value) {
  Lock lock(KernelLock());
  auto w = FindWindowLockedOrFail(h);
  if (!w) return 0;
  auto& c = *w->cls;
  ULONG_PTR old;
  switch (index) {
    case GCL_HCURSOR: old = (ULONG_PTR)c.cursor; if (set) c.cursor = (HCURSOR)value; break;
    case GCL_HICON: old = (ULONG_PTR)c.icon; if (set) c.icon = (HICON)value; break;
    case GCL_HBRBACKGROUND: old = (ULONG_PTR)c.background; if (set) c.background = (HBRUSH)value; break;
    case GCL_STYLE: old = c.style; if (set) c.style = (UINT)value; break;
    case GCL_WNDPROC: old = (ULONG_PTR)c.proc; if (set) c.proc = (WNDPROC)value; break;
    case GCL_CBWNDEXTRA: old = (ULONG_PTR)c.wndExtra; break;
    default:
      if (index < 0 || index >= c.clsExtra) {
        lock.unlock();
        Fail(ERROR_INVALID_INDEX);
        return 0;
      }
      old = (ULONG_PTR)c.extra[index];
      if (set) c.extra[index] = value;
  }
  return old;
}
// Results are cut to 32 bits.
DWORD GetClassLongA(HWND h, int index) { return (DWORD)ClassLong(h, index, false, 0); }
DWORD SetClassLongA(HWND h, int index, LONG value) { return (DWORD)ClassLong(h, index, true, value); }
ULONG_PTR SetClassLongPtrA(HWND h, int index, LONG_PTR value) { return ClassLong(h, index, true, value); }

// The stored title is UTF-8 whichever call set it; an SDL window is updated after the lock is
// released.
static BOOL SetTitle(HWND h, const std::string& utf8) {
  std::shared_ptr<Window> w;
  {
    Lock lock(KernelLock());
    w = FindWindowLocked(h);
    if (w) w->title = utf8;
  }
  if (!w) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->sdl) SyncSdlWindow(*w);
  return TRUE;
}
// A null text clears the title.
BOOL SetWindowTextA(HWND h, LPCSTR text) { return SetTitle(h, text ? Latin1ToUtf8(text) : ""); }
BOOL SetWindowTextW(HWND h, LPCWSTR text) { return SetTitle(h, text ? Utf16ToUtf8(text) : ""); }

namespace {

// The window of a text query with room for at least its terminator; null (and the error for a
// bad handle) otherwise.
std::shared_ptr<Window> TextQueryWindow(HWND h, const void* buffer, int size) {
  // The error is set only for a bad handle; a null buffer or a size below 1 returns null with no
  // error set.
  auto w = FindWin(h);
  if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
  return w && buffer && size > 0 ? w : nullptr;
}

// The window's title in UTF-16, cut to size - 1 units, as the original truncates.
std::u16string TitleUnits(const Window& w, int size) {
  // Counted in UTF-16 units: a title of "Hello" with size 4 yields "Hel", leaving one unit for the
  // terminator.
  std::u16string wide = Utf8ToUtf16(w.title);
  if ((int)wide.size() > size - 1) wide.resize((size_t)(size - 1));
  return wide;
}

}  // namespace

int GetWindowTextA(HWND h, LPSTR buffer, int size) {
  auto w = TextQueryWindow(h, buffer, size);
  if (!w) return 0;
  std::u16string wide = TitleUnits(*w, size);
  // The converted bytes are limited to size - 1, so the terminator always fits; the result is the
  // byte count without it.
  int n = wide.empty() ? 0 : WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), buffer, size - 1, nullptr, nullptr);
  buffer[n] = 0;
  return n;
}

int GetWindowTextW(HWND h, LPWSTR buffer, int size) {
  auto w = TextQueryWindow(h, buffer, size);
  if (!w) return 0;
  std::u16string wide = TitleUnits(*w, size);
  // Copies only the units that fit and terminates after them; the result excludes the terminator.
  memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = 0;
  return (int)wide.size();
}

int GetClassNameA(HWND h, LPSTR buffer, int size) {
  auto w = TextQueryWindow(h, buffer, size);
  if (!w) return 0;
  std::string name = w->cls ? w->cls->name : "";
  // The class name is cut in bytes, not characters.
  if ((int)name.size() > size - 1) name.resize((size_t)(size - 1));
  memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  return (int)name.size();
}

BOOL IsWindowUnicode(HWND h) {
  auto w = FindWin(h);
  return w && w->unicode;
}

BOOL ShowWindow(HWND h, int command) {
  // A window of another process is reached through the channel.
  if (ChannelIsProxy(h)) return ChannelRequest(h, "show", command);
  bool wasVisible, minimized, topLevel;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLockedOrFail(h);
    if (!w) return FALSE;
    wasVisible = w->visible;
    minimized = w->minimized;
    topLevel = !w->parent;
  }
  switch (command) {
    case SW_HIDE:
      // Hiding an already hidden window returns FALSE and sends nothing.
      if (!wasVisible) return FALSE;
      Send(h, WM_SHOWWINDOW, FALSE, 0);
      ApplyPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
               false);
      // Hiding the foreground window deactivates the application.
      if (GetForegroundWindow() == h) DeactivateApp();
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // A hidden window is shown before it is minimised, so it ends visible and minimised.
      if (!wasVisible) {
        Send(h, WM_SHOWWINDOW, TRUE, 0);
        ApplyPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
                 false);
      }
      SystemMinimize(h, false);
      return wasVisible;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_MAXIMIZE:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    // Every other command, SW_MAXIMIZE included, shows the window if hidden, restores it if
    // minimised, and activates it if top-level.
    default:
      if (!wasVisible) {
        Send(h, WM_SHOWWINDOW, TRUE, 0);
        ApplyPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
                 false);
      }
      // SW_SHOW and SW_SHOWNA leave a minimised window minimised.
      if (minimized && command != SW_SHOW && command != SW_SHOWNA) SystemRestore(h, false);
      if (topLevel && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) ActivateWindow(h);
      return wasVisible;
  }
}

BOOL UpdateWindow(HWND h) {
  auto w = FindWin(h);
  if (!w) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Paints only a visible window with a pending repaint; the WM_PAINT handling validates it
  // through BeginPaint.
  if (w->invalid && w->visible) Send(h, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int width, int height, UINT flags) {
  bool topLevel;
  {
    auto w = FindWin(h);
    if (!w) {
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    topLevel = !w->parent;
  }
  // An insert-after handle must be a special value or a live window, unless SWP_NOZORDER makes it
  // unused.
  if (!(flags & SWP_NOZORDER) && after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST &&
      after != HWND_NOTOPMOST && !IsWindow(after)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // WM_SHOWWINDOW goes out only when the window is hidden now.
  bool showing = (flags & SWP_SHOWWINDOW) && !IsWindowVisible(h);
  if (showing) Send(h, WM_SHOWWINDOW, TRUE, 0);
  ApplyPos(h, after, x, y, width, height, flags, false);
  // Activation follows only for a top-level window that ends up visible.
  if (topLevel && !(flags & SWP_NOACTIVATE) && IsWindowVisible(h)) ActivateWindow(h);
  return TRUE;
}

// The repaint flag is ignored.
BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND h, LPRECT rect) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  if (!w || !rect) {
    lock.unlock();
    Fail(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT c = ClientRectOnScreenLocked(*w);
  *rect = RECT{0, 0, w->minimized ? 0 : c.right - c.left, w->minimized ? 0 : c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND h, LPRECT rect) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  if (!w || !rect) {
    lock.unlock();
    Fail(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = w->rect;
  // A child's stored rectangle is relative to its parent's client area, so the parent's client
  // origin on screen is added.
  if (w->parent) {
    if (auto p = FindWindowLocked(w->parent)) {
      RECT pc = ClientRectOnScreenLocked(*p);
      rect->left += pc.left, rect->right += pc.left, rect->top += pc.top, rect->bottom += pc.top;
    }
  }
  return TRUE;
}

// Moves a point by the window's client origin on the screen, forward (+1) or back (-1).
static BOOL OffsetByClientOrigin(HWND h, LPPOINT point, int sign) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  if (!w || !point) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT c = ClientRectOnScreenLocked(*w);
  // ClientToScreen passes +1 and ScreenToClient -1, so each undoes the other.
  point->x += sign * c.left;
  point->y += sign * c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT point) { return OffsetByClientOrigin(h, point, 1); }
BOOL ScreenToClient(HWND h, LPPOINT point) { return OffsetByClientOrigin(h, point, -1); }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Uses the ordinary frame insets, whatever the display mode: {0, 0, 640, 480} with a thick frame
  // and caption becomes {-4, -23, 644, 484}.
  RECT ins = FrameInsets(style, exStyle);
  rect->left += ins.left;
  rect->top += ins.top;
  rect->right += ins.right;
  rect->bottom += ins.bottom;
  // Child windows have no menu bar, so the flag is ignored for them.
  if (menu && !(style & WS_CHILD)) rect->top -= Metric(SM_CYMENU);
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// The rectangle and erase flag are ignored: the whole window is marked for repaint.
BOOL InvalidateRect(HWND h, const RECT*, BOOL) {
  Lock lock(KernelLock());
  // A null handle marks every window and wakes every thread.
  if (!h) {
    for (auto& [k, w] : T().windows)
      if (!w->destroyed) w->invalid = true;
    WakeAllLocked();
  } else {
    auto w = FindWindowLockedOrFail(h);
    if (!w) return FALSE;
    w->invalid = true;
    // The thread that owns the window is woken.
    WakeThreadLocked(w->thread);
  }
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT*) {
  Lock lock(KernelLock());
  auto w = FindWindowLockedOrFail(h);
  if (!w) return FALSE;
  w->invalid = false;
  return TRUE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* paint) {
  // Validating first clears the pending repaint; a bad handle or null paint structure yields null.
  if (!paint || !ValidateRect(h, nullptr)) return nullptr;
  memset(paint, 0, sizeof *paint);
  // The paint rectangle is always the whole client area.
  GetClientRect(h, &paint->rcPaint);
  paint->hdc = GetDC(h);
  return paint->hdc;
}
BOOL EndPaint(HWND h, const PAINTSTRUCT*) { return IsWindow(h); }

// A window's DC is its handle with the low bit set, which Win32WindowFromDC undoes; the screen's
// is even, so it maps to no window.
HDC GetDC(HWND h) {
  if (!h) return (HDC)(uintptr_t)2;  // the screen's
  if (!IsWindow(h)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return (HDC)((uintptr_t)h | 1);
}
// Nothing is held by a DC, so release only reports whether one was given.
int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

BOOL SetForegroundWindow(HWND h) {
  // A window of another process is brought forward through the channel.
  if (ChannelIsProxy(h)) return ChannelRequest(h, "foreground", 0);
  if (!IsWindow(h)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ActivateWindow(h);
  return TRUE;
}

HWND GetForegroundWindow() {
  Lock lock(KernelLock());
  // A foreground handle whose window has gone reads as null.
  return FindWindowLocked(T().foreground) ? T().foreground : nullptr;
}

// Returns the previous foreground window; the named window's root is activated.
HWND SetActiveWindow(HWND h) {
  HWND old = GetForegroundWindow();
  if (!IsWindow(h)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  ActivateWindow(h);
  return old;
}
HWND GetActiveWindow() { return GetForegroundWindow(); }

// Null removes focus. Setting the focus it already has returns at once without messages; otherwise
// WM_KILLFOCUS goes to the old window before WM_SETFOCUS to the new.
HWND SetFocus(HWND h) {
  HWND old;
  {
    Lock lock(KernelLock());
    if (h && !FindWindowLocked(h)) {
      lock.unlock();
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = FindWindowLocked(T().focus) ? T().focus : nullptr;
    if (old == h) return old;
    T().focus = h;
  }
  if (old) Send(old, WM_KILLFOCUS, (WPARAM)h, 0);
  if (h) Send(h, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

HWND GetFocus() {
  Lock lock(KernelLock());
  return FindWindowLocked(T().focus) ? T().focus : nullptr;
}

// A null or stale handle fails. A different previous holder is told by WM_CAPTURECHANGED; SDL
// mouse capture is switched on whenever capture is set.
HWND SetCapture(HWND h) {
  HWND old;
  {
    Lock lock(KernelLock());
    if (!FindWindowLocked(h)) {
      lock.unlock();
      Fail(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = FindWindowLocked(T().capture) ? T().capture : nullptr;
    T().capture = h;
  }
  if (old && old != h) Send(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
  SdlCaptureMouse(true);
  return old;
}

// Always succeeds; the previous holder, if any, is told after SDL capture is released.
BOOL ReleaseCapture() {
  HWND old;
  {
    Lock lock(KernelLock());
    old = FindWindowLocked(T().capture) ? T().capture : nullptr;
    T().capture = nullptr;
  }
  SdlCaptureMouse(false);
  if (old) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Lock lock(KernelLock());
  return FindWindowLocked(T().capture) ? T().capture : nullptr;
}

// As the keys were when the thread's last input message was made: a handler sees the Control
// of the chord its key came in, however soon it was let go.
short GetKeyState(int vk) {
  Lock lock(KernelLock());
  auto taken = ThreadKeysLocked(ThreadId());
  // Without a snapshot for this thread, the live key table is read.
  BYTE k = (taken ? taken->keys : gKeys)[vk & 0xFF];
  // The down bit becomes 0x8000 and the toggle bit stays at bit 0: a value of 0x81 gives 0x8001, a
  // negative short.
  return (short)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}
short GetAsyncKeyState(int vk) {
  Lock lock(KernelLock());
  // Only the down bit is reported.
  return (short)((gKeys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  // A cursor handle carries its resource id under the cursor tag; any named cursor becomes id 1,
  // so every named cursor gets the same handle.
  return (HCURSOR)(uintptr_t)(0x1000000 | (IS_INTRESOURCE(name) ? (uintptr_t)name : 1));
}
HICON LoadIconA(HINSTANCE, LPCSTR name) {
  // Icons use their own tag, so an icon and a cursor with the same id get different handles.
  return (HICON)(uintptr_t)(0x2000000 | (IS_INTRESOURCE(name) ? (uintptr_t)name : 1));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // A wide name is reduced to an empty string, so it takes the named-cursor path and gets the id-1
  // handle.
  return LoadCursorA(instance, IS_INTRESOURCE(name) ? (LPCSTR)name : "");
}
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadIconA(instance, IS_INTRESOURCE(name) ? (LPCSTR)name : ""); }

// The DC is ignored: every DC reports the same screen. Test metrics replace SDL's when present,
// and ModeScreenSize may then change the size.
int GetDeviceCaps(HDC dc, int index) {
  int w = 1024, h = 768, colours = -1, bits = 32;
  if (!TestScreenMetrics(&w, &h, &colours, &bits)) {
    SdlScreenSize(&w, &h);
    SdlScreenColours(&bits, &colours);
  }
  ModeScreenSize(&w, &h);
  switch (index) {
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return colours;  // -1: more than a palette's worth (any true-colour display)
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case VREFRESH: return 60;
    default: return 0;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    Lock lock(KernelLock());
    old = T().cursor;
    T().cursor = cursor;
  }
  // SDL is told only when the cursor changes.
  if (old != cursor) SdlShowCursorImage(cursor);
  return old;
}
HCURSOR GetCursor() {
  Lock lock(KernelLock());
  return T().cursor;
}
int ShowCursor(BOOL show) {
  static int count = 0;  // the display count, main thread only
  count += show ? 1 : -1;
  // The cursor shows while the count is at least 0: one call hiding it gives -1 and hides it, one
  // showing it again gives 0 and shows it.
  SdlSetCursorVisible(count >= 0);
  return count;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock lock(KernelLock());
  *point = gCursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  HWND target = nullptr;
  POINT client{};
  {
    Lock lock(KernelLock());
    gCursor = POINT{x, y};
    // The first visible, unminimised top-level window with an SDL window whose client area holds
    // the point, in z-order, gets the warp.
    for (auto& w : TopLevelWindowsLocked()) {
      if (!w->sdl || !w->visible || w->minimized) continue;
      RECT c = ClientRectOnScreenLocked(*w);
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
        target = w->handle;
        // SDL warps within a window, so the point is made relative to its client origin.
        client = POINT{x - c.left, y - c.top};
        break;
      }
    }
  }
  // With no window under the point only the recorded position changes.
  if (target) SdlWarpCursor(target, client.x, client.y);
  return TRUE;
}

HMENU GetSystemMenu(HWND h, BOOL revert) {
  Lock lock(KernelLock());
  if (!FindWindowLocked(h)) {
    lock.unlock();
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HMENU m = MenuHandle(h);
  // The menu is built on first request and rebuilt on revert; revert returns null after resetting
  // it.
  if (revert || !T().menus.count((uintptr_t)m)) {
    auto& menu = T().menus[(uintptr_t)m];
    menu.items = {{SC_RESTORE, MF_GRAYED}, {SC_MOVE, 0}, {SC_SIZE, 0}, {SC_MINIMIZE, 0}, {SC_MAXIMIZE, 0},
                  {0, 0},  // separator
                  {SC_CLOSE, 0}};
  }
  return revert ? nullptr : m;
}

static BOOL DropMenuItem(HMENU menu, UINT item, UINT flags) {
  Lock lock(KernelLock());
  auto* m = FindMenuLocked(menu);
  // The item is found by position or by command id, as MF_BYPOSITION says.
  auto* i = MenuItemLocked(menu, item, flags & MF_BYPOSITION);
  if (!m || !i) {
    lock.unlock();
    // A missing menu and a missing item set different errors.
    Fail(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The item's index is recovered from its address in the vector.
  m->items.erase(m->items.begin() + (i - m->items.data()));
  return TRUE;
}
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return DropMenuItem(menu, item, flags); }
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return DropMenuItem(menu, item, flags); }

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Lock lock(KernelLock());
  auto* i = MenuItemLocked(menu, item, flags & MF_BYPOSITION);
  if (!i) return -1;
  UINT old = i->second & (MF_GRAYED | MF_DISABLED);
  // Only the grayed and disabled bits change; the result is the previous state of those bits.
  i->second = (i->second & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return (BOOL)old;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  Lock lock(KernelLock());
  auto* i = MenuItemLocked(menu, item, byPosition);
  if (!i || !info) {
    lock.unlock();
    Fail(FindMenuLocked(menu) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Only the state and id fields are applied; other mask bits are ignored.
  if (info->fMask & MIIM_STATE) i->second = info->fState;
  if (info->fMask & MIIM_ID) i->first = info->wID;
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(KernelLock());
  auto* i = MenuItemLocked(menu, item, flags & MF_BYPOSITION);
  // A missing menu or item gives (UINT)-1.
  return i ? i->second : (UINT)-1;
}

int GetSystemMetrics(int index) {
  int w = 1024, h = 768;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    // Screen size comes from ScreenSize; a full screen and the virtual screen are the same as the
    // screen.
    case SM_CXVIRTUALSCREEN: ScreenSize(&w, &h); return w;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN: ScreenSize(&w, &h); return h;
    case SM_CMONITORS: return MonitorCount();
    // Frame and button sizes come from Metric, so an index it does not list yields 0.
    default: return Metric(index);
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT) {
  // The work area is the whole screen; any other action fails.
  if (action == SPI_GETWORKAREA && data) {
    int w = 1024, h = 768;
    ScreenSize(&w, &h);
    *(RECT*)data = RECT{0, 0, w, h};
    return TRUE;
  }
  Fail(ERROR_INVALID_PARAMETER);
  return FALSE;
}

LRESULT DefWindowProcA(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    // The default close destroys the window.
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before matching.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // VK_F1 + 3 is F4, and bit 29 of lParam is set when Alt is held, so Alt+F4 posts a close
      // command to the top-level window.
      if (wParam == VK_F1 + 3 && (lParam & (1 << 29))) PostMessageA(RootOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT: {
      // Validating through BeginPaint keeps an unhandled WM_PAINT from being sent again for the
      // same repaint.
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    // Claiming the background erased means nothing is drawn for it.
    case WM_ERASEBKGND: return 1;
    case WM_NCACTIVATE: return TRUE;
    // The coordinates are signed 16-bit values, so points left of or above the screen origin keep
    // their sign.
    case WM_NCHITTEST: return HitTest(h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_MOUSEACTIVATE: {
      HWND parent = GetParent(h);
      // A child asks its parent first; a nonzero answer from the parent decides, else the window
      // activates.
      if (parent && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
        LRESULT r = Send(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_MOUSEWHEEL: {
      auto w = FindWin(h);
      // An unhandled wheel message passes to the parent, and so up the chain to the top-level
      // window.
      if (w && w->parent) return Send(w->parent, message, wParam, lParam);
      return 0;
    }
    case WM_SETCURSOR: {
      auto w = FindWin(h);
      if (!w) return FALSE;
      // The parent gets the first say over the cursor; a TRUE from it ends the matter.
      if (w->parent && Send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT) {
        // In the client area the class cursor is shown if the class has one; elsewhere the arrow.
        if (w->cls->cursor) SetCursor(w->cls->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = (const WINDOWPOS*)lParam;
      auto w = FindWin(h);
      if (!wp || !w) return 0;
      RECT client;
      GetClientRect(h, &client);
      // WM_MOVE carries the client origin: relative to the parent's client area for a child, in
      // screen coordinates for a top-level window.
      if (!(wp->flags & SWP_NOMOVE)) {
        POINT origin{0, 0};
        if (w->parent) {
          RECT ins = WindowInsets(*w);
          origin = POINT{w->rect.left - ins.left, w->rect.top - ins.top};
        } else {
          ClientToScreen(h, &origin);
        }
        Send(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      }
      if (!(wp->flags & SWP_NOSIZE)) {
        // The size kind follows the window's state, so a minimised window reports SIZE_MINIMIZED
        // with its empty client size.
        WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Send(h, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
      }
      return 0;
    }
    default: return 0;
  }
}

// Wide and ANSI windows share one default procedure, since no default case reads text from a
// message.
LRESULT DefWindowProcW(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(h, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure gives 0.
  return proc ? proc(h, message, wParam, lParam) : 0;
}
