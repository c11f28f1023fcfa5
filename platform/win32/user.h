// USER32 (windows, messages, input, cursor, clipboard, message boxes), the GDI paint pair and
// text conversion. Constants carry their published values. Included by win32.h.
#pragma once

// Called with the kernel lock released, so a procedure may call back into any of these functions.
// CallWindowProcA runs one directly, for example the previous procedure saved when GWLP_WNDPROC
// replaced it.
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Given to SetTimer. It receives the timer's id, so one procedure can serve several timers told
// apart by that argument.
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  // cbClsExtra and cbWndExtra size the extra storage read and written at non-negative offsets
  // through Get/SetClassLong and Get/SetWindowLong. The negative GCL_ and GWL_ indices below name
  // built-in fields instead.
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
struct WNDCLASSEXA {
  // Must be set to sizeof(WNDCLASSEXA) before RegisterClassExA. The extended form differs from
  // WNDCLASSA only by this leading size and the small icon at the end.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// Filled by PeekMessage and GetMessage. time is when the message was made and pt is the cursor's
// screen position then, not necessarily where the cursor is when the message is taken.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// WM_NCCREATE and WM_CREATE carry a pointer to one in lParam. lpCreateParams is the param passed
// to CreateWindowExA.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Height and width come before y and x, the reverse of CreateWindowExA's argument order. The
  // fields must keep this order to match the published layout.
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point lParam at one. flags holds SWP_ bits, so a
// handler can tell with SWP_NOSIZE or SWP_NOMOVE whether size or position took part.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};

// BeginPaint fills it and EndPaint must get the same one back. rcPaint is the part of the client
// area to redraw, in client coordinates.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// cbSize must be sizeof(TRACKMOUSEEVENT). Each request arms a single WM_MOUSEHOVER or
// WM_MOUSELEAVE, which must be asked for again after it arrives.
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};

// Only the MIIM_STATE and MIIM_ID masks are defined here, so only fState (MFS_ values) and wID can
// be named in fMask.
struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  void* hbmpItem;
};

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// WS_OVERLAPPED is zero, so a window with neither WS_POPUP nor WS_CHILD is overlapped. WS_CHILD
// decides whether CreateWindowEx's parent argument becomes the parent or the owner.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is WS_BORDER | WS_DLGFRAME. A test for a caption must compare (style & WS_CAPTION)
// with WS_CAPTION: a non-zero result alone is also true for a bare border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Works out to 0x00CF0000: caption, system menu, sizing frame and both boxes. WS_POPUPWINDOW below
// is 0x80880000.
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L
// Class styles go in WNDCLASS style, not window styles. Without CS_DBLCLKS a class receives no
// WM_*DBLCLK messages, only two down-and-up pairs.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
// The most negative int, which CreateWindowEx tells apart from any position a caller means.
#define CW_USEDEFAULT ((int)0x80000000)

// HWND_DESKTOP and HWND_TOP are both null. Which one is meant depends on the argument: parent for
// CreateWindowEx, insertAfter for SetWindowPos.
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Pseudo-handles cast through intptr_t so they sign-extend to pointer width. They mean something
// only as SetWindowPos's insertAfter.
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
// As CreateWindowEx's parent, it makes a message-only window (Window::messageOnly): it gets
// messages but is never shown.
#define HWND_MESSAGE ((HWND)(intptr_t)-3)
// A target for PostMessage or SendMessage that reaches every top-level window.
#define HWND_BROADCAST ((HWND)0xffff)

// Window longs and class longs.
#define GWL_WNDPROC (-4)
// Each GWLP_ index below has the same value as its GWL_ twin. The P forms are used with
// Get/SetWindowLongPtrA, whose LONG_PTR can hold a pointer.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
// GCL_HCURSOR and GCLP_HCURSOR share -12. A change through SetClassLong affects every window of
// the class, not just the one passed.
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_CBWNDEXTRA (-18)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCLP_HCURSOR (-12)

