// The Win32 platform implementation: construction (folders, identity, single instance, mouse
// thread), the main window and its procedure, and the event pump.
//
// The pump returns exactly one event per call. Flags set by the window procedure (activation,
// close, paint, mouse leave, display reset) are reported first, in a fixed order, on later
// calls; only then is one message taken from the queue and turned into an event. With nothing
// waiting the pump runs the idle work and sleeps in MsgWaitForMultipleObjects for up to 1 ms,
// so an idle loop neither spins nor lags a message by more than that.
#include "core/base/win32/platform_impl.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/base/asset_manager.h"
#include "core/base/crt_rand.h"
#include "core/base/end_request.h"
#include "core/base/file.h"
#include "core/base/game_state.h"
#include "core/base/log.h"
#include "core/base/msn_zylom_handler.h"
#include "core/base/out_of_memory.h"
#include "core/base/platform_services.h"
#include "core/base/random.h"
#include "core/base/string_table.h"
#include "core/base/task_list.h"
#include "platform/win32/error_words.h"

namespace {

HWND gHostMessageTarget = nullptr;      // main thread
bool gDeactivatedByMinimising = false;  // main thread
std::atomic<DWORD> gLoopThread{0};      // the thread whose loop a request to end from outside ends
// A request to end from outside has come and been said: the pump answers the quit event at every
// look from then on, as a single WM_QUIT could come before the loop's queue is there to take it.
std::atomic<bool> gEndRequested{false};
// A request that came before the log was open is said on standard error at once and written in
// the log as it opens: said once in each, never lost from the log.
std::mutex gEndLogLock;
bool gEndLogOpen = false;   // guarded by gEndLogLock
int gEndUnlogged = -1;      // guarded by gEndLogLock: the control type said before the log was open

const char* EndRequestLine(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT: return "Interrupted from the terminal (Ctrl+C, SIGINT): the game ends";
    case CTRL_CLOSE_EVENT: return "The terminal or the session was closed (SIGHUP): the game ends";
    default: return "The system asked the game to end (SIGTERM): the game ends";
  }
}

// UTF-8 text as UTF-16 with its terminator: the wide forms of UTF-8 mode.
std::vector<WCHAR> Wide(const TStr& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide((size_t)(n > 0 ? n : 1), 0);
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
  return wide;
}

TPlatformImpl* ImplOf(HWND window) {
  auto* platform = (TPlatform*)GetWindowLongPtrA(window, 0);
  return platform ? platform->GetImpl() : nullptr;
}

// The special keys that are negative on key down.
int32_t SpecialKey(uint32_t vk) {
  switch (vk) {
    case VK_UP: return -128;
    case VK_DOWN: return -127;
    case VK_LEFT: return -126;
    case VK_RIGHT: return -125;
    case VK_INSERT: return -124;
    case VK_PRIOR: return -123;
    case VK_NEXT: return -122;
    case VK_DELETE: return -1;
    default: return 0;
  }
}

// The other translated keys: the numeric pad and the punctuation keys of a US layout.
int32_t CharacterKey(uint32_t vk) {
  if (vk >= 96 && vk <= 105) return (int32_t)(vk - 96 + '0');
  switch (vk) {
    case 106: return 42;
    case 107: case 187: return 43;
    case 108: return 10;
    case 109: case 189: return 45;
    case 110: case 190: return 46;
    case 111: case 191: return 47;
    case 186: return 59;
    case 188: return 44;
    case 192: return 96;
    case 219: return 91;
    case 220: return 92;
    case 221: return 93;
    case 222: return 39;
    default: return 0;
  }
}

int32_t MouseModifiers(WPARAM keys) {
  return ((keys & MK_SHIFT) ? kModShift : 0) | ((keys & MK_CONTROL) ? kModCtrl : 0);
}

int32_t KeyboardModifiers(LPARAM lParam) {
  int32_t m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= kModShift;
  if (GetKeyState(VK_CONTROL) < 0) m |= kModCtrl;
  if (lParam & (1 << 24)) m |= kModExtended;
  return m;
}

void Fill(TPlatformEvent* e, int32_t type, int32_t param = 0, int32_t x = 0, int32_t y = 0, int32_t mods = 0) {
  e->type = type;
  e->param = param;
  e->x = x;
  e->y = y;
  e->modifiers = mods;
}

int16_t LowSigned(LPARAM l) { return (int16_t)(l & 0xFFFF); }
int16_t HighSigned(LPARAM l) { return (int16_t)((l >> 16) & 0xFFFF); }

// The program path's short form, lower-cased, without separators and colons: the name the
// single-instance mutex and the window class are made from.
TStr BaseName(const TStr& programPath) {
  std::string base;
  for (char c : std::string(ShortPathName(programPath).c_str())) {
    if (c == '\\' || c == ':' || c == '/') continue;
    base += (char)tolower((unsigned char)c);
  }
  return TStr(base.c_str());
}

TStr FolderOf(const TStr& path) {
  int slash = path.Find('/', TStr::kBackward);
  int back = path.Find('\\', TStr::kBackward);
  int at = slash > back ? slash : back;
  return at >= 0 ? path.SubStr(0, at + 1) : TStr();
}

// The program file's path, however deep: the buffer grows until it fits.
TStr ProgramPath() {
  std::vector<char> path(MAX_PATH);
  while (true) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), (DWORD)path.size());
    if (n == 0) return TStr();
    if (n < path.size()) return TStr(path.data(), (int)n);
    path.resize(path.size() * 2);
  }
}

// A data folder (kind as GetFolderPath's), asked for again with the size it needs; empty when the
// system gives none.
TStr DataFolder(int kind, const TStr& appName) {
  std::vector<char> folder(MAX_PATH);
  auto ask = [&] {
    return kind == 0 ? GetDesktopFolder(folder.data(), (int)folder.size())
                     : GetDataFolder(kind == 0x23, appName.c_str(), folder.data(), (int)folder.size());
  };
  int result = ask();
  if (result > 0) {
    folder.resize((size_t)result);
    result = ask();
  }
  return result == 0 ? TStr(folder.data()) : TStr();
}

TStr TrimTrailingSeparator(TStr folder) {
  int n = folder.Length();
  if (n > 1 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder = folder.SubStr(0, n - 1);
  return folder;
}

}  // namespace

HWND GetHostMessageTarget() { return gHostMessageTarget; }

TStr ShortPathName(const TStr& path) {
  std::vector<char> shortPath(MAX_PATH);
  DWORD n = GetShortPathNameA(path.c_str(), shortPath.data(), (DWORD)shortPath.size());
  if (n >= shortPath.size()) {
    shortPath.resize(n);
    n = GetShortPathNameA(path.c_str(), shortPath.data(), (DWORD)shortPath.size());
  }
  return n > 0 && n < shortPath.size() ? TStr(shortPath.data(), (int)n) : path;
}

