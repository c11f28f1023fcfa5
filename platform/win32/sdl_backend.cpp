// The SDL2 backend: SDL windows behind top-level windows, and SDL events turned into the Win32
// messages the framework expects (keys with virtual-key codes and the extended bit, characters
// as UTF-16 units as Windows types them on any layout, mouse, wheel, activation, minimise and
// restore, close, paint, display change). On X the pointer's events are taken as X made them,
// each at its own place (SDL's button events carry the last motion's), and X tells which keys
// are AltGr. Also the TestControl injections, which push SDL events so they take the same path.
#include <SDL.h>
#include <dirent.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/test_control.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/window_marks.h"
#include "platform/win32/x11_connection.h"
#include "platform/win32/x11_desktop.h"
#include "platform/win32/x11_keyboard.h"
#include "platform/win32/x11_picture.h"

namespace win32 {

namespace {

std::once_flag gSdlOnce;
// The X screen's size as X last told it (width << 32 | height; 0: not asked): SDL keeps the size
// it first saw.
std::atomic<uint64_t> gXScreenSize{0};
std::atomic<bool> gSdlReady{false};
std::atomic<DWORD> gSdlThread{0};
Uint32 gDisplayEvent = 0;  // our own event type for an injected display change
// The mouse id of a test's injected mouse events: their place is the test's, whatever the real
// pointer's.
constexpr Uint32 kInjectedMouse = 0x7E57;
// Windows the system just restored: a window manager may still be drawing the frame's way back
// from the icon for a while, where X has the window for a moment.
WindowMarks gJustRestored(1000);  // SDL thread only
// Windows shown and not yet moved since: a window manager puts its frame around such a window
// where the window itself was to be, before SDL knows the frame. SDL thread only.
std::set<SDL_Window*> gShownUnmoved;

struct KeyEntry {
  SDL_Scancode scancode;
  UINT vk;
  bool extended;
  BYTE scan;  // the PC keyboard's scan code, bits 16-23 of lParam
};

const KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', false, 0x1E}, {SDL_SCANCODE_B, 'B', false, 0x30}, {SDL_SCANCODE_C, 'C', false, 0x2E},
    {SDL_SCANCODE_D, 'D', false, 0x20}, {SDL_SCANCODE_E, 'E', false, 0x12}, {SDL_SCANCODE_F, 'F', false, 0x21},
    {SDL_SCANCODE_G, 'G', false, 0x22}, {SDL_SCANCODE_H, 'H', false, 0x23}, {SDL_SCANCODE_I, 'I', false, 0x17},
    {SDL_SCANCODE_J, 'J', false, 0x24}, {SDL_SCANCODE_K, 'K', false, 0x25}, {SDL_SCANCODE_L, 'L', false, 0x26},
    {SDL_SCANCODE_M, 'M', false, 0x32}, {SDL_SCANCODE_N, 'N', false, 0x31}, {SDL_SCANCODE_O, 'O', false, 0x18},
    {SDL_SCANCODE_P, 'P', false, 0x19}, {SDL_SCANCODE_Q, 'Q', false, 0x10}, {SDL_SCANCODE_R, 'R', false, 0x13},
    {SDL_SCANCODE_S, 'S', false, 0x1F}, {SDL_SCANCODE_T, 'T', false, 0x14}, {SDL_SCANCODE_U, 'U', false, 0x16},
    {SDL_SCANCODE_V, 'V', false, 0x2F}, {SDL_SCANCODE_W, 'W', false, 0x11}, {SDL_SCANCODE_X, 'X', false, 0x2D},
    {SDL_SCANCODE_Y, 'Y', false, 0x15}, {SDL_SCANCODE_Z, 'Z', false, 0x2C},
    {SDL_SCANCODE_1, '1', false, 0x02}, {SDL_SCANCODE_2, '2', false, 0x03}, {SDL_SCANCODE_3, '3', false, 0x04},
    {SDL_SCANCODE_4, '4', false, 0x05}, {SDL_SCANCODE_5, '5', false, 0x06}, {SDL_SCANCODE_6, '6', false, 0x07},
    {SDL_SCANCODE_7, '7', false, 0x08}, {SDL_SCANCODE_8, '8', false, 0x09}, {SDL_SCANCODE_9, '9', false, 0x0A},
    {SDL_SCANCODE_0, '0', false, 0x0B},
    {SDL_SCANCODE_RETURN, VK_RETURN, false, 0x1C}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false, 0x0E}, {SDL_SCANCODE_TAB, VK_TAB, false, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, false, 0x39}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false, 0x1B}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false, 0x2B},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false, 0x27}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false, 0x29}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false, 0x34}, {SDL_SCANCODE_SLASH, VK_OEM_2, false, 0x35},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false, 0x3A},
    {SDL_SCANCODE_F1, VK_F1, false, 0x3B}, {SDL_SCANCODE_F2, VK_F1 + 1, false, 0x3C},
    {SDL_SCANCODE_F3, VK_F1 + 2, false, 0x3D}, {SDL_SCANCODE_F4, VK_F1 + 3, false, 0x3E},
    {SDL_SCANCODE_F5, VK_F1 + 4, false, 0x3F}, {SDL_SCANCODE_F6, VK_F1 + 5, false, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, false, 0x41}, {SDL_SCANCODE_F8, VK_F1 + 7, false, 0x42},
    {SDL_SCANCODE_F9, VK_F1 + 8, false, 0x43}, {SDL_SCANCODE_F10, VK_F1 + 9, false, 0x44},
    {SDL_SCANCODE_F11, VK_F1 + 10, false, 0x57}, {SDL_SCANCODE_F12, VK_F12, false, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true, 0x37}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false, 0x46},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false, 0x45},
    // The editing block and the arrows are the extended twins of the numeric pad's keys.
    {SDL_SCANCODE_INSERT, VK_INSERT, true, 0x52}, {SDL_SCANCODE_HOME, VK_HOME, true, 0x47},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true, 0x49}, {SDL_SCANCODE_DELETE, VK_DELETE, true, 0x53},
    {SDL_SCANCODE_END, VK_END, true, 0x4F}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true, 0x51},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true, 0x4D}, {SDL_SCANCODE_LEFT, VK_LEFT, true, 0x4B},
    {SDL_SCANCODE_DOWN, VK_DOWN, true, 0x50}, {SDL_SCANCODE_UP, VK_UP, true, 0x48},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false, 0x37},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false, 0x4A}, {SDL_SCANCODE_KP_PLUS, VK_ADD, false, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true, 0x1C}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false, 0x53},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, false, 0x52}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, false, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, false, 0x50}, {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, false, 0x51},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, false, 0x4B}, {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, false, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, false, 0x4D}, {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, false, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, false, 0x48}, {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, false, 0x49},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false, 0x1D}, {SDL_SCANCODE_RCTRL, VK_CONTROL, true, 0x1D},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false, 0x2A}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, false, 0x36},
    {SDL_SCANCODE_LALT, VK_MENU, false, 0x38}, {SDL_SCANCODE_RALT, VK_MENU, true, 0x38},
    {SDL_SCANCODE_LGUI, VK_LWIN, true, 0x5B}, {SDL_SCANCODE_RGUI, VK_RWIN, true, 0x5C},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true, 0x5D},
};