// GetWindow walks siblings in z-order: GW_HWNDFIRST is the top one, and GW_CHILD gives a window's
// topmost child.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// GetAncestor: GA_PARENT follows only parents, never owners. GA_ROOT climbs parents to the
// top-level window, and GA_ROOTOWNER also follows owners from there.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ShowWindow.
#define SW_HIDE 0
// Several names share a value (SW_NORMAL and SW_SHOWNORMAL are 1, SW_MAXIMIZE and SW_SHOWMAXIMIZED
// are 3). A switch over them must list each value only once.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define SWP_NOSIZE 0x0001
// Bits are ORed together. SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED (0x0027) is
// the usual call that applies a style changed with SetWindowLong without moving anything.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// Messages.
#define WM_NULL 0x0000
// Messages are listed by topic, not in numeric order, so WM_DISPLAYCHANGE (0x007E) comes after the
// mouse range.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
// WM_ENDSESSION: wParam TRUE, the session ends; lParam's reasons.
#define ENDSESSION_CLOSEAPP 0x00000001
#define ENDSESSION_CRITICAL 0x40000000
#define ENDSESSION_LOGOFF 0x80000000
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// WM_NCCREATE reaches a new window before WM_CREATE. WM_NCDESTROY comes after WM_DESTROY and is
// the last message a window receives.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCACTIVATE 0x0086
// WM_KEYFIRST..WM_KEYLAST (0x0100-0x0109) and WM_MOUSEFIRST..WM_MOUSELAST (0x0200-0x020D) are
// inclusive filter ranges for PeekMessage and GetMessage.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEFIRST 0x0200
// Mouse messages pack the point in client coordinates into lParam as two signed 16-bit halves, so
// a point left of the window after capture arrives negative.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the button messages, its lParam holds screen coordinates.
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSELAST 0x020D
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
// wParam carries bits per pixel, and lParam the new width (low word) and height (high word) of the
// screen.
#define WM_DISPLAYCHANGE 0x007E
// WM_USER up to 0x7FFF is private to a window class; WM_APP up to 0xBFFF is free for a program's
// own messages.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Low word of WM_ACTIVATE's wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE's wParam. Its lParam holds the new client width (low word) and height (high word).
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
// WM_SYSCOMMAND's wParam. The low four bits are used internally, so handlers compare (wParam &
// 0xFFF0).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define MA_ACTIVATE 1

// Mouse key flags, X buttons, wheel.
#define MK_LBUTTON 0x0001
// Low word of a mouse message's wParam, the buttons and modifier keys held. MouseKeyFlagsLocked
// builds them.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002
// One notch of the wheel. Finer wheels send smaller steps that add up to it.
#define WHEEL_DELTA 120
// The cast to short keeps the sign: a high word of 0xFF88 gives -120, one notch toward the user.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))
#define GET_XBUTTON_WPARAM(w) (HIWORD(w))

// Hit-test codes.
#define HTERROR (-2)
// Returned from WM_NCHITTEST. HTCAPTION lets a drag move the window, and HTTRANSPARENT passes the
// point to the window beneath. HTGROWBOX and HTSIZE share 4.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE 4
#define HTMENU 5
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// The generic Shift, Ctrl and Alt (VK_MENU) keys. The sided codes further down name one key of
// each pair; gKeys and GetKeyState are indexed by either.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits are contiguous, so a digit is vk - VK_NUMPAD0. Letters and top-row digits use
// their upper-case ASCII codes ('A' is 0x41) and have no constants.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// F1 to F12 are contiguous: F5 is VK_F1 + 4, which is 0x74.
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
// Bit 24 of a key message's lParam: the extended key of a pair.
#define KF_EXTENDED 0x0100
#define KEY_EXTENDED_BIT (1 << 24)

// PeekMessage, MsgWaitForMultipleObjects.
#define PM_NOREMOVE 0x0000
// PM_REMOVE takes the message off the queue, while PM_NOREMOVE leaves it for the next call.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
// QS_ bits form the wakeMask of MsgWaitForMultipleObjects. QS_ALLEVENTS is 0x00BF and QS_ALLINPUT
// 0x00FF, adding sent messages; QS_ALLPOSTMESSAGE is in neither.
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// TME_CANCEL together with TME_HOVER or TME_LEAVE disarms that tracking. HOVER_DEFAULT asks for
// the default hover time instead of a count of milliseconds.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

