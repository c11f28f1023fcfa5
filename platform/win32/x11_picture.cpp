// Pictures put into an X window by us, and the colours of the X screen. Each channel of a 32-bit
// xRGB pixel is scaled to the width of the visual's mask (8 bits to 10 on a 30-bit screen, with
// rounding, so white stays white) through one table a channel, and the rows are handed to X
// with XPutImage in the server's byte order. A direct-colour visual goes through the window's
// colour map, which SDL fills with a straight ramp when it makes the window.
#include "platform/win32/x11_picture.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <map>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace win32 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

Display* DisplayOf(SDL_Window* window, ::Window* own) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  *own = info.info.x11.window;
  return info.info.x11.display;
}

int LowBit(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}

int Bits(unsigned long m) {
  int n = 0;
  for (; m; m >>= 1) n += (int)(m & 1);
  return n;
}

// A visual that shows true colour: each channel its own mask, 15 bits of colour or more.
bool TrueColour(const Visual* v, int depth) {
  return v && (v->c_class == TrueColor || v->c_class == DirectColor) && depth >= 15 &&
         Bits(v->red_mask) + Bits(v->green_mask) + Bits(v->blue_mask) >= 15;
}

// What putting pictures into one window needs, found once (SDL thread).
struct Target {
  ::Window own = 0;
  bool usable = false;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  uint32_t channel[3][256];  // blue, green, red: an 8-bit value in the visual's place
  std::vector<char> rows;    // one rectangle's pixels in the server's format
};

std::map<SDL_Window*, Target>& Targets() {
  static std::map<SDL_Window*, Target> targets;  // SDL thread
  return targets;
}

Target* TargetOf(SDL_Window* window, Display** display) {
  ::Window own = 0;
  *display = DisplayOf(window, &own);
  if (!*display) return nullptr;
  Target& t = Targets()[window];
  if (t.own == own) return t.usable ? &t : nullptr;
  if (t.gc) XFreeGC(*display, t.gc);
  t = Target{};
  t.own = own;
  XWindowAttributes a;
  if (!XGetWindowAttributes(*display, own, &a) || !TrueColour(a.visual, a.depth)) return nullptr;
  t.visual = a.visual;
  t.depth = a.depth;
  const unsigned long masks[3] = {a.visual->blue_mask, a.visual->green_mask, a.visual->red_mask};
  for (int c = 0; c < 3; ++c) {
    uint32_t top = (1u << Bits(masks[c])) - 1;
    for (uint32_t v = 0; v < 256; ++v) t.channel[c][v] = ((v * top + 127) / 255) << LowBit(masks[c]);
  }
  t.gc = XCreateGC(*display, own, 0, nullptr);
  t.usable = t.gc != nullptr;
  return t.usable ? &t : nullptr;
}

bool HostIsLsbFirst() {
  const uint16_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

}  // namespace

bool X11ScreenColours(SDL_Window* window, int* bitsPerPixel, int* colours) {
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (!display) return false;
  int screen = DefaultScreen(display);
  int depth = DefaultDepth(display, screen);
  if (TrueColour(DefaultVisual(display, screen), depth)) {
    *bitsPerPixel = 32;
    *colours = -1;
  } else {
    *bitsPerPixel = depth;
    *colours = depth < 31 ? 1 << depth : -1;
  }
  return true;
}

bool X11CanShowPictures(SDL_Window* window) {
  Display* display = nullptr;
  return TargetOf(window, &display) != nullptr;
}

bool X11PutPicture(SDL_Window* window, const uint32_t* pixels, int pitch, const SDL_Rect* rects, int count) {
  Display* display = nullptr;
  Target* t = TargetOf(window, &display);
  if (!t) return false;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    if (r.w <= 0 || r.h <= 0) continue;
    XImage* image = XCreateImage(display, t->visual, (unsigned)t->depth, ZPixmap, 0, nullptr, (unsigned)r.w,
                                 (unsigned)r.h, 32, 0);
    if (!image) return false;
    t->rows.resize((size_t)image->bytes_per_line * r.h);
    image->data = t->rows.data();
    bool native = image->byte_order == (HostIsLsbFirst() ? LSBFirst : MSBFirst);
    for (int y = 0; y < r.h; ++y) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                             (size_t)(r.y + y) * pitch) + r.x;
      char* out = image->data + (size_t)y * image->bytes_per_line;
      for (int x = 0; x < r.w; ++x) {
        uint32_t p = in[x];
        uint32_t v = t->channel[0][p & 0xFF] | t->channel[1][(p >> 8) & 0xFF] | t->channel[2][(p >> 16) & 0xFF];
        if (native && image->bits_per_pixel == 32)
          reinterpret_cast<uint32_t*>(out)[x] = v;
        else if (native && image->bits_per_pixel == 16)
          reinterpret_cast<uint16_t*>(out)[x] = (uint16_t)v;
        else
          XPutPixel(image, x, y, v);
      }
    }
    XPutImage(display, t->own, t->gc, image, 0, 0, r.x, r.y, (unsigned)r.w, (unsigned)r.h);
    image->data = nullptr;  // ours: XDestroyImage would free it
    XDestroyImage(image);
  }
  XFlush(display);
  return true;
}

void X11ForgetPicture(SDL_Window* window) {
  auto it = Targets().find(window);
  if (it == Targets().end()) return;
  ::Window own = 0;
  Display* display = DisplayOf(window, &own);
  if (display && it->second.gc) XFreeGC(display, it->second.gc);
  Targets().erase(it);
}
#else
bool X11ScreenColours(SDL_Window*, int*, int*) { return false; }
bool X11CanShowPictures(SDL_Window*) { return false; }
bool X11PutPicture(SDL_Window*, const uint32_t*, int, const SDL_Rect*, int) { return false; }
void X11ForgetPicture(SDL_Window*) {}
#endif

}  // namespace win32
