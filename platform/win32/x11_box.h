// A message box's window on X, followed over a connection of the program's own: SDL shows a box
// in a process of its own, over that process's connection, and tells nothing of its window.
// (x11_box.cpp keeps the X headers away from the Win32 names.)
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace win32 {

// A box about to be shown, titled `title`. The system shows a box a program opens in front of the
// other windows, with the keyboard, a full-screen one included; a window manager may leave a new
// window of another program under the one the person uses (openbox keeps an active full-screen
// window above the others). Made before the box is, it lists the windows there; the box's window
// is then the one of the title, without a class (SDL gives its box none), that was not.
class X11BoxWindow {
 public:
  explicit X11BoxWindow(const char* title);
  ~X11BoxWindow();
  X11BoxWindow(const X11BoxWindow&) = delete;
  X11BoxWindow& operator=(const X11BoxWindow&) = delete;

  // Whether X could be reached: nothing else is done otherwise.
  bool Reached() const { return mConnection != nullptr; }
  // Looks for the box's window; once it is shown, brings it to the front with the keyboard, as a
  // pager asks the window manager where one runs (with the person's right to it: the program was
  // just started, or its box is its answer to them), else raised and given the focus directly.
  // True once done.
  bool BringForward();
  bool Forward() const { return mForward; }
  // Once forward, brings the box forward again when a window that was not there then comes above
  // it, as the system keeps a topmost box above other programs' windows: a program still starting
  // shows its window after the box, then takes the full screen and the keyboard. Such a window
  // that left the box on top for kSettleMs since it was first seen or last covered it is settled:
  // brought forward later (by the person), it stays there. True when it did.
  bool KeepOnTop();
  static constexpr int kSettleMs = 10000;
  // Asks the box's window to close (WM_DELETE_WINDOW, as a window manager's close button asks);
  // false while it is not found.
  bool AskToClose();

 private:
  uint32_t FindBox();
  void Activate();
  // The root window's child the box lies in (a window manager's frame, or itself); 0 when gone.
  uint32_t TopOfBox();

  xcb_connection_t* mConnection = nullptr;
  uint32_t mRoot = 0;
  std::string mTitle;
  std::vector<uint32_t> mBefore;
  uint32_t mBox = 0;
  bool mForward = false;
  std::vector<uint32_t> mKnownTops;  // the root window's children there as the box came forward
  // Those come since, with when each was first seen or last covered the box.
  std::map<uint32_t, std::chrono::steady_clock::time_point> mNewTops;
};

}  // namespace win32
