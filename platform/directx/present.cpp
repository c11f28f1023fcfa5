// Presenting: the visible surface goes into the SDL window behind the Win32 window (main thread
// only), every present is kept as the last frame and optionally written to a PNG (capture hook).
#include "platform/directx/present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "platform/directx/ddraw.h"
#include "platform/directx/directx_test_control.h"
#include "platform/directx/picture_scaler.h"
#include "platform/win32/heap.h"
#include "platform/win32/user.h"

#if __has_include("platform/win32/sdl_window.h")
#include "platform/win32/sdl_window.h"
#include "platform/win32/x11_picture.h"
#define ORVELLA_DX_HAVE_WIN32_SDL 1
#endif

namespace {

// A rectangle of the frame whose pixels an upload carries, and the part of it that changed.
struct TPatch {
  RECT rect{0, 0, 0, 0}, changed{0, 0, 0, 0};
  std::vector<uint32_t> pixels;  // rect's pixels, rows packed
};

struct CaptureState {
  std::mutex mutex;  // guards every field
  std::string path;
  bool envRead = false;
  std::vector<uint32_t> frame;  // the visible area as last presented
  std::vector<uint32_t> row;    // scratch: one row of a present, converted, before it is compared
  int width = 0, height = 0;
  POINT origin{0, 0};  // of the visible area on the surface
  // What changed and the window has not shown yet (frame coordinates); all of it when `all`.
  std::vector<RECT> pending;
  bool all = false;
  HWND pendingWindow = nullptr;
  int count = 0;
  bool ownWindow = false;
  std::string title = "Orvella";
  SDL_Window* window = nullptr;  // main thread only, read and made without the mutex
};

CaptureState& Capture() {
  static CaptureState state;
  return state;
}

// Pending parts beyond this many are merged into one: each part costs a call and its margins.
constexpr size_t kMaxPendingParts = 16;

// The caller holds the capture state's mutex.
void AddPendingLocked(const RECT& r) {
  auto& c = Capture();
  if (c.all || r.left >= r.right || r.top >= r.bottom) return;
  c.pending.push_back(r);
  if (c.pending.size() <= kMaxPendingParts) return;
  RECT u = c.pending[0];
  for (const RECT& p : c.pending)
    u = RECT{std::min(u.left, p.left), std::min(u.top, p.top), std::max(u.right, p.right), std::max(u.bottom, p.bottom)};
  c.pending.assign(1, u);
}

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The pixels the blit put at [x0, x1) of row y (surface coordinates), as ARGB into `out`; those
// it did not reach are left alone. Nearest pixels, sampled at their centres, as the blit took them.
void BlitRow(const dx::TBlitSource& blit, LONG y, LONG x0, LONG x1, uint32_t* out) {
  const RECT& to = blit.to;
  const RECT& from = blit.from;
  if (y < to.top || y >= to.bottom) return;
  LONG dw = to.right - to.left, dh = to.bottom - to.top, sw = from.right - from.left, sh = from.bottom - from.top;
  IDirectDrawSurface7* source = blit.source;
  const dx::FormatInfo& f = source->Format();
  LONG sy = from.top + (LONG)(((int64_t)(2 * (y - to.top) + 1) * sh) / (2 * dh));
  const uint8_t* line = source->Pixels() + (size_t)sy * source->Pitch();
  for (LONG x = std::max(x0, to.left); x < std::min(x1, to.right); ++x) {
    LONG sx = from.left + (LONG)(((int64_t)(2 * (x - to.left) + 1) * sw) / (2 * dw));
    out[x - x0] = dx::ToArgb(f, dx::ReadRaw(line + (size_t)sx * f.bytes, f.bytes));
  }
}

// Where the window shows the frame: 1:1 at its top-left corner, or, for the window of an
// emulated display mode, as the mode's picture scaled into the window. The surface is SDL's own
// for the window, or, where SDL has none for the window's X visual, ours, which X takes the
// changed parts of (`own`).
struct TTarget {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  bool own = false;
  int surfaceWidth = 0, surfaceHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  bool scaled = false;
  SDL_Rect picture{0, 0, 0, 0};
  bool operator==(const TTarget& o) const {
    return window == o.window && surface == o.surface && own == o.own && surfaceWidth == o.surfaceWidth &&
           surfaceHeight == o.surfaceHeight && frameWidth == o.frameWidth && frameHeight == o.frameHeight &&
           scaled == o.scaled && SDL_RectEquals(&picture, &o.picture);
  }
};

// What one upload to the window needs, taken out of the capture state under its mutex so that
// SDL is called without it (SDL calls back into PresentPending while holding its own locks).
struct TUpload {
  std::vector<TPatch> patches;
  bool all = false;  // the whole frame: the window is drawn anew
};

// Main-thread state of the uploads: what the window shows and the scaler of the picture.
struct TShown {
  TTarget target;
  std::atomic<bool> stale{true};  // the window lost what it showed (exposed, resized)
  dx::TPictureScaler scaler;
  std::vector<uint32_t> scratch;
  // The window SDL has no surface for, and ours in its place (the window's size).
  SDL_Window* refused = nullptr;
  SDL_Surface* own = nullptr;
  SDL_Window* unshown = nullptr;  // the window said to show nothing (once)
};

TShown& Shown() {
  static TShown shown;
  return shown;
}

// The caller holds the capture state's mutex. Scaled pictures read one frame pixel around each
// changed one.
TUpload TakeUploadLocked(bool all, bool scaled) {
  auto& c = Capture();
  TUpload u;
  u.all = all || c.all;
  std::vector<RECT> parts = u.all ? std::vector<RECT>{RECT{0, 0, c.width, c.height}} : c.pending;
  c.pending.clear();
  c.all = false;
  int margin = scaled && !u.all ? 1 : 0;
  for (const RECT& changed : parts) {
    TPatch p;
    p.changed = changed;
    p.rect = RECT{std::max<LONG>(changed.left - margin, 0), std::max<LONG>(changed.top - margin, 0),
                  std::min<LONG>(changed.right + margin, c.width), std::min<LONG>(changed.bottom + margin, c.height)};
    int w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
    if (w <= 0 || h <= 0) continue;
    p.pixels.resize((size_t)w * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(p.pixels.data() + (size_t)y * w, c.frame.data() + (size_t)(p.rect.top + y) * c.width + p.rect.left,
                  (size_t)w * 4);
    u.patches.push_back(std::move(p));
  }
  return u;
}

// SDL's last failure was an allocation (its own words for one, SDL_OutOfMemory's).
bool ShortOfMemory() { return std::strcmp(SDL_GetError(), "Out of memory") == 0; }

// Main thread only (the window of our own is made and used there).
SDL_Window* WindowFor(HWND window, int frameWidth, int frameHeight) {
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  if (window) {
    if (SDL_Window* w = Win32GetSdlWindow(window)) return w;
  }
#endif
  auto& c = Capture();
  bool own;
  std::string title;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    own = c.ownWindow;
    title = c.title;
  }
  if (!own) return nullptr;
  if (!c.window) {
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
    if (!Win32EnsureSdl()) return nullptr;
#else
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
#endif
    c.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frameWidth, frameHeight,
                                SDL_WINDOW_SHOWN);
  }
  return c.window;
}

