// Showing the primary surface: upload into the SDL window of the Win32 stand-in (main thread),
// full-screen switching, and the capture hook behind TestControl::Display.
#pragma once

#include "platform/directx/ddraw_types.h"

namespace dx {

// A blit onto the visible surface, as far as it went: `to` (on the surface's coordinates, not
// clipped to it) shows `from` of `source`, stretched with nearest pixels.
struct TBlitSource {
  IDirectDrawSurface7* source;
  RECT from, to;
};

// Shows `rect` of `surface` (the visible surface) in the window. The caller holds the surface's
// pixel lock, and the source's when `blit` is given: the part of a window past the screen's
// edges, which the surface does not hold, is taken from the blit's source. Uploads only on the
// thread that created the DirectDraw object.
void PresentSurface(IDirectDrawSurface7* surface, const RECT& rect, HWND window, bool onMainThread,
                    const TBlitSource* blit = nullptr);
// Uploads what other threads drew on the visible surface since the last upload (main thread).
// Runs from SDL's event watch while the message pump runs; the pump may also call it directly.
void PresentPending();
// The exclusive display mode set for the window (width 0: none): the window covers the screen of
// that size, which the real screen shows scaled to fit.
void SetScreenMode(HWND window, DWORD width, DWORD height);

}  // namespace dx
