// The keyboard as X has it, where SDL does not tell (x11_keyboard.cpp keeps the X headers away
// from the Win32 names).
#pragma once

#include <cstdint>

struct SDL_SysWMmsg;

namespace win32 {

// Whether an X event (SDL_SYSWMEVENT) is a press or release of a key that is AltGr on the layout
// in use: the first symbol of the key in the event's group is the third level's shift or the mode
// switch. SDL reports such a key as the right Alt (or as its own mode key), just as it reports
// the right Alt of a layout without AltGr (US, Russian). `keycode` is the key's X keycode, `down`
// whether it was pressed. False for any other event, and on other video drivers. Only inside an
// event filter or watch.
bool X11AltGrKeyOf(const SDL_SysWMmsg* message, uint32_t* keycode, bool* down);

}  // namespace win32
