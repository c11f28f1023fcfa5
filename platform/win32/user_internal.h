// Internals shared by the USER32 sources: window records, queues and the SDL backend's entry
// points. All of this state is guarded by the kernel lock (internal.h); window procedures are
// always called without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/internal.h"

struct SDL_Window;

namespace win32 {

#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_INVALID_THREAD_ID 1444

struct WindowClass {
  std::string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool unicode = false;
  std::map<int, LONG_PTR> extra;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // top-level windows created with a parent
  bool messageOnly = false;
  std::string title;  // UTF-8
  RECT rect{};        // relative to the parent's client area; screen for top-level windows
  RECT restoreRect{};
  bool minimized = false, maximized = false;
  bool visible = false;
  bool invalid = false;  // WM_PAINT pending
  bool destroyed = false;
  DWORD thread = 0;
  std::map<int, LONG_PTR> extra;
  LONG_PTR userData = 0, id = 0;
  HINSTANCE instance = nullptr;
  std::vector<HWND> children;  // z-order, top first
  bool hoverArmed = false, leaveArmed = false;
  DWORD hoverTime = 400;
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  uint32_t xId = 0;  // its X window where SDL runs on X (0: none)
};

struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  DWORD sender = 0;  // the thread waiting for the result
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT period;
  DWORD due;
  TIMERPROC proc;
};

// The keys' and mouse buttons' state at one moment (bit 0x80 down, 0x01 toggled); immutable,
// shared by the messages made with it.
struct KeyState {
  uint64_t version;  // a later state has a higher one
  BYTE keys[256];
};

// A posted message; input from the keyboard and the mouse carries the key state it was made
// with.
struct QueuedMessage : MSG {
  std::shared_ptr<const KeyState> keys;
};

struct Queue {
  DWORD thread = 0;
  std::deque<QueuedMessage> posted;
  // What the thread's GetKeyState answers: the state of the newest input message it has taken
  // off the queue (null before the first: the state now).
  std::shared_ptr<const KeyState> keys;
  std::deque<SentMessage*> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
};

// Windows (kernel lock held for *Locked).
std::shared_ptr<Window> FindWindowLocked(HWND window);  // null for unknown or destroyed
// As FindWindowLocked, and sets ERROR_INVALID_WINDOW_HANDLE when there is no such window.
std::shared_ptr<Window> FindWindowLockedOrFail(HWND window);
std::shared_ptr<Window> FindWin(HWND window);
std::vector<std::shared_ptr<Window>> TopLevelWindowsLocked();  // z-order, top first
HWND RootOf(HWND window);
RECT FrameInsets(DWORD style, DWORD exStyle);  // left/top negative, right/bottom positive
// A window's frame as it lies around its client area: FrameInsets, evenly around a top-level
// window while no window manager runs on X (SetBareDisplay; a window shown keeps its place).
RECT WindowInsets(const Window& w);
void SetBareDisplay(bool bare);
RECT ClientRectOnScreenLocked(const Window& w);
HWND WindowFromSdlId(uint32_t id);
HWND ChildAtClientPoint(HWND top, POINT* clientPoint);  // deepest visible child; point adjusted

// Window changes the backend makes when the system (SDL) reports them.
void SystemMinimize(HWND window, bool fromSystem);
// `clientAt`: where the system has the restored window's client area on the screen (a person may
// have moved it the moment it came back), else where it was.
void SystemRestore(HWND window, bool fromSystem, const POINT* clientAt = nullptr);
void SystemResizeClient(HWND window, int width, int height);
void SystemMoveClient(HWND window, int x, int y);  // the client area's new screen position
void ActivateWindow(HWND window);
void DeactivateApp();

// Queues.
std::shared_ptr<Queue> QueueOfLocked(DWORD thread);
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool coalesceMove = false);
// Posts a message of the keyboard or the mouse, with the key state as it is now (the event's).
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool coalesceMove = false);
// Drops the messages queued for a window that is going; their key states count as taken.
void DropPostedLocked(Queue& q, HWND window);
// The key state the thread's GetKeyState answers (null: it has taken no input; the state now).
std::shared_ptr<const KeyState> ThreadKeysLocked(DWORD thread);
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ArmHoverLocked(HWND window, POINT screenPoint);
void MouseMovedTo(HWND window, POINT screen);  // hover and leave tracking
extern HWND gMouseWindow;                         // the window under the mouse; kernel lock
extern POINT gCursor;                             // screen position; kernel lock