const KeyEntry* ByScancode(SDL_Scancode sc) {
  for (auto& k : kKeys)
    if (k.scancode == sc) return &k;
  return nullptr;
}

const KeyEntry* ByVirtualKey(UINT vk, bool extended) {
  const KeyEntry* any = nullptr;
  for (auto& k : kKeys) {
    if (k.vk != vk) continue;
    if (k.extended == extended) return &k;
    if (!any) any = &k;
  }
  return any;
}

// The left or right key of a modifier pair, as GetKeyState also reports them.
UINT SidedKey(const KeyEntry& k) {
  switch (k.scancode) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
  }
}

RECT ClientOnScreen(HWND h) {
  Lock lock(KernelLock());
  auto w = FindWindowLocked(h);
  return w ? ClientRectOnScreenLocked(*w) : RECT{};
}

// The window keyboard input goes to: the focus when it lies inside `top`, else `top`.
HWND KeyTarget(HWND top) {
  HWND focus = GetFocus();
  return focus && RootOf(focus) == top ? focus : top;
}

// gKeys shared with the messages made since it last changed (kernel lock).
std::shared_ptr<const KeyState> gKeysShared;
uint64_t gKeysVersion = 0;

void SetKeyLocked(UINT vk, bool down) {
  if (down && !(gKeys[vk] & 0x80)) gKeys[vk] ^= 1;  // the toggle bit flips on each press
  gKeys[vk] = (BYTE)((gKeys[vk] & 1) | (down ? 0x80 : 0));
  ++gKeysVersion;
  gKeysShared.reset();
}

void KeyEvent(HWND top, const KeyEntry& k, bool down, bool repeat) {
  bool wasDown, alt;
  {
    Lock lock(KernelLock());
    wasDown = gKeys[k.vk] & 0x80;
    SetKeyLocked(k.vk, down);
    if (UINT sided = SidedKey(k)) SetKeyLocked(sided, down);
    alt = gKeys[VK_MENU] & 0x80;
  }
  bool sys = alt || k.vk == VK_F1 + 9 || k.vk == VK_MENU;
  LPARAM lParam = 1 | ((LPARAM)k.scan << 16) | (k.extended ? KEY_EXTENDED_BIT : 0) | (alt ? (1 << 29) : 0);
  if (!down)
    lParam |= (LPARAM)(DWORD)((1u << 30) | (1u << 31));
  else if (repeat || wasDown)
    lParam |= 1 << 30;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  PostInput(KeyTarget(top), message, k.vk, lParam);
}

// The AltGr keys held, by X keycode (SDL thread): X tells which they are (X11AltGrKeyOf), SDL
// calls them the right Alt. Forgotten when the window loses the keyboard: X tells a release
// then to the window that has it.
std::bitset<256> gAltGrKeys;

// Text as Windows types it. A key pressed with Ctrl types nothing, whatever the layout:
// TranslateMessage makes its control character from the key (Ctrl+A gives 1), where X hands
// over a letter of any script other than Latin as it is (Ctrl+A on a Russian layout gives "ф").
// AltGr's letters are typed, as on Windows, where AltGr is Ctrl+Alt; with Alt alone they are
// system characters.
void TextEvent(HWND top, const char* utf8) {
  UINT message = WM_CHAR;
  if (gAltGrKeys.none()) {
    Lock lock(KernelLock());
    if (gKeys[VK_CONTROL] & 0x80) return;
    if (gKeys[VK_MENU] & 0x80) message = WM_SYSCHAR;
  }
  HWND target = KeyTarget(top);
  for (char16_t unit : Utf8ToUtf16(utf8)) PostInput(target, message, unit, 1);
}

