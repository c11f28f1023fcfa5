// The X desktop beside SDL (x11_desktop.cpp keeps the X headers away from the Win32 names).
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;
struct SDL_Rect;

namespace win32 {

// True when a window manager runs on the X display of `window` (false on other video drivers).
bool X11HasWindowManager(SDL_Window* window);
// True when `window` is on an X display where no window manager runs (false on other video
// drivers).
bool X11BareDisplay(SDL_Window* window);
// The pointer's position on the screen of `window` (false on other video drivers).
bool X11PointerPosition(SDL_Window* window, int* x, int* y);
// Where `window` itself lies on the screen now, a window manager's frame around it or not
// (false on other video drivers).
bool X11WindowOrigin(SDL_Window* window, int* x, int* y);
// The size `window` has on the screen now (false on other video drivers).
bool X11WindowSize(SDL_Window* window, int* width, int* height);
// How far the frame a window manager put around `window` reaches left of and above it
// (_NET_FRAME_EXTENTS; false when it names none).
bool X11FrameOffset(SDL_Window* window, int* left, int* top);

// Tells the window manager that `window`, when framed, can be neither resized nor maximised
// (_MOTIF_WM_HINTS: its functions and its frame's buttons), as its fixed size hints already say
// it cannot be resized: a window manager may still offer a maximise button that does nothing.
// A borderless window keeps SDL's hints. False on other video drivers.
bool X11OfferNoMaximise(SDL_Window* window);

// Keeps the pointer in `area` of the screen (bars around it let it in, never out), or lets it go
// (null). SDL bars a full-screen window's picture where SDL counts the window, at its one
// display's corner, not at the monitor it is on. False on other video drivers.
bool X11ConfinePointer(SDL_Window* window, const SDL_Rect* area);

// A monitor of the X screen, in screen coordinates.
struct X11Monitor {
  int x, y, width, height;
  bool primary;
};
// The monitors X reports on the screen of `window` (RandR; false on other video drivers, or
// when X reports none).
bool X11Monitors(SDL_Window* window, std::vector<X11Monitor>* monitors);

// A pointer event as X made it: its place on its window then, and on the screen.
struct X11Pointer {
  enum Kind { kMove, kPress, kRelease } kind;
  int button;          // SDL's number for presses and releases: 1 left, 2 middle, 3 right, 4 and 5 X
  uint32_t window;     // the X window it happened on
  int x, y;            // on that window, where it lay then
  int rootX, rootY;    // on the screen
  uint32_t serial;     // the low 24 bits of the last request of ours X had taken when it made it
};
// The pointer event an X event brought (SDL_SYSWMEVENT) that SDL turns into mouse motion or a
// button (false for any other event, the wheel's buttons among them). Only inside an event
// filter or watch: the extension events' data lives no longer.
bool X11PointerEventOf(const SDL_SysWMmsg* message, X11Pointer* pointer);
// Puts the pointer at a point of the screen of `window`; the low 24 bits of the request's serial:
// the pointer's events made before it have an earlier one (false on other video drivers).
bool X11WarpPointer(SDL_Window* window, int x, int y, uint32_t* serial);
// Whether an event's serial (X11Pointer::serial) comes before `serial` (both of 24 bits).
inline bool X11Before(uint32_t event, uint32_t serial) {
  uint32_t ahead = (serial - event) & 0xFFFFFF;
  return ahead != 0 && ahead < 0x800000;
}
// The X window of an SDL window (0 on other video drivers).
uint32_t X11WindowId(SDL_Window* window);

// Asks X to tell of the desktop's changes on the display of `window`: the screen's size and its
// monitors (X reconfigures the root window for each) and a window manager that starts or stops
// (it names itself and its windows on the root window; the window it names itself by goes when
// it ends). Asked again once a window manager started, to watch that one. False on other video
// drivers.
bool X11WatchDesktop(SDL_Window* window);
// What an X event (SDL_SYSWMEVENT) tells of the desktop: nothing, a change of the screen or its
// monitors, or one of the window manager (it may have started or stopped).
enum class X11DesktopChange { kNone, kScreen, kWindowManager };
X11DesktopChange X11DesktopChangeOf(const SDL_SysWMmsg* message);
// The X screen's size now (SDL keeps the size it first saw). False on other video drivers.
bool X11ScreenSize(SDL_Window* window, int* width, int* height);
// Whether the window manager that runs has taken `window` in (it lists it among its windows).
bool X11Managed(SDL_Window* window);
// Takes the full-screen state out of `window`'s own list of states, where no window manager runs
// to do it on request: a window manager that starts later would apply it. False on other video
// drivers.
bool X11DropFullScreenState(SDL_Window* window);
// Raises `window` and gives it the keyboard, as the person asked (a second start of the program
// brings the first forward): through the window manager where one runs (a minimised window comes
// back), else directly. False on other video drivers.
bool X11BringForward(SDL_Window* window);

}  // namespace win32