int32_t TranslateKeyDown(uint32_t vk) {
  if (vk < 33 || vk > 222) return (int32_t)vk;
  if (int32_t special = SpecialKey(vk)) return special;
  if (int32_t c = CharacterKey(vk)) return c;
  return (int32_t)vk;
}

int32_t TranslateKeyUp(uint32_t vk) {
  int32_t down = TranslateKeyDown(vk);
  return SpecialKey(vk) ? (int32_t)(uint16_t)down : down;
}

TPlatformImpl* TPlatformImpl::Create(HINSTANCE, HINSTANCE, char* commandLine, int, bool allowMultiple) {
  const uint32_t seed = StartupCrtSeed(timeGetTime());
  OrvellaSrand(seed);
  TPlatformImpl* impl = new TPlatformImpl(commandLine, allowMultiple);
  impl->mStartSeed = seed;
  return impl;
}

TPlatformImpl::TPlatformImpl(char* commandLine, bool allowMultiple) {
  try {
    mTaskList = new TTaskList;
    mUtf8Mode = GetSettingBool(SettingKey(kSettingUtf8Mode));
    timeBeginPeriod(1);
    mScreenWidth = GetSystemMetrics(0);
    mScreenHeight = GetSystemMetrics(1);
    mWindowManager = MakeWindowManager();
    mAssetManager = new TAssetManager;
    mStringTable = new TStringTable;

    mProgramPath = ProgramPath();
    mProgramFolder = FolderOf(mProgramPath);
    mStartFolder = GetWorkingDirectory();
    SetCurrentDirectoryA(mProgramFolder.c_str());

    TStr base = BaseName(mProgramPath);
    mMutexName = base + TStr("_MUTEX");
    mClassName = base + TStr("_WNDCLASS");
    if (!allowMultiple) CheckSingleInstance();

    mAssetsFolder = mProgramFolder + TStr("assets/");
    mStartTime = timeGetTime();
    mUserFolder = mCommonFolder = mDesktopFolder = mProgramFolder;
    ReadVersionBlock();
    StartMouseThread();
  } catch (...) {
    // Not made (memory ran out): what it made goes, as with the destructor.
    ReleaseParts();
    throw;
  }
}

namespace {

// How long a second start waits, unseen, for the window of a first that holds its lock without
// one yet (the two started at once, as a double-click starts them): as long as a start takes on
// a loaded machine. One that takes longer (it may wait at a message of its own) is said in a box.
constexpr DWORD kFirstWindowWaitMs = 20000;
// How often the first's window and lock are looked at meanwhile, and while a box shows (also
// how soon a request to end is seen then).
constexpr DWORD kFirstWindowLookMs = 100;
// How long a box asked to close is given to go.
constexpr DWORD kBoxCloseMs = 10000;

const char* const kNotThereYetBox =
    "The game is already running, but its window is not there yet: it may still be starting. It comes to the "
    "front as soon as it is there.";
const char* const kNotForwardBox =
    "The game is already running (perhaps on another desktop or screen), but its window could not be brought to "
    "the front. Switch to it yourself; this one closes.";
const char* const kFolderHeldBox =
    "The game is already running (perhaps on another desktop or screen), on the same players and saved games. Only "
    "one copy can use them at a time, so this one closes.";

struct InstanceBox {
  const char* text;
  const char* caption;
};

// Topmost: the first's window, still starting, may come after it.
DWORD WINAPI ShowInstanceBox(LPVOID param) {
  auto* box = (const InstanceBox*)param;
  MessageBoxA(nullptr, box->text, box->caption, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  return 0;
}

// Closes the box shown on `thread`, whose window may not be there yet; returns once the thread has
// ended, or the box would not go.
void CloseInstanceBox(HANDLE thread, const char* caption) {
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(thread, kFirstWindowLookMs) == WAIT_TIMEOUT && GetTickCount() - start < kBoxCloseMs)
    if (HWND box = FindWindowA(WC_DIALOG, caption)) PostMessageA(box, WM_CLOSE, 0, 0);
}

// A copy that does not go on as the game, asked to end from outside while it waits for the first,
// ends at once as the request says, with 0: nothing is brought forward after it.
void EndIfAsked() {
  if (gEndRequested) ExitProcess(0);
}

enum class BoxEnd { Answered, Asked, Signalled, Untrue };

// Shows `box` on a thread of its own and watches it at each look, so that it goes once its words
// no longer hold: returns when the person answered it (or it could not be watched and was shown as
// the system shows one), on a request to end, once `also` (when given) is signalled, or once
// `holds` says its words are no longer true. The box is gone by the time it returns.
template <typename Holds>
BoxEnd WatchInstanceBox(InstanceBox& box, HANDLE also, Holds holds) {
  HANDLE thread = CreateThread(nullptr, 0, ShowInstanceBox, &box, 0, nullptr);
  if (!thread) {
    ShowInstanceBox(&box);
    return gEndRequested ? BoxEnd::Asked : BoxEnd::Answered;
  }
  const HANDLE watched[2] = {thread, also};
  BoxEnd end;
  for (;;) {
    DWORD waited = WaitForMultipleObjects(also ? 2 : 1, watched, FALSE, kFirstWindowLookMs);
    // A box ended by the request has said it to the handlers before it returned.
    if (gEndRequested) {
      end = BoxEnd::Asked;
    } else if (waited == WAIT_OBJECT_0 || waited == WAIT_FAILED) {
      end = BoxEnd::Answered;
    } else if (waited == WAIT_OBJECT_0 + 1 || waited == WAIT_ABANDONED_0 + 1) {
      end = BoxEnd::Signalled;
    } else if (!holds()) {
      end = BoxEnd::Untrue;
    } else {
      continue;
    }
    break;
  }
  CloseInstanceBox(thread, box.caption);  // at once for a box already answered
  CloseHandle(thread);
  return end;
}

}  // namespace

void TPlatformImpl::CheckSingleInstance() {
  SetLastError(0);
  mMutex = CreateMutexA(nullptr, TRUE, mMutexName.c_str());
  if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  // No log: the folder's log is the other copy's. The words are fixed, the string table unread.
  ReadVersionBlock();  // the boxes' title
  // The first may still be starting: its window is waited for while it holds its lock.
  const DWORD start = GetTickCount();
  bool waiting = false;
  for (;;) {
    EndIfAsked();
    if (HWND first = FindWindowA(mClassName.c_str(), nullptr)) BringFirstForward(first);
    char why[1024] = "";
    if (Win32WindowChannelUnusable(why, sizeof why)) {
      LogError("Another copy of the game is running, but its window cannot be brought forward: %s. This one ends", why);
      TellAndWatch(false);
    }
    if (GetTickCount() - start >= kFirstWindowWaitMs) break;
    if (!waiting) {
      LogError("Another copy of the game is running, without its window yet (it may still be starting): this one "
               "waits for it");
      waiting = true;
    }
    DWORD waited = WaitForSingleObject(mMutex, kFirstWindowLookMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      LogError("The other copy of the game ended before its window came: this one goes on as the game");
      return;
    }
  }
  LogError("Another copy of the game is running, but its window has not come in %u seconds (it may wait at a "
           "message of its own): this one says so, and brings it forward should it come",
           (unsigned)(kFirstWindowWaitMs / 1000));
  TellAndWatch(true);
}