void SetButtonLocked(int button, bool down) {
  static const UINT kVk[] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, 5, 6};
  if (button >= 1 && button <= 5) SetKeyLocked(kVk[button], down);
}

// Where a mouse event lands: the capture (at the event's screen point), else the deepest child
// at its client point of `top`.
HWND MouseTarget(HWND top, POINT at, POINT screen, POINT* client) {
  if (HWND capture = GetCapture()) {
    *client = screen;
    ScreenToClient(capture, client);
    return capture;
  }
  *client = at;
  return ChildAtClientPoint(top, client);
}

// A mouse event's place: on the client area of its top-level window, and on the screen.
struct MousePlace {
  POINT client, screen;
};

void MouseMotion(HWND top, const MousePlace& at) {
  POINT client;
  HWND target = MouseTarget(top, at.client, at.screen, &client);
  if (!target) return;
  MouseMovedTo(target, at.screen);
  if (!GetCapture()) {
    LRESULT hit = Send(target, WM_NCHITTEST, 0, MAKELPARAM(at.screen.x, at.screen.y));
    Send(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, WM_MOUSEMOVE));
  }
  WPARAM keys;
  {
    Lock lock(KernelLock());
    keys = MouseKeyFlagsLocked();
  }
  PostInput(target, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y), true);
}

void MouseButton(HWND top, int button, bool down, const MousePlace& at) {
  POINT client;
  HWND target = MouseTarget(top, at.client, at.screen, &client);
  if (!target) return;
  MouseMovedTo(target, at.screen);
  static const UINT kDown[] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
  if (button < 1 || button > 5) return;
  UINT message = kDown[button] + (down ? 0 : 1);
  if (down && !GetCapture() && GetForegroundWindow() != top) {
    Send(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(HTCLIENT, message));
    ActivateWindow(top);
  }
  // A click gives the keyboard to the window; on a bare X display nobody else does (also where
  // a window manager that ended took it along).
  SDL_Window* sdl = down && !GetCapture() ? Win32GetSdlWindow(top) : nullptr;
  if (sdl && SDL_GetKeyboardFocus() != sdl && !X11HasWindowManager(sdl)) {
    SDL_RaiseWindow(sdl);
    SDL_SetWindowInputFocus(sdl);
  }
  WPARAM keys;
  {
    Lock lock(KernelLock());
    SetButtonLocked(button, down);
    keys = MouseKeyFlagsLocked();
  }
  if (button >= 4) keys |= (WPARAM)MAKEWPARAM(0, button == 4 ? XBUTTON1 : XBUTTON2);
  PostInput(target, message, keys, MAKELPARAM(client.x, client.y));
}

void MouseWheel(HWND top, int notches) {
  if (!notches) return;
  WPARAM keys;
  POINT cursor;
  {
    Lock lock(KernelLock());
    keys = MouseKeyFlagsLocked();
    cursor = gCursor;
  }
  PostInput(KeyTarget(top), WM_MOUSEWHEEL, MAKEWPARAM(keys, notches * WHEEL_DELTA), MAKELPARAM(cursor.x, cursor.y));
}

