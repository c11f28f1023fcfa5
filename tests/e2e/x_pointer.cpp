// The X pointer's image, asked of the X display through XFixes.
#include "tests/e2e/x_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace realscreen {

// Opens its own connection to the display for this one question and closes it before returning; if
// the display cannot be opened, `asked` stays false and the answer is false.
bool XPointerHidden(const std::string& display, bool* asked) {
  *asked = false;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  bool hidden = false;
  int event, error;
  if (XFixesQueryExtension(d, &event, &error)) {
    if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
      *asked = true;
      hidden = true;
      // The top byte of each cursor pixel is its alpha, so any pixel with nonzero alpha means X
      // draws something; a cursor image whose pixels are all 0x00FFFFFF still counts as hidden.
      for (int i = 0; i < (int)image->width * (int)image->height; ++i)
        if (image->pixels[i] & 0xFF000000ul) hidden = false;
      XFree(image);
    }
  }
  XCloseDisplay(d);
  return hidden;
}

}  // namespace realscreen