void TPlatformImpl::BringFirstForward(HWND first) {
  EndIfAsked();
  if (SetForegroundWindow(first)) {
    ShowWindow(first, SW_SHOWNORMAL);
    ExitProcess(0);
  }
  LogError("Another copy of the game is running, but its window could not be brought forward: this one ends");
  TellAndWatch(false);
}

void TPlatformImpl::TellAndWatch(bool notThereYet) {
  // Nothing comes forward, which is what the person started it for: they are told where they look,
  // and the box goes once its words no longer hold. Meanwhile this thread watches the first.
  InstanceBox box{notThereYet ? kNotThereYetBox : kNotForwardBox, mProductName.c_str()};
  HWND first = nullptr;
  auto notThereStill = [&] { return !notThereYet || !(first = FindWindowA(mClassName.c_str(), nullptr)); };
  switch (WatchInstanceBox(box, mMutex, notThereStill)) {
    case BoxEnd::Asked:
      ExitProcess(0);
    case BoxEnd::Answered:
      ExitProcess(1);
    case BoxEnd::Untrue:
      BringFirstForward(first);
      return;
    case BoxEnd::Signalled:
      break;
  }
  // The first has ended: the game no longer runs. The person who was told to switch to it ends
  // here too; one whose game never came has it now.
  if (!notThereYet) {
    LogError("The other copy of the game has ended: this one ends too");
    ExitProcess(1);
  }
  LogError("The other copy of the game ended before its window came: this one goes on as the game");
}

void TPlatformImpl::ReadVersionBlock() {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(mProgramPath.c_str(), &handle);
  TStr product;
  if (size) {
    std::vector<char> block(size);
    if (GetFileVersionInfoA(mProgramPath.c_str(), handle, size, block.data())) {
      VS_FIXEDFILEINFO* fixed = nullptr;
      UINT length = 0;
      if (VerQueryValueA(block.data(), "\\", (LPVOID*)&fixed, &length) && fixed) {
        mVersion = TStr::Format("%d.%d.%d.%d", (int)HIWORD(fixed->dwFileVersionMS), (int)LOWORD(fixed->dwFileVersionMS),
                                (int)HIWORD(fixed->dwFileVersionLS), (int)LOWORD(fixed->dwFileVersionLS));
      }
      char* text = nullptr;
      if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductName", (LPVOID*)&text, &length) && text) {
        while (*text == ' ') text++;
        product = TStr(text);
      }
      if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\InternalName", (LPVOID*)&text, &length) && text)
        mInternalName = TStr(text);
    }
  }
  mProductName = product.IsEmpty() ? TStr("Orvella Application") : product;
  mAppName = GetSetting(SettingKey(kSettingGameName), mProductName);
}

void TPlatformImpl::StartMouseThread() {
  mMouseThreadStop = false;
  mMouseThreadWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  mMouseThread = CreateThread(nullptr, 0, MouseThreadMain, this, 0, nullptr);
  if (mMouseThread) SetThreadPriority(mMouseThread, THREAD_PRIORITY_TIME_CRITICAL);
}

