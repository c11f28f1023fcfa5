// The seam between the Win32 stand-in and the other SDL users of platform/ (the display).
#pragma once

#include <SDL.h>

#include "platform/win32/win32.h"

// The SDL window behind a top-level window; null for child, message-only and unknown windows
// (use GetAncestor(window, GA_ROOT) to reach the one a child is drawn in).
SDL_Window* Win32GetSdlWindow(HWND window);

// The window a device context from GetDC or BeginPaint belongs to (null for the screen's).
HWND Win32WindowFromDC(HDC dc);

// Starts SDL's video once, on the calling thread when nothing has (it becomes the SDL thread);
// false when no driver works. The sound device calls it before it starts SDL's audio thread:
// SDL changes its list of hints unguarded while its video starts, and reads that list on the
// audio thread as it starts.
bool Win32EnsureSdl();

// The real screen's bits a pixel and palette colours as GetDeviceCaps answers them (-1 colours:
// true colour, no palette); false while they are not known (before the first SDL window).
bool Win32ScreenColours(int* bitsPerPixel, int* colours);

// The exclusive display mode the display stand-in emulates for its full-screen window. While a
// mode is set, the Win32 stand-in answers in the mode's space (screen metrics, work area, device
// caps, cursor and window positions: a real screen of that size) and converts only where it
// calls SDL; the window's SDL window covers the real screen, shows the mode's picture at the
// largest uniform scale that fits, centred, keeps the pointer on it and hides the X pointer.
// A width of 0 ends the mode. Applied to the SDL window at its next sync or pump.
void Win32SetDisplayMode(HWND window, int width, int height);
// The mode set for `window` (false: none).
bool Win32GetDisplayMode(HWND window, int* width, int* height);
// The size of a mode's window on the screen, given SDL's count of it (the size of its SDL window
// or window surface): never more, but less where the count is stale. Restored from a minimise, SDL
// counts a full-screen window at its one display's size, all monitors together, while the window
// manager keeps it on its monitor.
void Win32ModeWindowSize(HWND window, int* width, int* height);
// Where a mode's picture lies in an SDL window of the given size.
SDL_Rect Win32ModePicture(int windowWidth, int windowHeight, int modeWidth, int modeHeight);