// System metrics (classic frame sizes).
#define SM_CXSCREEN 0
// Indices for GetSystemMetrics. The frame sizes belong to the classic style.
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
// The fixed-frame names are aliases of the dialog-frame ones and return the same sizes.
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
// With SystemParametersInfoA, data points at a RECT that receives the primary screen's work area.
#define SPI_GETWORKAREA 0x0030

// Cursors, icons.
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
// The cursor and icon names are numbers cast to pointers whose high bits are zero, which the
// loaders tell from real string pointers. IDC_ARROW and IDI_APPLICATION share 32512 and are kept
// apart by LoadCursor versus LoadIcon.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Menus (the system menu is accepted and remembers item states).
#define MF_BYCOMMAND 0x00000000L
// MF_BYCOMMAND (zero) takes item as a command id, and MF_BYPOSITION as a zero-based index.
// MF_ENABLED is also zero, so enabling means passing neither MF_GRAYED nor MF_DISABLED.
#define MF_BYPOSITION 0x00000400L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
// 3 is MF_GRAYED | MF_DISABLED, which is why MFS_DISABLED gets the same value.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_ENABLED 0x00000000L

// Clipboard and global memory.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
// CF_TEXT holds bytes in the CP_ACP code page, and CF_UNICODETEXT holds UTF-16. Both end with a
// terminator, and each is passed as a GlobalAlloc handle.
#define CF_UNICODETEXT 13
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
// GHND is 0x0042: movable memory, zero-filled, reached only through GlobalLock.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Message boxes.
#define MB_OK 0x00000000L
// The low four bits pick the buttons, 0x10-0x40 the icon and 0x100/0x200 the default button. For
// example, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONERROR 0x00000010L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TOPMOST 0x00040000L
// MessageBoxA's answers, one for each button a box can have.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Code pages. CP_ACP is Latin-1 here: bytes 0-255 are the code points 0-255.
#define CP_ACP 0
// Both code pages are accepted by MultiByteToWideChar and WideCharToMultiByte.
#define CP_UTF8 65001

// Window classes and windows.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Returns the class atom, or 0 on failure. A window class must be registered before CreateWindowEx
// names it.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Sends WM_NCCREATE and WM_CREATE before it returns, with param placed in
// CREATESTRUCTA::lpCreateParams. A parent given without WS_CHILD becomes the new top-level
// window's owner.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY comes before WM_NCDESTROY. Messages already posted to the window are dropped rather
// than delivered afterwards.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsChild(HWND parent, HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// The system's class of dialogs, a message box's among them: FindWindowA finds a box of this
// process's by it and its title.
#define WC_DIALOG "#32770"
// A null title matches any title. A handle found through the window channel for another process's
// window is a proxy.
HWND FindWindowA(LPCSTR className, LPCSTR title);
// Why FindWindowA cannot find another process's window, nor SetForegroundWindow bring it forward
// (the per-user folder where processes meet is not used: what stands there, the paths of its
// sockets too long), in words for a person ("the folder /tmp/orvella-windows-0 is not used: other
// users may write to it"), into text (cut to size bytes with the terminator); the words' length,
// 0 when windows of other processes can be found.
DWORD Win32WindowChannelUnusable(LPSTR text, DWORD size);
// Gives the parent of a WS_CHILD window, and the owner of an owned top-level window.
HWND GetParent(HWND window);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT command);
HWND GetDesktopWindow();
// The Set forms return the previous value. Because 0 can be a real value, a caller clears the last
// error first to tell failure apart.
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
DWORD GetClassLongA(HWND window, int index);
DWORD SetClassLongA(HWND window, int index, LONG value);
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// size counts the terminator. The return value is the number of characters copied, without it.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
BOOL IsWindowUnicode(HWND window);
int GetClassNameA(HWND window, LPSTR buffer, int size);
// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// left and top are always 0, so right and bottom are the client width and height.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
// A null rect invalidates the whole client area. The window then has a WM_PAINT pending until the
// area is validated.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// BeginPaint and EndPaint must pair within WM_PAINT. Without them, or a ValidateRect call, the
// area stays invalid and WM_PAINT keeps coming.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Each GetDC must be matched by a ReleaseDC on the same window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Device capabilities of the screen (any device context answers for the screen).
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define VREFRESH 116
int GetDeviceCaps(HDC dc, int index);