// Keeps the software cursor drawn at the mouse while the main thread is busy: often while a
// cursor image is up, rarely otherwise.
DWORD WINAPI TPlatformImpl::MouseThreadMain(LPVOID param) {
  auto* self = (TPlatformImpl*)param;
  while (!self->mMouseThreadStop.load()) {
    int x = -1, y = -1;
    TPlatformWindowManager* wm = self->mWindowManager;
    TPlatformRenderer* renderer = self->mRendererShared.load();
    TPlatformDisplay* display = renderer ? renderer->GetDisplay() : nullptr;
    // Nothing may leave the thread: a cursor that cannot be drawn for want of memory is drawn
    // at the next turn, or by the main thread.
    try {
      if (display && wm && !wm->IsModalInput() && display->IsDisplayReady()) display->MoveMouseCursor(x, y);
    } catch (const std::bad_alloc&) {
    }
    // The stop event cuts the sleep short at shut-down. A wait that memory fails (the first ones
    // register the thread) ends the thread, which the game does without: the main thread draws
    // the cursor with each frame.
    try {
      WaitForSingleObject(self->mMouseThreadWake, x != -1 ? 16 : 250);
    } catch (const std::bad_alloc&) {
      LogError("Out of memory in the mouse thread: it ends, and the cursor moves with the game's frames");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  return 0;
}

void TPlatformImpl::StopMouseThread() {
  if (!mMouseThread) return;
  mMouseThreadStop = true;
  SetEvent(mMouseThreadWake);
  DWORD code = STILL_ACTIVE;
  while (GetExitCodeThread(mMouseThread, &code) && code == STILL_ACTIVE) {
    // A wait may need room to list its waiter: short of it, the thread is given the processor
    // instead (it ends at once).
    try {
      WaitForSingleObject(mMouseThread, 10);
    } catch (const std::bad_alloc&) {
      std::this_thread::yield();
    }
  }
  CloseHandle(mMouseThread);
  mMouseThread = nullptr;
}

TPlatformImpl::~TPlatformImpl() { ReleaseParts(); }

void TPlatformImpl::ReleaseParts() {
  Shutdown();
  // The parts made with the implementation, when no platform took them down (memory ran out
  // before one was made).
  DeleteWindowManager();
  DeleteStringTable();
  DeleteAssetManager();
}

void TPlatformImpl::Shutdown() {
  if (mShutDown) return;
  mShutDown = true;
  timeEndPeriod(1);
  mCursorImage.reset();
  StopMouseThread();
  if (mMouseThreadWake) CloseHandle(mMouseThreadWake);
  mMouseThreadWake = nullptr;
  if (mMutex) CloseHandle(mMutex);
  mMutex = nullptr;
  if (mFolderHold) CloseHandle(mFolderHold);
  mFolderHold = nullptr;
  // A host's window stays the host's, but no longer leads to this platform: a message it is sent
  // later (another platform's window going away deactivates it) finds none.
  if (mMainWindow) SetWindowLongPtrA(mMainWindow, 0, 0);
  if (mMainWindow && mMainWindow != mHostWindow) DestroyWindow(mMainWindow);
  mMainWindow = nullptr;
  gHostMessageTarget = nullptr;
  delete mTaskList;
  mTaskList = nullptr;
}

void TPlatformImpl::SetUpDataFolders() {
  if (!mEmbedded || TPlatform::IsPqMode()) {
    // Without a folder of its own the player's files have none: never the program's folder, which
    // may be shared or read-only, and where a later start would not look (GetDataFolder said why).
    mUserFolder = DataFolder(CSIDL_APPDATA, mAppName);
    mCommonFolder = DataFolder(0x23, mAppName);
    if (mCommonFolder.IsEmpty()) mCommonFolder = mUserFolder;
    mDesktopFolder = DataFolder(0, mAppName);
    if (mDesktopFolder.IsEmpty()) mDesktopFolder = mUserFolder;
    mUserFolder = TrimTrailingSeparator(mUserFolder);
    mCommonFolder = TrimTrailingSeparator(mCommonFolder);
  }
}

namespace {
// Said on standard error alone: the log lies in the folder taken, and its lock may be held here.
void SayFolderTaken(const char* folder, BOOL heldByAnother) {
  if (heldByAnother)
    std::fprintf(stderr,
                 "Another copy of the game now uses this data folder (%s), made again since this copy took it: this "
                 "one writes nothing more there (no save, no players, no scores, no log), so what is played from now "
                 "on is not saved\n",
                 folder);
  else
    std::fprintf(stderr,
                 "This data folder (%s) was made again since this copy took it, by another copy of the game or by "
                 "someone else, and is not this copy's: it writes nothing more there (no save, no players, no scores, "
                 "no log), so what is played from now on is not saved\n",
                 folder);
  std::fflush(stderr);
}
}  // namespace

bool TPlatformImpl::HoldDataFolder(bool mayShare) {
  if (mFolderHold || mUserFolder.IsEmpty()) return true;
  HANDLE hold = Win32HoldFolder(mUserFolder.c_str());
  // A folder that cannot be held otherwise (not there, not made) is told as its files fail.
  if (hold == INVALID_HANDLE_VALUE && GetLastError() != ERROR_LOCK_VIOLATION) return true;
  // Shared, the folder is followed all the same: one made again by another is not this copy's.
  const bool shared = hold == INVALID_HANDLE_VALUE;
  if (shared && mayShare) hold = Win32ShareFolder(mUserFolder.c_str());
  if (hold != INVALID_HANDLE_VALUE) {
    mFolderHold = hold;
    Win32SetFolderTakenListener(&SayFolderTaken);
  }
  return !shared;
}

void TPlatformImpl::SayFolderShared() const {
  LogError("Another copy of the game is running on this data folder (%s): each saves over the other's progress. "
           "Give each copy its own data folder (ORVELLA_APPDATA_DIR or XDG_DATA_HOME)",
           mUserFolder.c_str());
}

int TPlatformImpl::RefuseSharedFolder() const {
  // No log: the folder's log is the other copy's. The words are fixed, the string table unread.
  LogError("Another copy of the game is running on this data folder (%s): this one ends, leaving it to the other. "
           "Only one copy may use a data folder, or each would save over the other's progress",
           mUserFolder.c_str());
  // Watched while it shows, as the boxes of a second start are: it goes once no copy uses the
  // folder any more, its words no longer true, and with a request to end.
  InstanceBox box{kFolderHeldBox, mProductName.c_str()};
  auto othersThere = [&] {
    if (Win32FolderInUse(mUserFolder.c_str())) return true;
    LogError("No other copy of the game uses this data folder any more: this one ends too");
    return false;
  };
  return WatchInstanceBox(box, nullptr, othersThere) == BoxEnd::Asked ? 0 : 1;
}

void TPlatformImpl::ApplyWorkingFolder() {
  const char* wd = strstr(TPlatform::GetCommandLine(), "-wd=");
  if (wd) {
    const char* start = wd + 4;
    bool quoted = *start == '"';
    if (quoted) start++;
    TStr folder(start, (int)strcspn(start, quoted ? "\"" : " "));
    LogPrintf("Switching current directory to: %s", folder.c_str());
    SetCurrentDirectoryA(folder.c_str());
  }
}

bool TPlatformImpl::CreateMainWindow() {
  // In UTF-8 mode the class is a wide one, so the window is: its characters arrive as UTF-16
  // and its title and default handling are the wide ones.
  std::vector<WCHAR> wideClass = Wide(mClassName);
  auto classOf = [](auto& wc, auto name) {
    wc.lpfnWndProc = WindowProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(99));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return &wc;
  };
  WNDCLASSW wideForm{};
  WNDCLASSA byteForm{};
  if (mUtf8Mode)
    RegisterClassW(classOf(wideForm, wideClass.data()));
  else
    RegisterClassA(classOf(byteForm, mClassName.c_str()));

  if (mEmbedded && mHostWindow && !IsWindow(mHostWindow)) {
    LogError("Error: mExternalWindowParent is lost, exiting!");
    ExitProcess((UINT)-1);
  }
  bool child = mEmbedded && mHostWindow;
  DWORD exStyle = child ? 0 : WS_EX_APPWINDOW, style = child ? 0x50000000 : 0xCE0000;
  HWND parent = child ? mHostWindow : nullptr;
  if (mUtf8Mode)
    mMainWindow = CreateWindowExW(exStyle, wideClass.data(), Wide("Kestrune").data(), style, 0, 0, 480, 360, parent,
                                  nullptr, nullptr, nullptr);
  else
    mMainWindow = CreateWindowExA(exStyle, mClassName.c_str(), "Kestrune", style, 0, 0, 480, 360, parent, nullptr,
                                  nullptr, nullptr);
  if (!mMainWindow) return false;
  gHostMessageTarget = child ? GetParent(mMainWindow) : nullptr;
  SetWindowLongPtrA(mMainWindow, 0, (LONG_PTR)TPlatform::GetInstance());
  SetSetting(kSettingHwnd, TStr::Format("%d", (int)(intptr_t)mMainWindow));
  SetWindowPos(mMainWindow, nullptr, 0, 0, 480, 360, SWP_NOZORDER | SWP_NOMOVE);
  ShowWindow(mMainWindow, SW_SHOWNORMAL);
  if (HMENU menu = GetSystemMenu(mMainWindow, FALSE)) {
    RemoveMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    RemoveMenu(menu, SC_SIZE, MF_BYCOMMAND);
  }
  SetActiveWindow(mMainWindow);
  return true;
}

bool TPlatformImpl::TakeEndRequests() {
  {
    std::lock_guard<std::mutex> lock(gEndLogLock);
    gEndLogOpen = false;
    gEndUnlogged = -1;
  }
  gEndRequested = false;
  gLoopThread = GetCurrentThreadId();
  return SetConsoleCtrlHandler(&EndRequested, TRUE);
}

void TPlatformImpl::LeaveEndRequests() { SetConsoleCtrlHandler(&EndRequested, FALSE); }

void TPlatformImpl::OpenLog(const char* folder) {
  std::lock_guard<std::mutex> lock(gEndLogLock);
  SetLogPath(folder);
  gEndLogOpen = true;
  if (gEndUnlogged >= 0) LogPrintf("%s", EndRequestLine((DWORD)gEndUnlogged));
  gEndUnlogged = -1;
}

// Called on the console's own thread as the request comes, whatever the loop is busy with: the
// request is said first (a second one may end the process at once once it is), then the loop's
// thread is told to end; the game saves on its way out, as when its window is destroyed from
// outside.
BOOL TPlatformImpl::EndRequested(DWORD type) {
  {
    std::lock_guard<std::mutex> lock(gEndLogLock);
    LogError("%s", EndRequestLine(type));
    if (!gEndLogOpen && gEndUnlogged < 0) gEndUnlogged = (int)type;
  }
  gEndRequested = true;
  PostThreadMessageA(gLoopThread, WM_QUIT, 0, 0);  // wakes the loop where it waits
  return TRUE;
}

bool IsEndRequested() { return gEndRequested.load(); }

// The request was logged before it was noted (EndRequested), so the log names it.
void EndAsRequested() { ExitProcess(0); }

TPlatformRenderer* TPlatformImpl::GetRenderer() {
  if (!mRenderer) {
    mRenderer = MakeRenderer();
    mRendererShared = mRenderer;
    // The settings file is read before the renderer exists: its "vsync" reaches the display here.
    if (TPlatformDisplay* display = mRenderer->GetDisplay()) display->SetVSync(mVSync);
  }
  return mRenderer;
}

void TPlatformImpl::SetVSync(bool on) {
  mVSync = on;
  if (TPlatformDisplay* display = GetDisplay()) display->SetVSync(on);
}

TPlatformDisplay* TPlatformImpl::GetDisplay() { return mRenderer ? mRenderer->GetDisplay() : nullptr; }

void TPlatformImpl::DestroyRenderer() {
  mRendererShared = nullptr;
  delete mRenderer;
  mRenderer = nullptr;
}

TPlatformSoundManager* TPlatformImpl::GetSoundManager() {
  if (!mSoundManager) mSoundManager = MakeSoundManager();
  return mSoundManager;
}

void TPlatformImpl::DeleteSoundManager() {
  delete mSoundManager;
  mSoundManager = nullptr;
}

bool TPlatformImpl::GetViewportScale(float& x, float& y) const {
  x = mViewportScaleX;
  y = mViewportScaleY;
  return mEmbedded || x != 1.0f || y != 1.0f;
}

void TPlatformImpl::DeleteShapeRasteriser() {
  delete mShapeRasteriser;
  mShapeRasteriser = nullptr;
}

void TPlatformImpl::DeleteWindowManager() {
  delete mWindowManager;
  mWindowManager = nullptr;
}

void TPlatformImpl::DeleteStringTable() {
  delete mStringTable;
  mStringTable = nullptr;
}

void TPlatformImpl::DeleteAssetManager() {
  delete mAssetManager;
  mAssetManager = nullptr;
}

bool TPlatformImpl::IsDisplayReady() {
  TPlatformDisplay* display = GetDisplay();
  return !display || display->IsDisplayReady();
}

// ---- The event pump ----

void TPlatformImpl::StartDisplayRestore() {
  if (TPlatformDisplay* display = GetDisplay()) display->Restore();
}

void TPlatformImpl::GetEvent(TPlatformEvent* event) {
  Fill(event, kEventOther);
  bool hostWatched = IsZylomHost() || TPlatform::IsPqMode();
  auto hostGone = [&] { return hostWatched && mHostWindow && !IsWindow(mHostWindow); };
  if (hostGone() || gEndRequested.load()) return Fill(event, kEventQuit);

  TGameState* store = TGameState::GetInstance();
  if (mFirstCall) {
    mFirstCall = false;
    if (store) {
      store->SetState("loadbroadcast", "1");
      ::Sleep(500);
      store->SetState("sessionready", "1");
    }
  }

  // The host holds the game: only messages move until it lets go.
  while (store && store->IsBusy()) {
    if (hostGone() || gEndRequested.load()) return Fill(event, kEventQuit);
    ::Sleep(1);
    MSG msg;
    if (!TakeMessage(&msg)) continue;
    if (msg.message == WM_QUIT) return Fill(event, kEventQuit);
    Dispatch(msg);
  }

  TPlatformDisplay* display = GetDisplay();
  if (mActivationPending) {
    mActivationPending = false;
    if (!mActive && display) display->ResetWorkingCount();
    return Fill(event, kEventActivation, mActive ? 1 : 0);
  }
  if (!IsDisplayReady()) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return Fill(event, kEventQuit);
  }
  bool lost = display && !display->IsDeviceValid();
  if (mActive && !mMinimised && lost) {
    StartDisplayRestore();
    return Fill(event, kEventOther);
  }
  if (mDesktopChanged) {
    mDesktopChanged = false;
    if (display) display->FitDesktop();
  }
  if (mDisplayResetPending) {
    mDisplayResetPending = false;
    return Fill(event, kEventDisplayReset);
  }
  if (mPaintPending) {
    mPaintPending = false;
    if (lost && !mMinimised) StartDisplayRestore();
    return Fill(event, kEventPaint);
  }
  if (mSecondActivationPending) {
    mSecondActivationPending = false;
    return Fill(event, kEventActivation, mSecondActivationValue ? 1 : 0);
  }
  if (mClosePending) {
    mClosePending = false;
    if (mWindowManager) mWindowManager->AbortMovie();
    return Fill(event, kEventCloseRequest);
  }
  if (mMouseLeavePending) {
    mMouseLeavePending = false;
    int x = 0, y = 0;
    if (display) display->GetMousePosition(x, y);
    return Fill(event, kEventMouseLost, 0, (int16_t)x, (int16_t)y);
  }
  if (mCaptureLostPending) {
    mCaptureLostPending = false;
    return Fill(event, kEventMouseLost);
  }

  MSG msg;
  if (!TakeMessage(&msg)) {
    if (display && display->IsFullScreen() && mActive && !mActivationPending) IdleDisplayCheck();
    if (mSoundManager) mSoundManager->Update();
    if (mTaskList) mTaskList->RunTasks(0);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    return Fill(event, kEventIdle);
  }
  if (msg.message == WM_QUIT) return Fill(event, kEventQuit);

  bool handledPaint = TranslateMessageToEvent(msg, event);
  bool rightButton = msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONUP;
  // Embedded, the host would open its own menu on our right clicks.
  if (handledPaint || (mEmbedded && rightButton && msg.hwnd == mMainWindow)) return;
  Dispatch(msg);
}

