// Which key is AltGr on X's layout: SDL names the key that makes a layout's third level as the
// right Alt, so a letter typed with it cannot be told from one typed with Alt (which Windows
// makes a system character) by what SDL says.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

#include "platform/win32/x11_keyboard.h"

namespace win32 {

#if defined(SDL_VIDEO_DRIVER_X11)
bool X11AltGrKeyOf(const SDL_SysWMmsg* message, uint32_t* keycode, bool* down) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = message->msg.x11.event;
  if (e.type != KeyPress && e.type != KeyRelease) return false;
  // The key's own symbol in the group the event was made in; its level does not matter.
  KeySym first = XkbKeycodeToKeysym(e.xkey.display, (KeyCode)e.xkey.keycode, XkbGroupForCoreState(e.xkey.state), 0);
  if (first != XK_ISO_Level3_Shift && first != XK_Mode_switch) return false;
  *keycode = e.xkey.keycode;
  *down = e.type == KeyPress;
  return true;
}
#else
bool X11AltGrKeyOf(const SDL_SysWMmsg*, uint32_t*, bool*) { return false; }
#endif

}  // namespace win32
