// The X pointer as a person sees it on an X display: shown or hidden (the XFixes cursor image is
// the image X draws at the pointer, which screenshots leave out). Apart from real_screen.h so
// that the X headers stay out of the tests' Win32 names.
#pragma once

#include <string>

namespace realscreen {

// True when X draws nothing at the pointer on `display` (every pixel of its cursor image is
// transparent); false when it draws something or cannot be asked (`asked` tells which).
bool XPointerHidden(const std::string& display, bool* asked);

}  // namespace realscreen