// The queue is read and dispatched wide in UTF-8 mode, so that characters arrive whole.
bool TPlatformImpl::TakeMessage(MSG* msg) {
  return mUtf8Mode ? PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE) : PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE);
}

void TPlatformImpl::Dispatch(const MSG& msg) {
  TranslateMessage(&msg);
  if (mUtf8Mode)
    DispatchMessageW(&msg);
  else
    DispatchMessageA(&msg);
}

void TPlatformImpl::GuardPresses() {
  mPressFilter = true;
  mPressFilterTime = TPlatform::GetInstance() ? TPlatform::GetInstance()->GetTime() : timeGetTime();
}

bool TPlatformImpl::FilterPress(UINT message) {
  if (mWindowManager && mWindowManager->IsInputBlocked()) return false;
  bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP ||
                 message == WM_XBUTTONUP;
  if (mPressFilter && !(mWindowManager && mWindowManager->IsModalInput())) {
    uint32_t now = TPlatform::GetInstance() ? TPlatform::GetInstance()->GetTime() : timeGetTime();
    if ((int32_t)(now - mPressFilterTime) < (int32_t)kPressGuardMs) return false;
    if (release) mPressFilter = false;
  }
  if (release) {
    if (GetCapture() == mMainWindow) ReleaseCapture();
  } else {
    if (mEmbedded) SetFocus(mMainWindow);
    SetCapture(mMainWindow);
  }
  return true;
}