// The surface of ours in place of SDL's for `window`, of the window's size, where X takes our
// pictures (main thread). Null, said once, where it cannot show them either: then the window
// stays as X left it.
SDL_Surface* OwnSurface(SDL_Window* window) {
  auto& shown = Shown();
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  if (win32::X11CanShowPictures(window)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (shown.own && shown.own->w == w && shown.own->h == h) return shown.own;
    SDL_FreeSurface(shown.own);
    shown.own = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888) : nullptr;
    return shown.own;
  }
#endif
  if (shown.unshown != window) {
    shown.unshown = window;
    std::fprintf(stderr, "display stand-in: the window cannot show the picture on this screen (%s)\n", SDL_GetError());
  }
  return nullptr;
}

// Main thread, without the capture state's mutex.
TTarget TargetFor(HWND window, int frameWidth, int frameHeight) {
  TTarget t;
  t.frameWidth = frameWidth;
  t.frameHeight = frameHeight;
  t.window = WindowFor(window, frameWidth, frameHeight);
  if (!t.window) return t;
  auto& shown = Shown();
  // SDL asked once: it has no surface for a visual whose format it does not know. One it could not
  // make for want of memory is no such refusal, nor a screen that cannot show pictures: the process
  // is short of memory, which is noted (the program ends in order), and SDL is asked again later.
  if (shown.refused != t.window) {
    SDL_ClearError();
    t.surface = SDL_GetWindowSurface(t.window);
    if (!t.surface && ShortOfMemory()) {
      Win32NoteOutOfMemory("the display");
      return t;
    }
    if (!t.surface) shown.refused = t.window;
  }
  if (!t.surface) {
    t.surface = OwnSurface(t.window);
    t.own = t.surface != nullptr;
  }
  if (!t.surface) return t;
  t.surfaceWidth = t.surface->w;
  t.surfaceHeight = t.surface->h;
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  int modeWidth = 0, modeHeight = 0;
  if (window && Win32GetDisplayMode(window, &modeWidth, &modeHeight)) {
    t.scaled = true;
    int w = t.surfaceWidth, h = t.surfaceHeight;
    Win32ModeWindowSize(window, &w, &h);
    t.picture = Win32ModePicture(w, h, frameWidth, frameHeight);
  }
#endif
  return t;
}

