// This process's own window on a real X screen (an Xvfb of the test's own), for the platform
// tests that watch what X does with it.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"

namespace xwindow {

inline void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A visible 480x360 popup (or window of `style`) named `name` at 100,100, made once this
// process's SDL is pointed at `screen` (SDL starts with the first window), and the X id it has
// there; nullptr and no id when X never shows it.
inline HWND Open(const realscreen::XScreen& screen, const char* name, WNDPROC proc, std::string* id,
                 DWORD style = WS_POPUP) {
  unsetenv("SDL_VIDEODRIVER");
  setenv("DISPLAY", screen.Display().c_str(), 1);
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  if (RegisterClassA(&wc) == 0) return nullptr;
  HWND window = CreateWindowExA(WS_EX_APPWINDOW, name, name, style | WS_VISIBLE, 100, 100, 480, 360, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  id->clear();
  bool shown = realscreen::Poll([&] {
    Pump();
    std::istringstream(screen.Run(std::string("xdotool search --onlyvisible --name '^") + name + "$'")) >> *id;
    return !id->empty();
  }, 50);
  return shown ? window : nullptr;
}

}  // namespace xwindow