void TPlatformImpl::ArmMouseTracking() {
  if (!mHoverArmed) {
    TRACKMOUSEEVENT t{sizeof t, TME_HOVER, mMainWindow, HOVER_DEFAULT};
    TrackMouseEvent(&t);
    mHoverArmed = true;
  }
  if (!mLeaveArmed) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, mMainWindow, 0};
    TrackMouseEvent(&t);
    mLeaveArmed = true;
  }
}

void TPlatformImpl::PutCursorAtClientPoint(int x, int y) {
  int ox = 0, oy = 0;
  if (TPlatformDisplay* display = GetDisplay()) display->GetScreenOrigin(ox, oy);
  SetCursorPos(ox + (int)(x * mViewportScaleX), oy + (int)(y * mViewportScaleX));
}

void TPlatformImpl::ReturnRelativeCursor() {
  int x = 0, y = 0;
  if (TPlatformDisplay* display = GetDisplay()) display->GetMousePosition(x, y);
  int dx = x - mMouseCenter.x, dy = y - mMouseCenter.y;
  if (dx == 0 && dy == 0) return;
  POINT p;
  GetCursorPos(&p);
  SetCursorPos(p.x - (int)(dx * mViewportScaleX), p.y - (int)(dy * mViewportScaleX));
}

// Turns one message into the call's event; true when the message needs no dispatch.
bool TPlatformImpl::TranslateMessageToEvent(const MSG& msg, TPlatformEvent* e) {
  int32_t x = LowSigned(msg.lParam), y = HighSigned(msg.lParam);
  switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_MOUSEWHEEL: {
      if (!FilterPress(msg.message)) return false;
      int32_t mods = MouseModifiers(LOWORD(msg.wParam));
      switch (msg.message) {
        case WM_LBUTTONDOWN: Fill(e, kEventLeftDown, 0, x, y, mods); break;
        case WM_LBUTTONUP: Fill(e, kEventLeftUp, 0, x, y); break;
        case WM_RBUTTONDOWN: Fill(e, kEventButton, kButtonRightDown, x, y, mods); break;
        case WM_RBUTTONUP: Fill(e, kEventButton, kButtonRightUp, x, y); break;
        case WM_MBUTTONDOWN: Fill(e, kEventButton, kButtonMiddleDown, x, y, mods); break;
        case WM_MBUTTONUP: Fill(e, kEventButton, kButtonMiddleUp, x, y); break;
        case WM_XBUTTONDOWN: {
          WORD which = GET_XBUTTON_WPARAM(msg.wParam);
          if (which == XBUTTON1) Fill(e, kEventButton, kButtonX1Down, x, y, mods);
          if (which == XBUTTON2) Fill(e, kEventButton, kButtonX2Down, x, y, mods);
          break;
        }
        case WM_MOUSEWHEEL: {
          // The wheel message carries a screen position; the event's is in client coordinates.
          POINT p{x, y};
          ScreenToClient(mMainWindow, &p);
          int16_t delta = (int16_t)HIWORD(msg.wParam);
          Fill(e, kEventButton, delta >= 1 ? kButtonWheelUp : kButtonWheelDown, (int16_t)p.x, (int16_t)p.y, mods);
          break;
        }
        default: break;  // X button up: no event of its own
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      if (mMouseMode == 1) {
        int32_t dx = x - mMouseCenter.x, dy = y - mMouseCenter.y;
        PutCursorAtClientPoint(mMouseCenter.x, mMouseCenter.y);
        if (dx != 0 || dy != 0) Fill(e, kEventMouseMove, 0, dx, dy);
      } else {
        Fill(e, kEventMouseMove, 0, x, y);
      }
      ArmMouseTracking();
      return false;
    }
    case WM_MOUSEHOVER: {
      mHoverArmed = false;
      ArmMouseTracking();
      Fill(e, kEventHover, 0, x, y);
      return false;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(msg.hwnd, &ps);
      EndPaint(msg.hwnd, &ps);
      mHoverArmed = false;
      Fill(e, kEventPaint);
      return true;
    }
    case WM_CAPTURECHANGED:
      if (msg.lParam && (HWND)msg.lParam != mMainWindow) Fill(e, kEventMouseLost);
      return false;
    case WM_SYSKEYDOWN:
      if (msg.lParam & (1 << 29)) {
        if (msg.wParam == VK_RETURN) {
          if (mEmbedded && !TPlatform::IsPqMode()) return false;
          SetFullScreen(!IsFullScreen());
          Fill(e, kEventFullScreenToggle, IsFullScreen() ? 1 : 0);
          return false;
        }
        if (msg.wParam == VK_F1) {
          GetRenderer()->ToggleDebugOverlay();
          return false;
        }
        Fill(e, kEventKeyDown, TranslateKeyDown((uint32_t)msg.wParam), 0, 0, KeyboardModifiers(msg.lParam) | kModAlt);
        return false;
      }
      [[fallthrough]];
    case WM_KEYDOWN: {
      int32_t mods = KeyboardModifiers(msg.lParam);
      if (msg.wParam == VK_INSERT && (mods & (kModShift | kModCtrl)) != kModShift) return false;
      Fill(e, kEventKeyDown, TranslateKeyDown((uint32_t)msg.wParam), 0, 0, mods);
      return false;
    }
    case WM_KEYUP:
      Fill(e, kEventKeyUp, TranslateKeyUp((uint32_t)msg.wParam));
      return false;
    case WM_CHAR: {
      uint32_t c = (uint32_t)msg.wParam;
      if (!mUtf8Mode) {
        Fill(e, kEventChar, (int32_t)c, 0, 0, KeyboardModifiers(0) & (kModShift | kModCtrl));
        return false;
      }
      if (c >= 0xD800 && c <= 0xDBFF) {
        mHighSurrogate = c;
        return false;
      }
      if (c >= 0xDC00 && c <= 0xDFFF) {
        if (!mHighSurrogate) return false;
        c = mHighSurrogate * 1024 + c - 56613888;
        mHighSurrogate = 0;
      }
      Fill(e, kEventWideChar, (int32_t)c);
      return false;
    }
    default: return false;
  }
}