bool IsXrgb(const SDL_Surface* s) {
  return s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000u && s->format->Gmask == 0xFF00u &&
         s->format->Bmask == 0xFFu;
}

// Copies `pixels` (w x h ARGB, rows packed) into the surface at (x, y), clipped.
void PutPixels(SDL_Surface* surface, const uint32_t* pixels, int w, int h, int x, int y) {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!src) return;
  SDL_Rect to{x, y, w, h};
  SDL_BlitSurface(src, nullptr, surface, &to);
  SDL_FreeSurface(src);
}

// Draws an upload into the target's surface; returns the window rectangles it changed.
std::vector<SDL_Rect> Draw(const TTarget& t, const TUpload& u) {
  std::vector<SDL_Rect> changed;
  SDL_Surface* ws = t.surface;
  if (!t.scaled) {
    for (const TPatch& p : u.patches) {
      int w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
      PutPixels(ws, p.pixels.data(), w, h, p.rect.left, p.rect.top);
      SDL_Rect r{(int)p.rect.left, (int)p.rect.top, w, h}, bounds{0, 0, ws->w, ws->h};
      if (SDL_IntersectRect(&r, &bounds, &r)) changed.push_back(r);
    }
    return changed;
  }
  auto& shown = Shown();
  shown.scaler.SetSizes(t.frameWidth, t.frameHeight, t.picture.w, t.picture.h);
  if (u.all) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));  // the bars
  bool direct = IsXrgb(ws) && SDL_LockSurface(ws) == 0;
  for (const TPatch& p : u.patches) {
    RECT part = shown.scaler.PictureFor(p.changed);
    int w = part.right - part.left, h = part.bottom - part.top;
    if (w <= 0 || h <= 0) continue;
    int patchWidth = p.rect.right - p.rect.left;
    if (direct) {
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ws->pixels) +
                                              (size_t)(t.picture.y + part.top) * ws->pitch) +
                  t.picture.x + part.left;
      shown.scaler.Scale(p.pixels.data(), p.rect, patchWidth, part, out, ws->pitch / 4);
    } else {
      shown.scratch.resize((size_t)w * h);
      shown.scaler.Scale(p.pixels.data(), p.rect, patchWidth, part, shown.scratch.data(), w);
      PutPixels(ws, shown.scratch.data(), w, h, t.picture.x + (int)part.left, t.picture.y + (int)part.top);
    }
    changed.push_back(SDL_Rect{t.picture.x + (int)part.left, t.picture.y + (int)part.top, w, h});
  }
  if (direct) SDL_UnlockSurface(ws);
  if (u.all) changed.assign(1, SDL_Rect{0, 0, ws->w, ws->h});
  return changed;
}

}  // namespace

