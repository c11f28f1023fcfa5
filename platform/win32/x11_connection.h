// The X connection under SDL, when what it shows is taken away: a window destroyed from outside
// (xdotool windowclose, a client killed by its id) or the connection lost (the X server ended).
// SDL's X error handler, and Xlib's for a lost connection, end the process there and then; ours
// note what happened so that the program can end in order (x11_connection.cpp keeps the X
// headers away from the Win32 names).
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace win32 {

// Watches `window`'s X window from now on; the first call for a display puts our handlers in
// place of SDL's (made after SDL has set its own, so ours are the ones Xlib calls). False on
// other video drivers.
bool X11WatchWindow(SDL_Window* window);
// A window SDL destroys itself: errors about its X id are then no news.
void X11UnwatchWindow(SDL_Window* window);

// Notes what an X event that SDL passed on (SDL_SYSWMEVENT, handed on before SDL acts on the
// event itself) tells of a watched window's end: its DestroyNotify (SDL 2.26 does nothing with it
// itself), or its unmap as X destroys it (its DestroyNotify follows: X is asked for all it sent
// with the unmap). The window is then known to be gone before SDL acts on its unmap, which SDL
// takes for the window leaving the screen. Only inside an event filter or watch. The window's X
// id when the event is of a window X destroyed that X11TakeDestroyedWindows has not yet given
// (told of now, or by an error first: a request of the program's own that failed before the
// event was read), else 0.
uint32_t X11NoteWindowEnd(const SDL_SysWMmsg* message);

// The X ids of watched windows that X destroyed since the last call (told by a DestroyNotify, its
// unmap, or an X error that names the window). Until they are taken, SDL may still be acting on
// such a window: asking for its parent, which X no longer has, and then where that parent (an id
// SDL never got) lies; that one error (BadWindow from TranslateCoordinates) is expected then.
std::vector<uint32_t> X11TakeDestroyedWindows();

// The X windows of the screen that carry a name (WM_NAME): the top-level ones and, under a window
// manager's frames, the windows framed. On the SDL thread, over SDL's connection; none before
// the first watched window, or once the connection is lost.
std::vector<uint32_t> X11NamedWindows();
// Asks each window named `title` that is not in `before` to close (WM_DELETE_WINDOW, as a window
// manager's close button asks): a message box another connection of the program shows. False
// when there was none. SDL thread.
bool X11AskToClose(const char* title, const std::vector<uint32_t>& before);

// The calling process is a message box's (SDL forks one from the thread that shows a box): our
// handlers are put in place, whether or not the program had a window, and from now on an error
// about a window or drawable its own X connection made, or its connection lost, says the box's
// window was destroyed from outside. SDL's box would go on waiting for events on it for ever, and
// the program with it, or Xlib end it with its dump; the process ends instead, with 1, as a box
// closed without an answer. Called in the child right after the fork: no memory asked for.
void X11MarkBoxProcess();

// True once the X connection is lost: from then on no X or SDL video call may be made (Xlib
// answers them with nothing; SDL would act on those answers).
bool X11ConnectionLost();
// The display whose connection was lost, for the line that says so ("" while none was).
const char* X11LostDisplayName();

}  // namespace win32