// ---- Activation and window-position tracking ----

void TPlatformImpl::SetActiveState(bool active) {
  if (active == mActive) return;
  if (mSoundManager) mSoundManager->SetActive(active);
  mActivationPending = !mActivationPending;
  mActive = active;
}

void TPlatformImpl::ApplicationActivation(bool active) {
  mAppActivationSeen = true;
  if (active == mSecondActivationValue) return;
  SetActiveState(active);
  mSecondActivationValue = active;
  mSecondActivationPending = true;
  if (mSoundManager) mSoundManager->SetActive(active);
  if (!active && IsFullScreen()) mMinimised = true;
  if (active) mMinimised = false;
}

void TPlatformImpl::TrackMinimise(const WINDOWPOS* pos) {
  if (pos->cx != 0 && pos->cy != 0 && pos->x >= -10000 && pos->y >= -10000) {
    mMinimised = false;
    if (gDeactivatedByMinimising) {
      ApplicationActivation(true);
      gDeactivatedByMinimising = false;
    }
  } else {
    mMinimised = true;
    ApplicationActivation(false);
    gDeactivatedByMinimising = true;
  }
}

void TPlatformImpl::LockSize(WINDOWPOS* pos) {
  if (TPlatform::IsPqMode() || mEmbedded) return;
  if (pos->flags & SWP_NOSIZE) return;
  if (IsFullScreen()) return;
  if (mHostWindow && !mActiveXTest) return;
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  if (v.dwMajorVersion < 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion < 1)) return;
  int left, top, right, bottom;
  GetRenderer()->GetViewport(left, top, right, bottom);
  pos->cx = (right - left) + 2 * GetSystemMetrics(SM_CXFRAME);
  pos->cy = (bottom - top) + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
}

void TPlatformImpl::IdleDisplayCheck() {
  if (mMinimised) {
    TPlatform::GetInstance()->Sleep(50);
    return;
  }
  if (!(GetWindowLongA(mMainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST)) LogPrintf("Window does NOT have topmost style");
  if (GetForegroundWindow() != mMainWindow && !SetForegroundWindow(mMainWindow))
    LogError("Error using BringWindowToTop: %s", SystemErrorWords(GetLastError(), TErrorUse::kWriting).c_str());
  SetActiveWindow(mMainWindow);
  RECT r;
  GetWindowRect(mMainWindow, &r);
  if (r.left != 0 || r.top != 0) ShowWindow(mMainWindow, SW_SHOWNORMAL);
  HWND first = GetWindow(mMainWindow, GW_HWNDFIRST);
  if (first && first != mMainWindow && IsWindowVisible(first)) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (TPlatformDisplay* display = GetDisplay()) display->GetViewport(left, top, right, bottom);
    if (!SetWindowPos(mMainWindow, HWND_TOP, 0, 0, right - left, bottom - top, SWP_NOCOPYBITS | SWP_DEFERERASE))
      LogError("Error using BringWindowToTop: %s", SystemErrorWords(GetLastError(), TErrorUse::kWriting).c_str());
  }
}

// ---- The window procedure ----

LRESULT TPlatformImpl::Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return mUtf8Mode ? DefWindowProcW(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK TPlatformImpl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPlatformImpl* self = ImplOf(window);
  if (!self) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == WM_CLOSE || message == WM_ERASEBKGND || message == WM_TIMER) return message == WM_ERASEBKGND;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // The system calls this: nothing thrown may go back to it. Short of memory, the loop ends the
  // game in order at its next turn.
  try {
    return self->HandleMessage(window, message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory("the window procedure");
    return 0;
  }
}

LRESULT TPlatformImpl::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // The program destroys its window only at its end, with the window data cleared first: here
      // something outside took it away. The loop's end saves what is to be saved.
      LogError("The window was destroyed from outside the program: the game ends");
      PostQuitMessage(0);
      return 0;
    case WM_ENDSESSION:
      // The system ends the session (on X: the connection to the display is lost); the window
      // will show nothing more, so the game ends in order, saving on its way out.
      if (wParam) {
        LogError("The session is ending (the display is gone): the game ends");
        PostQuitMessage(0);
      }
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) SetActiveState(false);
      if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) SetActiveState(true);
      break;
    case WM_PAINT:
      if (mWindowManager) {
        mWindowManager->Invalidate();
        mPaintPending = true;
      }
      break;
    case WM_CLOSE: mClosePending = true; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATEAPP: ApplicationActivation(wParam == 1); break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        TPlatformDisplay* display = GetDisplay();
        if (display && display->ApplySystemCursor()) return 1;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (!mEmbedded) GuardPresses();
      break;
    case WM_WINDOWPOSCHANGING: LockSize((WINDOWPOS*)lParam); break;
    case WM_WINDOWPOSCHANGED: TrackMinimise((const WINDOWPOS*)lParam); break;
    case WM_DISPLAYCHANGE:
      // In full screen the screen reports the display mode's size, whether the program is active
      // or not: the desktop's is the one the change names. A window's desktop is the screen; the
      // pump then checks that the window still fits on it.
      if (TPlatformDisplay* display = GetDisplay()) {
        if (IsFullScreen())
          display->SetDesktopSize(LOWORD(lParam), HIWORD(lParam));
        else
          display->UpdateDesktopMode();
        mDesktopChanged = true;
      }
      break;
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
      if (hit == HTSIZE || (hit >= 9 && hit <= 18)) hit = HTNOWHERE;
      return hit;
    }
    case WM_TIMER: return 0;
    case WM_INITMENUPOPUP: {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      info.fState = MFS_DISABLED;
      SetMenuItemInfoA((HMENU)wParam, SC_SIZE, FALSE, &info);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (TPlatformDisplay* display = GetDisplay()) {
        display->RefreshMouseCursor();
        int x = LowSigned(lParam), y = HighSigned(lParam);
        display->MoveMouseCursor(x, y);
        lParam = MAKELPARAM(x, y);
      }
      break;
    case WM_MOUSELEAVE:
      if (mMouseMode == 1) {
        ReturnRelativeCursor();
      } else {
        if (TPlatformDisplay* display = GetDisplay()) display->HideMouseCursor();
        mMouseLeavePending = true;
      }
      mHoverArmed = mLeaveArmed = false;
      return 0;
    case WM_CAPTURECHANGED:
      // Sent, not posted: the pump learns of it through this flag. Our own release names no
      // window and is no loss.
      if (lParam && (HWND)lParam != window) mCaptureLostPending = true;
      break;
    case WM_USER:
      if (TGameState* store = TGameState::GetInstance()) store->SetState("windowmessage", TStr::Format("%d", (int)wParam));
      return 1;
    case WM_USER + 2:
      if (gHostMessageTarget) SendMessageA(gHostMessageTarget, message, wParam, lParam);
      return 1;
    case WM_USER + 100: return 1;
    default: break;
  }
  return Default(window, message, wParam, lParam);
}