namespace dx {

namespace {

std::atomic<bool> gWatching{false};
thread_local bool tUploading = false;  // the upload itself pumps events for a window of our own
std::atomic<std::thread::id> gMainThread{};

// SDL calls this for every event it queues; events from the system arrive on the main thread
// while the message pump runs, which is where a pending upload can be done. A window that was
// exposed or resized shows nothing of ours any more: it is drawn anew.
int WatchEvents(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT &&
      (e->window.event == SDL_WINDOWEVENT_EXPOSED || e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
       e->window.event == SDL_WINDOWEVENT_SHOWN))
    Shown().stale = true;
  if (!tUploading && std::this_thread::get_id() == gMainThread.load()) PresentPending();
  return 0;
}

// Shows what changed of the frame in the window (main thread). `present` counts it as a present.
void ShowChanges(bool present) {
  auto& c = Capture();
  auto& shown = Shown();
  HWND window;
  int width, height;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if ((c.pending.empty() && !c.all && !shown.stale) || c.frame.empty()) return;
    window = c.pendingWindow;
    width = c.width;
    height = c.height;
  }
  TTarget target = TargetFor(window, width, height);
  bool all = shown.stale.exchange(false) || !(target == shown.target);
  TUpload upload;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.width != width || c.height != height) return;  // another size came meanwhile: its own upload follows
    if (present) ++c.count;  // the window shows it now: a present of its own
    upload = TakeUploadLocked(all, target.scaled);
  }
  if (!target.surface) return;
  shown.target = target;
  std::vector<SDL_Rect> changed = Draw(target, upload);
  if (!changed.empty() && !target.own) SDL_UpdateWindowSurfaceRects(target.window, changed.data(), (int)changed.size());
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  if (!changed.empty() && target.own)
    win32::X11PutPicture(target.window, static_cast<const uint32_t*>(target.surface->pixels), target.surface->pitch,
                         changed.data(), (int)changed.size());
#endif
  if (target.window == c.window) SDL_PumpEvents();
}

}  // namespace