// Keyboard and mouse state as the translated events left it (GetAsyncKeyState; GetKeyState
// follows the messages taken).
extern BYTE gKeys[256];  // bit 0x80 down, 0x01 toggled; kernel lock
std::shared_ptr<const KeyState> KeyStateNowLocked();  // gKeys as it is now
WPARAM MouseKeyFlagsLocked();
void SetIdleHook(void (*hook)(void*), void* context);

// The emulated display mode (screen_mode.cpp; SDL thread for the SDL parts).
bool ModeScreenSize(int* width, int* height);  // the mode's size while one is set
// The size of the screen as the Win32 calls report it: the mode's while one is set, else the
// test's metrics or the real screen's.
void ScreenSize(int* width, int* height);
// Points of a top-level window in SDL window coordinates and in client coordinates; the same
// unless the window shows a mode's picture. Client points map back exactly.
POINT SdlPointToClient(HWND top, int x, int y);
POINT ClientPointToSdl(HWND top, int x, int y);
// Puts the SDL window of a window in a mode over the real screen (true), or takes it back out of
// that state (false: the window's own geometry is then synced as usual).
bool SyncModePlacement(const Window& w);
// Its SDL window's real size or place changed, or its keyboard focus: the picture follows the
// window (a window manager may have moved it to another monitor), and the bars the picture.
void ModeWindowChanged(HWND window);
void ModeFocusGained(HWND window);  // the pointer is put on the picture
// A pointer event X made at a point of the screen (with the low 24 bits of its serial), on a
// mode's window (SDL thread): a move X made before the pointer was last put elsewhere, or one at
// the point where the pointer was last seen (`still`: the window moved under it), is stale; a
// move off the picture is held at its edge (the X pointer put there); an event where the pointer
// was put is at the client point it was put on (the window may not have reached its monitor yet).
enum class ModePointer { kAsMade, kAt, kStale };
ModePointer ModePointerEvent(HWND top, bool move, bool still, int screenX, int screenY, uint32_t serial,
                             POINT* client);
// The screen or its monitors changed (and the window manager may have started or ended): the
// mode's window covers its monitor, or the one in its place, again (placed by the window manager
// where one runs, by us where none does).
void ModeDesktopChanged(HWND window, bool windowManager);
void SyncModeWindows();               // applies mode changes not synced yet (PumpSdl)
bool ModeHidesCursor();               // a mode's window is on the screen
// A window just out of a mode whose frame the window manager is still putting back: a move by
// the frame's reach then is the window manager's (SDL did not know the frame yet), not the
// person's, and the window's own place is given again.
bool SettlingAfterMode(SDL_Window* sdl);
void ForgetSdlWindow(SDL_Window* sdl);

// The desktop's monitors (monitors.cpp): on the real screen, whatever mode is set (the primary
// first; the whole screen when X names none); the index of the one with the largest share of a
// rectangle (-1: none overlaps it), else the nearest (0 for an empty list); how many the Win32
// calls report (one while a mode is set).
std::vector<RECT> RealMonitors();
int LargestShare(const std::vector<RECT>& monitors, const RECT& r);
int NearestMonitor(const std::vector<RECT>& monitors, const RECT& r);
int MonitorCount();

// The desktop changing under the windows (desktop_change.cpp; SDL thread): the screen's size or
// its monitors (`screen`), the window manager starting or ending (`windowManager`). A mode's
// window covers its monitor again, other windows stay on a monitor, and every top-level window
// hears of the screen's new size (WM_DISPLAYCHANGE).
void WatchDesktop(SDL_Window* sdl);  // from its first window on
// `width` and `height`: the screen's new size when known (0: asked of the screen).
void DesktopChanged(bool screen, bool windowManager, int width = 0, int height = 0);
void SendDisplayChange(int width, int height);