// ---- Facade operations ----

bool TPlatformImpl::IsWindowActive() {
  HWND fg = GetForegroundWindow();
  if (!TPlatform::IsPqMode()) return fg == mMainWindow;
  for (HWND w = mMainWindow; w; w = GetParent(w))
    if (w == fg) return true;
  return false;
}

// Hosted ("-pq="), full screen is the host's to give: the request goes to it and is recorded.
void TPlatformImpl::AskHostFullScreen(bool fullScreen) {
  mHostFullScreen = fullScreen;
  if (gHostMessageTarget) SendMessageA(gHostMessageTarget, WM_USER, fullScreen ? 1 : 0, 0);
}

// The picture moves and changes its scale under a pointer that stays put: a click that follows at
// once was aimed at the old one.
bool TPlatformImpl::SetFullScreen(bool fullScreen) {
  if (TPlatform::IsPqMode()) {
    AskHostFullScreen(fullScreen);
    if (TPlatformDisplay* display = GetDisplay()) display->ResetDisplay(false);
    GuardPresses();
    return true;
  }
  TPlatformDisplay* display = GetDisplay();
  if (!display || !display->ResetDisplay(fullScreen)) return false;
  GuardPresses();
  return true;
}

bool TPlatformImpl::IsFullScreen() {
  if (TPlatform::IsPqMode()) return mHostFullScreen;
  TPlatformDisplay* display = GetDisplay();
  return display && display->IsFullScreen();
}

intptr_t TPlatformImpl::OpenUrl(TStr url) {
  if (TPlatform::IsPqMode() && mHostFullScreen && mHostWindow) {
    HWND top = mHostWindow;
    while (HWND parent = GetParent(top)) top = parent;
    ShowWindow(top, SW_MINIMIZE);
  }
  if (!mEmbedded) return (intptr_t)ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  const char* host = strstr(TPlatform::GetCommandLine(), "-host=");
  if (host) {
    // The first blank-delimited word, however long.
    const char* start = host + 6 + strspn(host + 6, " \t\n\v\f\r");
    TStr program(start, (int)strcspn(start, " \t\n\v\f\r"));
    return (intptr_t)ShellExecuteA(nullptr, "open", program.c_str(), url.c_str(), nullptr, SW_SHOWNORMAL);
  }
  return (intptr_t)ShellExecuteA(nullptr, "open", "iexplore.exe", url.c_str(), nullptr, SW_SHOWNORMAL);
}

namespace {

// A movable block holding the bytes, for the clipboard; null when it cannot be had.
HGLOBAL ClipboardBlock(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace

// In UTF-8 mode the text goes as Unicode text, from which the system makes the code-page form:
// UTF-8 bytes under CF_TEXT would reach every reader of the clipboard, this program included,
// as code-page characters.
bool TPlatformImpl::SetClipboardText(TStr text) {
  if (!OpenClipboard(mMainWindow)) return false;
  EmptyClipboard();
  std::vector<WCHAR> wide;
  if (mUtf8Mode) wide = Wide(text);
  HGLOBAL block = mUtf8Mode ? ClipboardBlock(wide.data(), wide.size() * sizeof(WCHAR))
                            : ClipboardBlock(text.c_str(), (size_t)text.Length() + 1);
  if (!block) {
    CloseClipboard();
    return false;
  }
  SetClipboardData(mUtf8Mode ? CF_UNICODETEXT : CF_TEXT, block);
  CloseClipboard();
  return true;
}

TStr TPlatformImpl::GetClipboardText() {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(mMainWindow)) return TStr();
  TStr result;
  if (mUtf8Mode && IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      const WCHAR* wide = (const WCHAR*)GlobalLock(data);
      if (wide) {
        int units = 0;
        while (wide[units]) units++;
        std::vector<char> out((size_t)units * 4 + 1);
        int n = WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), (int)out.size() - 1, nullptr, nullptr);
        result = TStr(out.data(), n > 0 ? n : 0);
      }
      GlobalUnlock(data);
    }
  } else if (HANDLE data = GetClipboardData(CF_TEXT)) {
    const char* text = (const char*)GlobalLock(data);
    if (text) result = TStr(text);
    GlobalUnlock(data);
  }
  CloseClipboard();
  return result;
}

void TPlatformImpl::ShowMouseCursor(bool shown) {
  if (shown == mCursorShown) return;
  mCursorShown = shown;
  if (TPlatformDisplay* display = GetDisplay()) display->ShowMouseCursor(shown);
}

void TPlatformImpl::SetMouseCursor(std::shared_ptr<TTexture> image, int hotX, int hotY, bool keep) {
  if (!keep) {
    mCursorImage = image;
    mCursorHotX = hotX;
    mCursorHotY = hotY;
  }
  if (!mCursorShown) return;
  // No image: the display draws its built-in arrow.
  if (TPlatformDisplay* display = GetDisplay()) display->SetMouseCursor(image, hotX, hotY, keep);
  if (mMainWindow) SetClassLongPtrA(mMainWindow, GCL_HCURSOR, 0);
}

void TPlatformImpl::RestoreMouseCursor() { SetMouseCursor(mCursorImage, mCursorHotX, mCursorHotY, false); }

bool TPlatformImpl::SetDisplayMode(int width, int height, bool fullScreen) {
  if (TPlatform::IsPqMode()) {
    AskHostFullScreen(fullScreen);
    fullScreen = false;
  }
  mViewportScaleX = 1.0f;
  if (mEmbedded && mHostWindow) {
    fullScreen = false;
    RECT r;
    GetClientRect(mHostWindow, &r);
    mViewportScaleX = mViewportScaleY = width > 0 ? (float)(r.right - r.left) / (float)width : 1.0f;
  }
  TPlatformRenderer* renderer = GetRenderer();
  TPlatformDisplay* display = renderer->GetDisplay();
  bool ok = display ? display->SetDisplay(width, height, fullScreen, 0, 0, mHostWindow != nullptr) : true;
  if (!mDisplayModeSet) {
    mDisplayModeSet = true;
    mShapeRasteriser = MakeShapeRasteriser();
    mShapeRasteriser->CalibrateOffset();
    int left, top, right, bottom;
    if (mWindowManager) {
      mWindowManager->GetRootRect(left, top, right, bottom);
      renderer->ClearRect(left, top, right, bottom);
    }
  }
  if (display) display->TestRenderTarget();
  SetTimer(mMainWindow, 0, 250, nullptr);
  return ok;
}

void TPlatformImpl::SetWindowTitle(TStr title) {
  if (mUtf8Mode)
    SetWindowTextW(mMainWindow, Wide(title).data());
  else
    SetWindowTextA(mMainWindow, title.c_str());
}