// Activation, focus and capture.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
// The result is negative while the key is down, and its low bit is the toggle state.
// GetAsyncKeyState reads gKeys as they are now.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

// Cursor.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Moves a display counter by one and returns it. The cursor shows while the counter is 0 or more,
// so calls must balance.
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// Messages. Each thread has its own queue; the SDL event pump runs inside PeekMessage (and the
// waits below) on the thread that owns the SDL windows.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Returns 0 once it takes WM_QUIT and -1 on error, so loops test for a value greater than 0.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Turns WM_KEYDOWN into a WM_CHAR posted after it, so the character reaches the procedure only if
// this is called before DispatchMessage.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the result: the thread owning the window handles the message while the sender waits.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the queue to quit with exitCode instead of posting a message at once. GetMessage then
// yields WM_QUIT once the queue is otherwise empty.
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns WAIT_OBJECT_0 + count when queue input matching wakeMask arrives, rather than a handle's
// index.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask);
// With a null window the id argument is ignored and a new id is returned. WM_TIMER, or proc when
// given, follows every ms milliseconds.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// System menu: accepted; item states are remembered and read back.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// Returns 0xFFFFFFFF when the menu has no such item, and MF_ state bits otherwise.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Screen.
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);

// Monitors: those the desktop reports (several on one X screen where RandR names them), or the
// whole screen as one; while an exclusive display mode is set, the mode's screen alone.
typedef struct HMONITOR__* HMONITOR;
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32
// rcWork is the part of rcMonitor left after desktop bars. dwFlags has MONITORINFOF_PRIMARY for
// the primary monitor.
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
// Derives from MONITORINFO, so its address passes as an LPMONITORINFO.
struct MONITORINFOEXA : MONITORINFO {
  CHAR szDevice[CCHDEVICENAME];
};
typedef MONITORINFO* LPMONITORINFO;
// Returning FALSE from the callback stops EnumDisplayMonitors early.
typedef BOOL (*MONITORENUMPROC)(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
// MONITOR_DEFAULTTONULL returns null when the window lies on no monitor. The other flags pick the
// primary or the nearest monitor instead.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// cbSize is sizeof(MONITORINFO), or sizeof(MONITORINFOEXA) for the device name too.
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);

// Clipboard (process-wide; mirrored to SDL's clipboard when SDL video runs) and global memory.
BOOL OpenClipboard(HWND owner);
// OpenClipboard must come before any Get, Set or Empty call, and CloseClipboard after. Only one
// opener holds the clipboard at a time.
BOOL CloseClipboard();
BOOL EmptyClipboard();
// After success the clipboard owns the handle, and the caller must neither free nor lock it again.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// With GMEM_MOVEABLE the handle is no pointer, and GlobalLock gives the address. Locks and unlocks
// must balance before GlobalFree.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
size_t GlobalSize(HGLOBAL memory);

// Never blocks: tests record it and answer the configured button; a real run writes it to
// standard error and answers the default button.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A sourceBytes of -1 reads up to the terminator and counts it. A targetUnits of 0 returns the
// units needed. For example, byte 0xE9 in CP_ACP gives U+00E9, one unit, while the same character
// in CP_UTF8 takes two bytes in and gives one unit.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR target,
                        int targetUnits);
// The reverse: U+00E9 becomes two bytes in CP_UTF8 and one in CP_ACP. A targetBytes of 0 returns
// the size needed, terminator included when sourceUnits is -1.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR target,
                        int targetBytes, LPCSTR defaultChar, BOOL* usedDefault);