// The cross-process window channel (window_channel.cpp).
void ChannelPublish(HWND h, const std::string& className);
void ChannelWithdraw(HWND h);
HWND ChannelFind(const std::string& className);  // a proxy handle, or null
bool ChannelIsProxy(HWND h);
std::string ChannelUnusable();  // why windows of other processes cannot be found; empty when they can
bool ChannelRequest(HWND proxy, const char* operation, int argument);
void ChannelPoll();  // on the SDL thread
HWND FirstSdlWindow();  // the oldest top-level window with an SDL window

// The SDL backend (sdl_backend.cpp).
bool EnsureSdl();  // initialises SDL video once; false when no driver works
bool IsSdlThread();
bool SdlVideoUsable();  // on the SDL thread while its display is there (not after the X connection is lost)
void PumpSdl();    // SDL events to messages; on the SDL thread only
bool CreateSdlWindow(Window& w);
void DestroySdlWindow(Window& w);
void SyncSdlWindow(const Window& w);  // size, position, visibility, title
void SdlMinimize(SDL_Window* w, bool minimize);
// The SDL window of a top-level window raised with the keyboard, on the person's behalf.
void SdlBringForward(HWND window);
void SdlSetCursorVisible(bool visible);
// Shows the cursor a handle stands for in the SDL windows (gdi.cpp): an icon made by
// CreateIconIndirect with its pixels, a loaded system cursor as SDL's default, null hides it.
void SdlShowCursorImage(HCURSOR cursor);
// Screen metrics set by a test (false: follow the real screen).
bool TestScreenMetrics(int* width, int* height, int* colours, int* bitsPerPixel);
void SdlWarpCursor(HWND top, int clientX, int clientY);
void SdlCaptureMouse(bool capture);
bool SdlScreenSize(int* width, int* height);
// Asks X for the screen's size (at the first window, and when X tells of a change): SdlScreenSize
// answers it from then on.
void AskScreenSize(SDL_Window* sdl);
// The screen's bits a pixel and palette colours as GetDeviceCaps answers them (-1 colours: no
// palette); false while they are not known.
bool SdlScreenColours(int* bitsPerPixel, int* colours);
void SdlPushClipboard(const std::string& utf8);
bool SdlPullClipboard(std::string* utf8);
void CallIdleHook();
// Returns once a request to end caught so far has been delivered to the console control handlers,
// which run on the console's own thread (console.cpp): what they say of it is said by then.
void DeliverConsoleSignals();
// A signal has asked the program to end since the handlers were added: it is ending.
bool ConsoleEndAsked();
// Waits until `over` holds (its setter then calls WakeConsoleWaits), a signal asks the program to
// end (unless `orEnd` is false), or `ms` milliseconds have passed (-1: no limit). Needs no memory
// of its own.
void WaitForConsoleEnd(const std::atomic<bool>& over, bool orEnd = true, int ms = -1);
void WakeConsoleWaits();
// A thread (its system id) that shows a box in child processes of its own, as SDL does: a signal
// that ends the program at once ends those processes first, so that no box outlives it. Eight at
// most at a time; more go unlisted.
void AddBoxThread(int thread);
void RemoveBoxThread(int thread);
// Ends the child processes of the thread (SIGKILL: they are SDL's boxes, which took our handlers
// with them); how many. Safe in a signal handler: no memory, no locks.
int EndChildrenOf(int thread);
// Marks the calling thread as one that shows boxes in child processes (box_process.cpp): a child
// it forks meanwhile dies with the program and keeps none of the program's own descriptors.
void MarkBoxForks(bool on);
// The window of a message box this process shows on a thread of its own, titled `title` (any,
// when null), as FindWindowA finds it by the system's class of dialogs (WC_DIALOG); null when none.
HWND FindBoxWindow(const char* title);
// Whether `h` is the window of a box shown now.
bool IsBoxWindow(HWND h);
// The box of `h` closed as the system's box takes WM_CLOSE: it goes, and MessageBoxA answers its
// Cancel, or its OK where that is its only button (a box of Yes and No, or of Abort, Retry and
// Ignore, stays). False when `h` is no box shown.
bool CloseBoxWindow(HWND h);
// A box's text with each line longer than `most` characters (code points, not bytes) broken at
// its last space before them, as the system's box breaks its text to fit the screen; a word
// longer than a line is left whole.
std::string WrappedBoxText(const char* text, int most);

std::string Latin1ToUtf8(const std::string& bytes);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace win32
