// Pictures put into an X window by us where SDL cannot: SDL 2.26 makes no window surface for an
// X visual whose pixel format it does not know (30 bits a pixel, 10 a channel; 8 bits), and
// what the colours of the X screen are (x11_picture.cpp keeps the X headers away from the Win32
// names).
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Rect;

namespace win32 {

// The X screen of `window` as a Win32 desktop counts it: 32 bits a pixel and no palette (-1
// colours) where its default visual shows true colour (15 bits of colour or more), else its depth
// and the colours of one palette. False on other video drivers.
bool X11ScreenColours(SDL_Window* window, int* bitsPerPixel, int* colours);

// Whether we can put true-colour pictures into `window` (its visual has 15 bits of colour or
// more, true or direct colour). False on other video drivers.
bool X11CanShowPictures(SDL_Window* window);
// Puts `count` rectangles of `pixels` (rows of 32-bit xRGB, `pitch` bytes apart, the window's
// size) into the window at the same places, in the window's own pixel format.
bool X11PutPicture(SDL_Window* window, const uint32_t* pixels, int pitch, const SDL_Rect* rects, int count);
// Lets go of what putting pictures into `window` kept (before SDL destroys it).
void X11ForgetPicture(SDL_Window* window);

}  // namespace win32