void PresentSurface(IDirectDrawSurface7* surface, const RECT& rect, HWND window, bool onMainThread,
                    const TBlitSource* blit) {
  // What the screen shows: the whole surface in full screen, else the window's whole client area
  // wherever the window lies (the blitted rectangle, on the surface, when the window is unknown).
  const RECT bounds{0, 0, (LONG)surface->Width(), (LONG)surface->Height()};
  RECT r = Intersection(rect, bounds);
  if (surface->FlipPartner()) {
    r = bounds;
  } else if (window) {
    RECT client;
    POINT origin = {0, 0};
    if (GetClientRect(window, &client) && ClientToScreen(window, &origin))
      r = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  if (r.left >= r.right || r.top >= r.bottom) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  auto& c = Capture();
  std::unique_lock<std::mutex> lock(c.mutex);
  if (!c.envRead) {
    c.envRead = true;
    if (const char* env = std::getenv("ORVELLA_DX_CAPTURE"); env && *env && c.path.empty()) c.path = env;
  }
  // Only the blitted part can have changed (a flip passes the whole surface), unless the
  // visible area moved; of that, only the pixels that differ from the last frame go to the
  // window, so an unchanged frame or the mouse cursor's move costs its own pixels.
  RECT dirty = r;
  bool same = c.count > 0 && c.width == w && c.height == h && c.origin.x == r.left && c.origin.y == r.top;
  if (same) {
    dirty = Intersection(blit ? blit->to : rect, r);
    if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) return;
  } else {
    c.frame.assign((size_t)w * h, 0);
    c.width = w;
    c.height = h;
    c.origin = POINT{r.left, r.top};
    c.pending.clear();
    c.all = true;
  }
  int dw = dirty.right - dirty.left;
  std::vector<uint32_t>& row = c.row;
  row.resize((size_t)dw);
  RECT run{0, 0, 0, 0};  // changed rows next to each other, as one rectangle
  for (LONG y = dirty.top; y < dirty.bottom; ++y) {
    uint32_t* out = c.frame.data() + (size_t)(y - r.top) * w + (dirty.left - r.left);
    // Past the surface's edges only a blit tells what the window shows; elsewhere it keeps what it had.
    std::memcpy(row.data(), out, (size_t)dw * 4);
    LONG inLeft = std::max(dirty.left, bounds.left), inRight = std::min(dirty.right, bounds.right);
    bool onSurface = y >= bounds.top && y < bounds.bottom && inLeft < inRight;
    if (onSurface)
      RowToArgb(surface->Format(),
                surface->Pixels() + (size_t)y * surface->Pitch() + (size_t)inLeft * surface->Format().bytes,
                row.data() + (inLeft - dirty.left), (int)(inRight - inLeft));
    if (blit && (!onSurface || dirty.left < inLeft || inRight < dirty.right)) {
      LONG end = onSurface ? inLeft : dirty.right;
      BlitRow(*blit, y, dirty.left, end, row.data());
      if (onSurface) BlitRow(*blit, y, inRight, dirty.right, row.data() + (inRight - dirty.left));
    }
    int first = 0, last = dw - 1;
    for (uint32_t& p : row) p |= 0xFF000000u;
    while (first < dw && row[(size_t)first] == out[first]) ++first;
    if (first == dw) continue;
    while (row[(size_t)last] == out[last]) --last;
    std::memcpy(out + first, row.data() + first, (size_t)(last - first + 1) * 4);
    LONG x0 = dirty.left - r.left + first, x1 = dirty.left - r.left + last + 1, fy = y - r.top;
    if (run.bottom == fy && run.right > run.left) {
      run.left = std::min(run.left, x0);
      run.right = std::max(run.right, x1);
      run.bottom = fy + 1;
    } else {
      AddPendingLocked(run);
      run = RECT{x0, fy, x1, fy + 1};
    }
  }
  AddPendingLocked(run);
  ++c.count;
  if (!c.path.empty()) TestControl::Display::WritePng(c.path, c.frame.data(), w, h, w);
  c.pendingWindow = window;
  // The window is only touched on the main thread: other threads leave the upload to its next event.
  if (!onMainThread) return;
  lock.unlock();
  gMainThread = std::this_thread::get_id();
  if (!gWatching.exchange(true) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_AddEventWatch(WatchEvents, nullptr);
  else if (!SDL_WasInit(SDL_INIT_VIDEO)) gWatching = false;
  tUploading = true;
  ShowChanges(false);
  tUploading = false;
}

void PresentPending() {
  tUploading = true;
  ShowChanges(true);
  tUploading = false;
}

void SetScreenMode(HWND window, DWORD width, DWORD height) {
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  if (window && IsWindow(window)) {
    Win32SetDisplayMode(window, (int)width, (int)height);
    // The mode's window covers the screen, as the system sizes it when the mode changes.
    if (width) SetWindowPos(window, nullptr, 0, 0, (int)width, (int)height, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
#endif
  if (Capture().window) SDL_SetWindowFullscreen(Capture().window, width ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace dx

namespace TestControl {
namespace Display {

void ResetCapture() {
  auto& c = Capture();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.path.clear();
  c.envRead = true;
  c.frame.clear();
  c.width = c.height = 0;
  c.pending.clear();
  c.all = false;
  c.count = 0;
}

void SetCapturePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(Capture().mutex);
  Capture().path = path;
  Capture().envRead = true;
}

bool GetLastPresentedFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
  auto& c = Capture();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.count == 0) return false;
  pixels = c.frame;
  width = c.width;
  height = c.height;
  return true;
}

int GetPresentCount() {
  std::lock_guard<std::mutex> lock(Capture().mutex);
  return Capture().count;
}

void UseOwnWindow(bool own, const char* title) {
  std::lock_guard<std::mutex> lock(Capture().mutex);
  Capture().ownWindow = own;
  if (title) Capture().title = title;
}

}  // namespace Display
}  // namespace TestControl
