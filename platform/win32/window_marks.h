// Marks on SDL windows that last a while on SDL's clock: what the system does to a window just
// after something happened to it (left a full screen, came back from a minimise) is taken
// differently for that while. SDL thread only.
#pragma once

#include <SDL.h>

#include <map>

namespace win32 {

class WindowMarks {
 public:
  explicit WindowMarks(Uint32 lastsMs) : mLastsMs(lastsMs) {}
  void Mark(SDL_Window* sdl) { mUntil[sdl] = SDL_GetTicks() + mLastsMs; }
  // Whether `sdl` was marked less than the while ago (an old mark is forgotten here).
  bool Marked(SDL_Window* sdl) {
    auto it = mUntil.find(sdl);
    if (it == mUntil.end()) return false;
    if (!SDL_TICKS_PASSED(SDL_GetTicks(), it->second)) return true;
    mUntil.erase(it);
    return false;
  }
  void Forget(SDL_Window* sdl) { mUntil.erase(sdl); }

 private:
  Uint32 mLastsMs;
  std::map<SDL_Window*, Uint32> mUntil;  // until when (SDL ticks)
};

}  // namespace win32
