// The X desktop beside SDL (x11_desktop.cpp keeps the X headers away from the Win32 names).
#pragma once

struct SDL_Window;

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

}  // namespace win32