void WindowEvent(HWND h, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED: InvalidateRect(h, nullptr, FALSE); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // A window showing a mode's picture keeps the mode's size, whatever the real one.
      if (Win32GetDisplayMode(h, nullptr, nullptr)) {
        ModeWindowChanged(h);
        break;
      }
      RECT client;
      GetClientRect(h, &client);
      if (!IsIconic(h) && (client.right != e.data1 || client.bottom != e.data2)) SystemResizeClient(h, e.data1, e.data2);
      break;
    }
    case SDL_WINDOWEVENT_MOVED: {
      // While a window manager puts its frame around a window, SDL can report a place that
      // counts the frame wrongly; X knows where the window is (but for the moment after a
      // restore, when the frame may still be on its way back from the icon).
      int x = e.data1, y = e.data2;
      SDL_Window* sdl = Win32GetSdlWindow(h);
      if (!gJustRestored.Marked(sdl)) X11WindowOrigin(sdl, &x, &y);
      RECT c = ClientOnScreen(h);
      if (Win32GetDisplayMode(h, nullptr, nullptr)) {
        gShownUnmoved.erase(sdl);  // placed by the mode, not framed
        ModeWindowChanged(h);
        break;
      }
      if (IsIconic(h) || (c.left == x && c.top == y)) break;
      // Just shown, or just out of full screen, the window manager may put the frame where the
      // window was to be, pushing the window by the frame: it goes back. Any other place is the
      // person's move.
      bool firstSinceShown = gShownUnmoved.erase(sdl) > 0;
      int left, top;
      if ((firstSinceShown || SettlingAfterMode(sdl)) && X11FrameOffset(sdl, &left, &top) && x == c.left + left &&
          y == c.top + top) {
        if (auto w = FindWin(h)) SyncSdlWindow(*w);
        break;
      }
      SystemMoveClient(h, x, y);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: SystemMinimize(h, true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: {
      // The window comes back where the system has it: a person may have moved it as it came
      // back, while it still counted as minimised here; SDL heard of that move. (A mode's window
      // is placed by the mode.)
      SDL_Window* sdl = Win32GetSdlWindow(h);
      if (!sdl) break;
      gJustRestored.Mark(sdl);
      int x = 0, y = 0;
      SDL_GetWindowPosition(sdl, &x, &y);
      POINT at{x, y};
      SystemRestore(h, true, Win32GetDisplayMode(h, nullptr, nullptr) ? nullptr : &at);
      break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
      POINT cursor;
      GetCursorPos(&cursor);
      MouseMovedTo(nullptr, cursor);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Back by keyboard or taskbar, the pointer may be anywhere: it is put on the picture.
      ModeWindowChanged(h);
      ModeFocusGained(h);
      ActivateWindow(h);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ModeWindowChanged(h);
      if (GetForegroundWindow() == h) DeactivateApp();
      break;
    case SDL_WINDOWEVENT_CLOSE: Send(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    default: break;
  }
}

// A point of a top-level window's SDL window, as injected input (or SDL without X) gives it.
MousePlace AtSdlPoint(HWND top, int x, int y) {
  POINT client = SdlPointToClient(top, x, y);
  RECT c = ClientOnScreen(top);
  return MousePlace{client, POINT{c.left + client.x, c.top + client.y}};
}

// A pointer event as X made it: on the window where it lay then (what the person aimed at), and
// on the screen, which stays true when the window has moved since under a still pointer. The
// picture of a mode is on the real screen: its points are the mode's (`pinned`: the client point
// shown where the pointer was put, which the window may not have reached yet).
MousePlace AtXPointer(HWND top, const X11Pointer& p, const POINT* pinned) {
  if (pinned) {
    RECT c = ClientOnScreen(top);
    return MousePlace{*pinned, POINT{c.left + pinned->x, c.top + pinned->y}};
  }
  if (Win32GetDisplayMode(top, nullptr, nullptr)) return AtSdlPoint(top, p.x, p.y);
  return MousePlace{SdlPointToClient(top, p.x, p.y), POINT{p.rootX, p.rootY}};
}

// Real pointer events come from X itself where SDL's video runs on X (see X11PointerEventOf):
// SDL's own mouse events are then only the injected ones.
bool gXPointer = false;  // SDL thread
Uint32 gXPointerEvent = 0;
// X telling of the desktop changing becomes an event of ours too, taken in its order among the
// pointer's: a move X made itself as the screen shrank (the pointer kept on what is left of it)
// belongs to the new desktop, not to the picture as it lay before. Where the queue takes no more,
// the change is acted on once the pump is over.
Uint32 gDesktopEvent = 0;
enum : Sint32 { kScreenChange = 1, kManagerChange = 2 };
std::atomic<bool> gScreenChanged{false}, gManagerChanged{false};
// A press or release of an AltGr key becomes an event of ours as well, just ahead of SDL's own
// for the key, so the text typed with it comes after it.
Uint32 gAltGrEvent = 0;

// Packs two coordinates into a user event's pointer.
static_assert(sizeof(void*) >= 8, "two 32-bit coordinates in a pointer");
void* Pack(int x, int y) { return (void*)(((uintptr_t)(uint32_t)x << 32) | (uint32_t)y); }
void Unpack(void* v, int* x, int* y) {
  *x = (int32_t)(uint32_t)((uintptr_t)v >> 32);
  *y = (int32_t)(uint32_t)(uintptr_t)v;
}

// An X pointer event's kind, button and serial in our event's code: the kind in bits 0-3, the
// button in bits 4-7, the serial's 24 bits above. A button no message stands for (past the
// second X button: a mouse may have twenty) goes as none, so it can neither spill into the
// serial nor come back as another button; the event still tells where the pointer was.
constexpr int kLastMessageButton = 5;
Sint32 PointerCode(const X11Pointer& p) {
  uint32_t button = p.button >= 1 && p.button <= kLastMessageButton ? (uint32_t)p.button : 0;
  return (Sint32)((uint32_t)p.kind | button << 4 | (p.serial & 0xFFFFFF) << 8);
}

// The top-level window shown in X window `id`; `dropped`: also one whose SDL window was let go.
HWND WindowFromXId(uint32_t id, bool dropped = false) {
  Lock lock(KernelLock());
  for (auto& w : TopLevelWindowsLocked())
    if ((w->sdl || dropped) && w->xId == id) return w->handle;
  return nullptr;
}

// Lets go of the SDL window of `h`, whose X window X destroyed, without destroying it: SDL would
// hide it first and wait for X to say it is hidden, which X never says of a window that is gone.
// SDL keeps its record of it; what it still asks of X about it fails quietly.
void DropSdlWindowOfDestroyed(HWND h) {
  SDL_Window* sdl = nullptr;
  {
    Lock lock(KernelLock());
    auto w = FindWindowLocked(h);
    if (!w) return;
    sdl = w->sdl;
    w->sdl = nullptr;
  }
  if (!sdl) return;
  ForgetSdlWindow(sdl);
  gJustRestored.Forget(sdl);
  gShownUnmoved.erase(sdl);
  X11ForgetPicture(sdl);
}

// SDL's event watch, inside SDL's pump: an X pointer event, or an AltGr key's, becomes an event
// of ours in the same queue, in its order among the window events.
int WatchX(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 0;
  X11DesktopChange change = X11DesktopChangeOf(e->syswm.msg);
  if (change != X11DesktopChange::kNone) {
    SDL_Event ours{};
    ours.type = gDesktopEvent;
    ours.user.code = change == X11DesktopChange::kScreen ? kScreenChange : kManagerChange;
    if (SDL_PushEvent(&ours) <= 0) (change == X11DesktopChange::kScreen ? gScreenChanged : gManagerChanged) = true;
  }
  // The program lets go of a window X destroyed at once, before SDL acts on the unmap that told
  // of it (SDL's window events then name a window the program no longer shows): nothing more is
  // asked of the window. It is destroyed here once the pump is over.
  if (uint32_t gone = X11NoteWindowEnd(e->syswm.msg))
    if (HWND h = WindowFromXId(gone)) DropSdlWindowOfDestroyed(h);
  uint32_t keycode;
  bool down;
  if (X11AltGrKeyOf(e->syswm.msg, &keycode, &down)) {
    SDL_Event ours{};
    ours.type = gAltGrEvent;
    ours.user.code = (Sint32)(keycode << 1 | (down ? 1 : 0));
    SDL_PushEvent(&ours);
    return 0;
  }
  X11Pointer p;
  if (!X11PointerEventOf(e->syswm.msg, &p)) return 0;
  SDL_Event ours{};
  ours.type = gXPointerEvent;
  ours.user.windowID = p.window;
  ours.user.code = PointerCode(p);
  ours.user.data1 = Pack(p.x, p.y);
  ours.user.data2 = Pack(p.rootX, p.rootY);
  SDL_PushEvent(&ours);
  return 0;
}

X11Pointer FromOurEvent(const SDL_UserEvent& u) {
  X11Pointer p{};
  p.kind = (X11Pointer::Kind)(u.code & 15);
  p.button = (u.code >> 4) & 15;
  p.serial = (uint32_t)u.code >> 8 & 0xFFFFFF;
  p.window = u.windowID;
  Unpack(u.data1, &p.x, &p.y);
  Unpack(u.data2, &p.rootX, &p.rootY);
  return p;
}

// What X took away since the last pump. A window X destroyed is destroyed here too, as the
// system destroys a window (WM_DESTROY reaches its procedure). A lost connection ends the session
// of every window shown through it (WM_ENDSESSION); their SDL windows are dropped untouched: SDL
// would make X calls to let them go.
void TakeXLosses() {
  static bool sessionEnded = false;  // SDL thread
  if (X11ConnectionLost()) {
    if (sessionEnded) return;
    sessionEnded = true;
    std::vector<HWND> shown;
    {
      Lock lock(KernelLock());
      for (auto& w : TopLevelWindowsLocked()) {
        if (!w->sdl) continue;
        shown.push_back(w->handle);
        w->sdl = nullptr;
      }
    }
    for (HWND h : shown) Send(h, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
    return;
  }
  for (uint32_t id : X11TakeDestroyedWindows()) {
    HWND h = WindowFromXId(id, true);
    if (!h) continue;
    DropSdlWindowOfDestroyed(h);
    DestroyWindow(h);
  }
}

// The pointer's last place on the screen that X told of (SDL thread).
struct {
  bool known = false;
  int x = 0, y = 0;
} gLastRoot;

void XPointerEvent(X11Pointer p) {
  HWND top = WindowFromXId(p.window);
  // A button let go is where the pointer was last seen: had it moved while the button was down, X
  // would have told of that first. X itself gives the place it has when it sends the release,
  // which, when a window manager held the pointer's events back on the press, can be where the
  // pointer went after it.
  if (p.kind == X11Pointer::kRelease && gLastRoot.known) {
    p.x += gLastRoot.x - p.rootX;
    p.y += gLastRoot.y - p.rootY;
    p.rootX = gLastRoot.x;
    p.rootY = gLastRoot.y;
  }
  // On a mode's picture the pointer may have been put elsewhere since X made a move (which says
  // nothing of where it is now), or be put on the picture's edge now.
  bool move = p.kind == X11Pointer::kMove;
  bool still = move && gLastRoot.known && p.rootX == gLastRoot.x && p.rootY == gLastRoot.y;
  POINT client;
  ModePointer mode =
      top ? ModePointerEvent(top, move, still, p.rootX, p.rootY, p.serial, &client) : ModePointer::kAsMade;
  if (mode == ModePointer::kStale) return;
  gLastRoot = {true, p.rootX, p.rootY};
  if (!top) return;
  const POINT* pinned = mode == ModePointer::kAt ? &client : nullptr;
  if (move)
    MouseMotion(top, AtXPointer(top, p, pinned));
  else
    MouseButton(top, p.button, p.kind == X11Pointer::kPress, AtXPointer(top, p, pinned));
}

// One change of the desktop tells of itself in several X events (the screen's size, its outputs,
// its monitors): those that come together are acted on once, after the last of them.
void DesktopEvent(Sint32 code) {
  static Sint32 pending = 0;  // SDL thread
  pending |= code;
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 && next.type == gDesktopEvent) return;
  Sint32 now = std::exchange(pending, 0);
  DesktopChanged(now & kScreenChange, now & kManagerChange);
}

// Whether SDL's mouse event is one to take: injected, or real where X does not tell of them.
bool TakeSdlMouse(Uint32 which) { return which == kInjectedMouse || !gXPointer; }

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND top = WindowFromSdlId(e.key.windowID);
      const KeyEntry* k = ByScancode(e.key.keysym.scancode);
      if (top && k) KeyEvent(top, *k, e.type == SDL_KEYDOWN, e.key.repeat);
      break;
    }
    case SDL_TEXTINPUT:
      if (HWND top = WindowFromSdlId(e.text.windowID)) TextEvent(top, e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (HWND top = TakeSdlMouse(e.motion.which) ? WindowFromSdlId(e.motion.windowID) : nullptr)
        MouseMotion(top, AtSdlPoint(top, e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (HWND top = TakeSdlMouse(e.button.which) ? WindowFromSdlId(e.button.windowID) : nullptr)
        MouseButton(top, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, AtSdlPoint(top, e.button.x, e.button.y));
      break;
    case SDL_MOUSEWHEEL:
      if (HWND top = WindowFromSdlId(e.wheel.windowID))
        MouseWheel(top, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) gAltGrKeys.reset();
      if (HWND h = WindowFromSdlId(e.window.windowID)) WindowEvent(h, e.window);
      break;
    case SDL_DISPLAYEVENT: DesktopChanged(true, false); break;
    default:
      if (gDisplayEvent && e.type == gDisplayEvent)
        DesktopChanged(true, false, (int)(intptr_t)e.user.data1, (int)(intptr_t)e.user.data2);
      if (gXPointerEvent && e.type == gXPointerEvent) XPointerEvent(FromOurEvent(e.user));
      if (gDesktopEvent && e.type == gDesktopEvent) DesktopEvent(e.user.code);
      if (gAltGrEvent && e.type == gAltGrEvent) gAltGrKeys.set((uint32_t)e.user.code >> 1 & 255, e.user.code & 1);
      break;
  }
}

// True when the machine has a graphics card's render node. Without one, OpenGL is the
// software driver: over 50 MB of code generator and a dozen threads.
bool HaveRenderNode() {
  DIR* dri = opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (dirent* e = readdir(dri))
    if (std::strncmp(e->d_name, "renderD", 7) == 0) found = true;
  closedir(dri);
  return found;
}

bool InitSdl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C ends the program as usual
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Our frames are drawn in software already. SDL would still put a window surface on an
  // OpenGL texture where it can; without a graphics card, blit to the window directly instead.
  // The SDL_FRAMEBUFFER_ACCELERATION variable still wins.
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (!HaveRenderNode() || (software && *software && *software != '0'))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // Asked for a display, SDL may still end without one: it goes on with its off-screen driver
  // where the display cannot be opened, and fails where it finds no active RandR output (every
  // output switched off), though the X screen is there at its own size.
  const char* display = std::getenv("DISPLAY");
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  auto shown = [] {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && strcmp(d, "offscreen") != 0 && strcmp(d, "dummy") != 0;
  };
  if (display && *display && (!forced || !*forced || strcmp(forced, "x11") == 0) && !(ready && shown())) {
    std::string why = ready ? "it cannot be opened" : SDL_GetError();
    if (ready) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!(ready && shown()))
      std::fprintf(stderr, "No window on the display %s (%s): the program runs without one\n", display, why.c_str());
  }
  // No display: run headless rather than fail.
  const char* drivers[] = {"offscreen", "dummy"};
  for (const char* d : drivers) {
    if (ready) break;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, d);
    ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!ready) return false;
  Uint32 ours = SDL_RegisterEvents(4);
  if (ours == (Uint32)-1) return true;
  gDisplayEvent = ours;
  gXPointerEvent = ours + 1;
  gDesktopEvent = ours + 2;
  gAltGrEvent = ours + 3;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && strcmp(driver, "x11") == 0) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(WatchX, nullptr);
    gXPointer = true;
  }
  return true;
}

}  // namespace

