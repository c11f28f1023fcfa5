// The X desktop beside SDL (x11_desktop.cpp keeps the X headers away from the Win32 names).
#pragma once

#include <vector>

struct SDL_Window;
struct SDL_Rect;

namespace win32 {

// True when a window manager runs on the X display of `window` (false on other video drivers).
bool X11HasWindowManager(SDL_Window* window);
// The pointer's position on the screen of `window` (false on other video drivers).
bool X11PointerPosition(SDL_Window* window, int* x, int* y);
// The pointer's position now on `window` itself, in its own coordinates (false on other video
// drivers, or when the pointer is on another screen).
bool X11PointerInWindow(SDL_Window* window, int* x, int* y);
// Where `window` itself lies on the screen now, a window manager's frame around it or not
// (false on other video drivers).
bool X11WindowOrigin(SDL_Window* window, int* x, int* y);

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

}  // namespace win32