std::shared_ptr<const KeyState> KeyStateNowLocked() {
  if (!gKeysShared) {
    auto now = std::make_shared<KeyState>();
    now->version = gKeysVersion;
    std::memcpy(now->keys, gKeys, sizeof gKeys);
    gKeysShared = std::move(now);
  }
  return gKeysShared;
}

WPARAM MouseKeyFlagsLocked() {
  WPARAM k = 0;
  if (gKeys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (gKeys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (gKeys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (gKeys[5] & 0x80) k |= MK_XBUTTON1;
  if (gKeys[6] & 0x80) k |= MK_XBUTTON2;
  if (gKeys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (gKeys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

bool EnsureSdl() {
  std::call_once(gSdlOnce, [] {
    gSdlThread = ThreadId();
    gSdlReady = InitSdl();
    // What the start set on this thread (its error text) SDL keeps until told, and this thread
    // may be one of the program's that ends: the starting thread's is not needed afterwards.
    SDL_TLSCleanup();
  });
  return gSdlReady;
}

bool IsSdlThread() { return gSdlReady && gSdlThread == ThreadId(); }

bool SdlVideoUsable() { return IsSdlThread() && !X11ConnectionLost(); }

void PumpSdl() {
  if (!IsSdlThread()) return;
  // Asking the display server and the channel costs system calls, and an idle loop pumps
  // several times a millisecond: ask them at most every 4 ms, a quarter of a frame at 60 Hz.
  // Events already queued (pushed ones) are taken at every pump.
  static std::chrono::steady_clock::time_point lastAsked;  // SDL thread only
  auto now = std::chrono::steady_clock::now();
  bool ask = now - lastAsked >= std::chrono::milliseconds(4);
  if (ask && !X11ConnectionLost()) {
    lastAsked = now;
    SDL_PumpEvents();
  }
  TakeXLosses();
  SyncModeWindows();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
  bool screen = gScreenChanged.exchange(false), manager = gManagerChanged.exchange(false);
  if (screen || manager) DesktopChanged(screen, manager);
  if (ask) ChannelPoll();
}

bool CreateSdlWindow(Window& w) {
  if (!EnsureSdl() || !SdlVideoUsable()) return false;  // windows of other threads stay SDL-less
  RECT ins = WindowInsets(w);
  int cw = std::max(1, (int)(w.rect.right - w.rect.left - ins.right + ins.left));
  int ch = std::max(1, (int)(w.rect.bottom - w.rect.top - ins.bottom + ins.top));
  // Never resizable: a window keeps its client size (the framework sets it back after any
  // resize), and only an emulated display mode scales.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), w.rect.left - ins.left, w.rect.top - ins.top, cw, ch, flags);
  if (!sdl) return false;
  X11WatchWindow(sdl);
  X11OfferNoMaximise(sdl);
  uint32_t xId = X11WindowId(sdl);
  {
    Lock lock(KernelLock());
    w.sdl = sdl;
    w.sdlId = SDL_GetWindowID(sdl);
    w.xId = xId;
  }
  WatchDesktop(sdl);
  return true;
}

void DestroySdlWindow(Window& w) {
  if (w.sdl && SdlVideoUsable()) {
    ForgetSdlWindow(w.sdl);
    gJustRestored.Forget(w.sdl);
    gShownUnmoved.erase(w.sdl);
    X11UnwatchWindow(w.sdl);
    X11ForgetPicture(w.sdl);
    SDL_DestroyWindow(w.sdl);
  }
  w.sdl = nullptr;
}

void SyncSdlWindow(const Window& w) {
  if (!w.sdl || !SdlVideoUsable()) return;
  if (strcmp(SDL_GetWindowTitle(w.sdl), w.title.c_str()) != 0) SDL_SetWindowTitle(w.sdl, w.title.c_str());
  if (SyncModePlacement(w)) return;
  SDL_SetWindowBordered(w.sdl, (w.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  X11OfferNoMaximise(w.sdl);  // SDL writes its own frame hints as the border changes
  Uint32 flags = SDL_GetWindowFlags(w.sdl);
  if (!w.minimized) {
    RECT ins = WindowInsets(w);
    int cw = std::max(1, (int)(w.rect.right - w.rect.left - ins.right + ins.left));
    int ch = std::max(1, (int)(w.rect.bottom - w.rect.top - ins.bottom + ins.top));
    int sw, sh, sx, sy;
    SDL_GetWindowSize(w.sdl, &sw, &sh);
    if (sw != cw || sh != ch) SDL_SetWindowSize(w.sdl, cw, ch);
    SDL_GetWindowPosition(w.sdl, &sx, &sy);
    if (sx != w.rect.left - ins.left || sy != w.rect.top - ins.top)
      SDL_SetWindowPosition(w.sdl, w.rect.left - ins.left, w.rect.top - ins.top);
  }
  // A minimised window is off the screen until it is restored: shown again here (the window
  // manager iconified it, or it lies on another desktop), it would come back by itself.
  if (w.visible && !w.minimized && !(flags & SDL_WINDOW_SHOWN)) {
    gShownUnmoved.insert(w.sdl);
    SDL_ShowWindow(w.sdl);
  }
  if (!w.visible && (flags & SDL_WINDOW_SHOWN)) SDL_HideWindow(w.sdl);
}

void SdlMinimize(SDL_Window* w, bool minimize) {
  if (!SdlVideoUsable()) return;
  if (minimize)
    SDL_MinimizeWindow(w);
  else
    SDL_RestoreWindow(w);
}

void SdlBringForward(HWND window) {
  SDL_Window* sdl = Win32GetSdlWindow(window);
  if (!sdl || !SdlVideoUsable() || X11BringForward(sdl)) return;
  SDL_RaiseWindow(sdl);
}

void SdlSetCursorVisible(bool visible) {
  if (SdlVideoUsable()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWarpCursor(HWND top, int x, int y) {
  SDL_Window* w = Win32GetSdlWindow(top);
  POINT p = ClientPointToSdl(top, x, y);
  if (w && SdlVideoUsable()) SDL_WarpMouseInWindow(w, p.x, p.y);
}

void SdlCaptureMouse(bool capture) {
  if (SdlVideoUsable()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void AskScreenSize(SDL_Window* sdl) {
  int w, h;
  if (SdlVideoUsable() && X11ScreenSize(sdl, &w, &h)) gXScreenSize = (uint64_t)(uint32_t)w << 32 | (uint32_t)h;
}

bool SdlScreenSize(int* width, int* height) {
  int colours, bits;
  if (TestScreenMetrics(width, height, &colours, &bits)) return true;
  if (!EnsureSdl()) return false;
  if (uint64_t known = gXScreenSize.load()) {
    *width = (int)(known >> 32);
    *height = (int)(uint32_t)known;
    return true;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

bool SdlScreenColours(int* bitsPerPixel, int* colours) {
  int w, h;
  if (TestScreenMetrics(&w, &h, colours, bitsPerPixel)) return true;
  // The screen's colours stay what they are while the program runs: asked once, of X, through
  // a window (SDL offers its display no other way).
  static std::atomic<int> knownBits{0}, knownColours{0};
  if (!knownBits && SdlVideoUsable()) {
    int b, c;
    if (HWND first = FirstSdlWindow(); first && X11ScreenColours(Win32GetSdlWindow(first), &b, &c)) {
      knownColours = c;
      knownBits = b;
    }
  }
  if (!knownBits) return false;
  *bitsPerPixel = knownBits;
  *colours = knownColours;
  return true;
}

void SdlPushClipboard(const std::string& utf8) {
  if (SdlVideoUsable()) SDL_SetClipboardText(utf8.c_str());
}

bool SdlPullClipboard(std::string* utf8) {
  if (!SdlVideoUsable() || !SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  *utf8 = text;
  SDL_free(text);
  return true;
}

}  // namespace win32

using namespace win32;

bool Win32EnsureSdl() { return EnsureSdl(); }

bool Win32ScreenColours(int* bitsPerPixel, int* colours) { return SdlScreenColours(bitsPerPixel, colours); }

namespace {

// The SDL window of `window`'s root and, for a client point of `window`, the point of that SDL
// window where the system would report it.
SDL_Window* RootPoint(HWND window, int* x, int* y) {
  HWND root = RootOf(window);
  if (x && y) {
    POINT p{*x, *y};
    if (root != window) {
      ClientToScreen(window, &p);
      ScreenToClient(root, &p);
    }
    p = ClientPointToSdl(root, p.x, p.y);
    *x = p.x;
    *y = p.y;
  }
  return Win32GetSdlWindow(root);
}

void PushWindowEvent(HWND window, Uint8 event, int d1 = 0, int d2 = 0) {
  SDL_Window* sdl = RootPoint(window, nullptr, nullptr);
  if (!sdl) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(sdl);
  e.window.event = event;
  e.window.data1 = d1;
  e.window.data2 = d2;
  SDL_PushEvent(&e);
}

bool gInjectedShift = false;    // the test's own Shift key, for the text a key press types
bool gInjectedControl = false;  // and its Control key, with which a key types nothing

}  // namespace

namespace TestControl {

void InjectMouseMove(HWND window, int x, int y) {
  SDL_Window* sdl = RootPoint(window, &x, &y);
  if (!sdl) return;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = kInjectedMouse;
  e.motion.windowID = SDL_GetWindowID(sdl);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void InjectMouseButton(HWND window, MouseButton button, bool down, int x, int y) {
  SDL_Window* sdl = RootPoint(window, &x, &y);
  if (!sdl) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = kInjectedMouse;
  e.button.windowID = SDL_GetWindowID(sdl);
  e.button.button = (Uint8)button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void InjectMouseWheel(HWND window, int notches, int x, int y) {
  InjectMouseMove(window, x, y);
  SDL_Window* sdl = RootPoint(window, nullptr, nullptr);
  if (!sdl) return;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(sdl);
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

void InjectMouseLeave(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_LEAVE); }

void InjectKey(HWND window, UINT virtualKey, bool down, bool extended) {
  SDL_Window* sdl = RootPoint(window, nullptr, nullptr);
  const KeyEntry* k = ByVirtualKey(virtualKey, extended);
  if (!sdl || !k) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(sdl);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = k->scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(k->scancode);
  SDL_PushEvent(&e);
  if (virtualKey == VK_SHIFT) gInjectedShift = down;
  if (virtualKey == VK_CONTROL) gInjectedControl = down;
  // A keyboard types as it is pressed: letters, digits and space bring their text (US layout),
  // unless Control is held (Ctrl+A is a command, not an "a").
  if (down && !gInjectedControl) {
    char text = 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') text = (char)(gInjectedShift ? virtualKey : virtualKey + 32);
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE) text = (char)virtualKey;
    if (text) InjectText(window, std::string(1, text));
  }
}

void InjectText(HWND window, const std::string& utf8) {
  SDL_Window* sdl = RootPoint(window, nullptr, nullptr);
  if (!sdl) return;
  // An SDL text event holds up to 31 bytes: split between whole characters.
  size_t i = 0;
  while (i < utf8.size()) {
    size_t n = 0;
    while (i + n < utf8.size()) {
      size_t len = 1;
      unsigned char c = (unsigned char)utf8[i + n];
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      if (n + len > 31) break;
      n += len;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(sdl);
    memcpy(e.text.text, utf8.data() + i, std::min(n, utf8.size() - i));
    SDL_PushEvent(&e);
    i += n;
  }
}

void InjectActivateApp(HWND window, bool active) {
  PushWindowEvent(window, active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}
void InjectMinimize(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED); }
void InjectRestore(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED); }
void InjectResize(HWND window, int w, int h) { PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, w, h); }
void InjectClose(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }
void InjectExpose(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED); }

void InjectDisplayChange(int width, int height) {
  if (!EnsureSdl()) return;
  SDL_Event e{};
  e.type = gDisplayEvent;
  e.user.data1 = (void*)(intptr_t)width;
  e.user.data2 = (void*)(intptr_t)height;
  SDL_PushEvent(&e);
}

}  // namespace TestControl
