// Special folders, ShellExecuteA, message boxes, the version record, CoCreateGuid, the adapter
// address and the system version.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_control.h"
#include "platform/win32/internal.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/user_internal.h"
#include "platform/win32/x11_box.h"
#include "platform/win32/x11_connection.h"

#ifndef ORVELLA_PRODUCT_NAME
#define ORVELLA_PRODUCT_NAME "Orvella"
#define ORVELLA_INTERNAL_NAME "orvella"
#define ORVELLA_FILE_VERSION 0, 0, 0, 0
#endif

extern char** environ;

using namespace win32;

namespace {

std::mutex gShellLock;
// Guarded by gShellLock.
std::vector<TestControl::MessageBoxRecord> gBoxes;
std::vector<TestControl::ShellRecord> gShells;
int gBoxAnswer = 0;
bool gBoxesShortOfMemory = false;
bool gFailAdapters = false;
bool gVersionMissing = false;
DWORD gMajor = 5, gMinor = 1;  // Windows XP

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : "";
}

// A folder named by a variable: a relative path is none (as the XDG rules have it), or it would
// name a place below whatever folder the program happens to be in.
std::string FolderEnv(const char* name) {
  std::string v = Env(name);
  return v[0] == '/' ? v : "";
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why a home folder named is not there, in words: a link to nothing says where it leads.
std::string NotThereWords(const std::string& home) {
  if (!IsLink(home)) return ", which is not there";
  std::vector<char> target(4096, 0);
  ssize_t n = readlink(home.c_str(), target.data(), target.size() - 1);
  return ", which is a link to nothing, leading to " + std::string(target.data(), n > 0 ? (size_t)n : 0);
}

// The home folder the user database gives the user, with why it is none (empty) in *why, and
// the one it names by an absolute path, there or not, in *named.
std::string DatabaseHome(std::string* why, std::string* named = nullptr) {
  uid_t user = getuid();
  std::vector<char> buffer(16384);
  passwd entry, *found = nullptr;
  int error;
  while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || !found) {
    *why = "the user database has no entry for user " + std::to_string((unsigned)user);
    return "";
  }
  std::string home = found->pw_dir ? found->pw_dir : "";
  if (named && !home.empty() && home[0] == '/') *named = home;
  struct stat st;
  if (home.empty())
    *why = "the user database gives none";
  else if (home[0] != '/')
    *why = "the user database gives " + home + ", not an absolute path";
  else if (stat(home.c_str(), &st) != 0)
    *why = "the user database gives " + home +
           (errno == ELOOP ? ", whose links lead round in a loop" : NotThereWords(home));
  else if (!S_ISDIR(st.st_mode))
    *why = "the user database gives " + home + ", which is not a folder";
  else
    return home;
  return "";
}

// The user's home folder: HOME when it names one by an absolute path (one that is not there
// names none: the user's home is never made), else (as desktop programs do without HOME) the one
// the user database gives, when it is a folder; empty when there is none, with why in *why.
// Never a folder every user shares: another user could make the player's folder there first, or
// put a link in its place.
std::string Home(std::string* why = nullptr) {
  std::string h = FolderEnv("HOME");
  if (!h.empty()) {
    struct stat st;
    if (stat(h.c_str(), &st) == 0 || errno != ENOENT) return h;
    if (why) *why = "HOME names " + h + NotThereWords(h);
    return "";
  }
  std::string databaseWhy;
  h = DatabaseHome(&databaseWhy);
  if (h.empty() && why) {
    const char* variable = getenv("HOME");
    *why = !variable ? "HOME is not set"
           : !*variable ? "HOME is empty"
                        : "HOME is not an absolute path (" + std::string(variable) + ")";
    *why += ", and " + databaseWhy;
  }
  return h;
}

// A folder below the home folder; empty without one.
std::string InHome(const std::string& home, const char* below) { return home.empty() ? home : home + below; }

// A small file's text, read without waiting (a pipe at its place gives nothing); empty when it is
// not there or is no plain file.
std::string SmallFileText(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "";
  std::string text;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[4096];
    ssize_t n;
    while (text.size() < (64u << 10) && (n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
  }
  close(fd);
  return text;
}

// The folder a user-dirs.dirs line gives for `key` (XDG_DESKTOP_DIR="$HOME/Desktop", or an
// absolute path; quoted or not, with the shell's backslashes inside quotes); empty for a line
// that gives none: another key, a comment, a relative path, an unclosed quote.
std::string UserDirOfLine(const std::string& line, const std::string& key, const std::string& home) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return "";
  at = line.find_first_not_of(" \t", at + key.size());
  if (at == std::string::npos || line[at] != '=') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos) return "";
  std::string value;
  if (line[at] == '"') {
    bool closed = false;
    for (at++; at < line.size() && !closed; at++) {
      if (line[at] == '"') {
        closed = true;
      } else {
        if (line[at] == '\\' && at + 1 < line.size() && strchr("\"\\$`", line[at + 1])) at++;
        value += line[at];
      }
    }
    if (!closed) return "";
  } else {
    value = line.substr(at, line.find_first_of(" \t\r#", at) - at);
  }
  std::string folder;
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return "";
    folder = home + value.substr(5);
  } else if (!value.empty() && value[0] == '/') {
    folder = value;
  } else {
    return "";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder the user's user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config) gives for `key`: its
// last line that gives one; empty when none does.
std::string UserDir(const char* key, const std::string& home) {
  std::string config = FolderEnv("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (config.empty()) return "";
  std::string text = SmallFileText(config + "/user-dirs.dirs"), folder;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string given = UserDirOfLine(text.substr(start, end - start), key, home);
    if (!given.empty()) folder = given;
    start = end + 1;
  }
  return folder;
}

std::string DataHome(const std::string& home) {
  std::string d = FolderEnv("XDG_DATA_HOME");
  return d.empty() ? InHome(home, "/.local/share") : d;
}

// Whether the folder behind a CSIDL value is built on the home folder (no variable names it).
bool BuiltOnHome(int csidl) {
  switch (csidl & 0xFF) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return FolderEnv("ORVELLA_APPDATA_DIR").empty() && FolderEnv("XDG_DATA_HOME").empty();
    case CSIDL_COMMON_APPDATA:
      return FolderEnv("ORVELLA_COMMON_APPDATA_DIR").empty() && FolderEnv("XDG_DATA_HOME").empty();
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return FolderEnv("ORVELLA_DESKTOP_DIR").empty() && FolderEnv("XDG_DESKTOP_DIR").empty();
    case CSIDL_PERSONAL: return FolderEnv("XDG_DOCUMENTS_DIR").empty();
    default: return false;
  }
}

// The folder behind a CSIDL value, built on `home` where no variable names it, or empty when there
// is none.
std::string SpecialFolder(int csidl, const std::string& home) {
  switch (csidl & 0xFF) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: {
      std::string o = FolderEnv("ORVELLA_APPDATA_DIR");
      return o.empty() ? DataHome(home) : o;
    }
    case CSIDL_COMMON_APPDATA: {
      // XDG has no writable folder shared by all users; a folder beside the user's data keeps
      // common files apart from per-user files of the same name.
      std::string o = FolderEnv("ORVELLA_COMMON_APPDATA_DIR");
      if (!o.empty()) return o;
      std::string data = DataHome(home);
      return data.empty() ? data : data + "/common-appdata";
    }
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: {
      std::string o = FolderEnv("ORVELLA_DESKTOP_DIR");
      if (o.empty()) o = FolderEnv("XDG_DESKTOP_DIR");
      if (o.empty()) o = UserDir("XDG_DESKTOP_DIR", home);
      return o.empty() ? InHome(home, "/Desktop") : o;
    }
    case CSIDL_PERSONAL: {
      std::string o = FolderEnv("XDG_DOCUMENTS_DIR");
      return o.empty() ? home : o;
    }
    default: return "";
  }
}

std::string SpecialFolder(int csidl) { return SpecialFolder(csidl, Home()); }

bool FolderReady(const std::string& folder, bool create) {
  std::error_code ec;
  if (create) std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

bool Headless() {
  std::string driver = Env("SDL_VIDEODRIVER");
  return driver == "dummy" || driver == "offscreen" || !Env("ORVELLA_NO_LAUNCH").empty();
}

// The version record as GetFileVersionInfoA hands it out: a fixed part and the strings.
struct VersionBlock {
  uint32_t magic;
  VS_FIXEDFILEINFO fixed;
  char productName[128];
  char internalName[128];
  char fileVersion[64];
};
const uint32_t kVersionMagic = 0x4f56524bu;

bool IsProgramFile(const char* file) {
  if (!file) return false;
  char self[4096];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::error_code ec;
  return n && std::filesystem::equivalent(HostPath(file), std::string(self, n), ec);
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  std::string folder = SpecialFolder(csidl);
  if (folder.empty() && BuiltOnHome(csidl)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  if (!path || folder.empty()) return E_INVALIDARG;
  if (folder.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && !FolderReady(folder, csidl & CSIDL_FLAG_CREATE)) return E_FAIL;
  strcpy(path, folder.c_str());
  return S_OK;
}

DWORD Win32NoHomeFolder(LPSTR text, DWORD size) {
  std::string why;
  if (!Home(&why).empty()) return 0;
  if (text && size > 0) snprintf(text, size, "%s", why.c_str());
  return (DWORD)why.size();
}

DWORD Win32FolderNotGiven(int csidl, LPSTR path, DWORD size) {
  std::string folder = SpecialFolder(csidl);
  if (folder.empty() && BuiltOnHome(csidl)) {
    // Built on the home folder named, though it is not there.
    std::string named = FolderEnv("HOME"), why;
    if (named.empty()) DatabaseHome(&why, &named);
    if (named.empty()) return 0;
    folder = SpecialFolder(csidl, named);
  } else if (folder.size() < MAX_PATH) {
    return 0;  // given
  }
  if (path && size > 0) snprintf(path, size, "%s", folder.c_str());
  return (DWORD)folder.size();
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
  return SHGetFolderPathA(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path) == S_OK;
}

int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES*) {
  if (!path || !*path) return ERROR_BAD_PATHNAME;
  std::string folder = HostPath(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (DWORD attributes = GetFileAttributesA(folder.c_str()); attributes != INVALID_FILE_ATTRIBUTES)
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  // Level by level, each through CreateDirectoryA: a followed folder made here is this process's.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    bool last = end == std::string::npos;
    if (!CreateDirectoryA(folder.substr(0, end).c_str(), nullptr) && (last || GetLastError() != ERROR_ALREADY_EXISTS))
      return (int)GetLastError();
    if (last) return ERROR_SUCCESS;
  }
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
  if (!file || !*file) return (HINSTANCE)(intptr_t)ERROR_FILE_NOT_FOUND;
  {
    std::lock_guard<std::mutex> lock(gShellLock);
    gShells.push_back({operation ? operation : "", file, parameters ? parameters : ""});
  }
  if (Headless()) return (HINSTANCE)(intptr_t)42;
  // A program with a document as its parameters runs that program; anything else is opened
  // with the desktop's handler. Either way detached, so the game never waits for it.
  std::string target = file;
  std::vector<std::string> args;
  if (parameters && *parameters) {
    args = {target, parameters};
  } else {
    args = {"xdg-open", target};
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // An ignored signal stays ignored across exec: the browser gets the default ones back (the
  // game ignores SIGPIPE and SIGXFSZ for itself), and no blocked signal of the calling thread.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  if (rc != 0 && args.size() == 2 && args[0] != "xdg-open") {
    // A Windows program named for the document (a browser) does not exist here: open the
    // document itself with the desktop's handler.
    args = {"xdg-open", args[1]};
    argv = {args[0].data(), args[1].data(), nullptr};
    rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return (HINSTANCE)(intptr_t)ERROR_FILE_NOT_FOUND;
  // Reap it from a detached thread so no zombie is left behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return (HINSTANCE)(intptr_t)42;
}

namespace {

// A person can be shown a box where the program has a real screen and no script drives it (a
// scripted run has nobody to answer). Short of memory at the very start SDL may not be up: the
// display's name tells then. Asks for no memory.
bool ShownToAPerson() {
  const char* script = getenv("ORVELLA_HARNESS_SCRIPT");
  if (script && *script) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0);
  }
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0)) return false;
  const char* x = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Whether SDL's box can be read on the screen: on a palette (8 bits a pixel) its button comes out
// a black block without its label. The box's text is on standard error all the same.
bool ScreenShowsBoxesReadably() {
  int bits = 0, colours = -1;
  return !SdlScreenColours(&bits, &colours) || colours == -1;
}

// A test's stand-in for the screen's box (TestControl::SetMessageBoxShower); guarded by gShellLock.
int (*gShower)(const char* caption, const char* text) = nullptr;

}  // namespace

namespace win32 {

// The system's box breaks a long line to fit the screen, where SDL's keeps it whole, past the
// screen's edges: lines are broken at the last space before `most` characters (code points).
std::string WrappedBoxText(const char* text, int most) {
  std::string out = text;
  size_t space = std::string::npos;
  int chars = 0;
  for (size_t i = 0; i < out.size(); i++) {
    unsigned char c = (unsigned char)out[i];
    if (c == '\n') {
      space = std::string::npos;
      chars = 0;
      continue;
    }
    if ((c & 0xC0) == 0x80) continue;
    if (c == ' ') space = i;
    if (++chars <= most || space == std::string::npos) continue;
    out[space] = '\n';
    chars = 0;
    for (size_t j = space + 1; j <= i; j++) chars += ((unsigned char)out[j] & 0xC0) != 0x80;
    space = std::string::npos;
  }
  return out;
}

}  // namespace win32

namespace {

// About half a screen of 800 pixels in SDL's box font.
constexpr int kBoxLineChars = 60;

// The box on the screen, over the SDL window it belongs to (none: on its own): the answer, or 0
// when it could not be shown (no room, no display) or was ended.
int ShowBox(SDL_Window* parent, const char* text, const char* caption, UINT type, const int (&buttons)[3],
            UINT def) {
  static const char* const kLabels[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  int count = 1;
  switch (type & 0xF) {
    case MB_OKCANCEL: case MB_YESNO: case MB_RETRYCANCEL: count = 2; break;
    case MB_ABORTRETRYIGNORE: case MB_YESNOCANCEL: count = 3; break;
    default: break;
  }
  SDL_MessageBoxButtonData data[3] = {};
  for (int i = 0; i < count; i++) {
    data[i].buttonid = buttons[i];
    data[i].text = kLabels[buttons[i]];
    if ((UINT)i == (def < (UINT)count ? def : 0)) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape is the box's Cancel, or its only button.
    if (buttons[i] == IDCANCEL || (count == 1) || (buttons[i] == IDNO && (type & 0xF) == MB_YESNO))
      data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  }
  UINT icon = type & 0xF0;
  SDL_MessageBoxData box = {};
  box.flags = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
              : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                           : SDL_MESSAGEBOX_INFORMATION;
  box.window = parent;
  box.title = caption;
  // Unbroken when there is no room to break it: said all the same.
  std::string wrapped;
  try {
    wrapped = WrappedBoxText(text, kBoxLineChars);
  } catch (const std::bad_alloc&) {
  }
  box.message = wrapped.empty() ? text : wrapped.c_str();
  box.numbuttons = count;
  box.buttons = data;
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return 0;
  return pressed > 0 ? pressed : buttons[0];
}

// A box shown on a thread of its own. SDL shows a box in a child process that it forks from the
// showing thread, and waits for that child where nothing else can end the wait; the caller
// meanwhile waits for the answer or for a request to end (a signal), and on such a request ends
// the box by ending that thread's children, or, where SDL had to show it in the process itself
// (no descriptor left for its pipe, no fork), by asking its window to close. The job is shared: a
// box that still does not go (off the SDL thread) is left with its thread, its texts kept, until
// the process ends and takes the box with it.
struct BoxJob {
  std::string text, caption;
  SDL_Window* parent = nullptr;
  UINT type = 0, def = 0;
  int buttons[3] = {};
  int (*shower)(const char*, const char*) = nullptr;
  int closeAnswer = 0;  // the answer of a box closed by WM_CLOSE; 0: it takes none
  HWND handle = nullptr;  // its window's, as FindWindowA gives it
  std::atomic<pid_t> thread{0};
  std::atomic<int> pressed{0};
  std::atomic<bool> over{false};
  std::atomic<bool> closeAsked{false};  // by the program (WM_CLOSE)
  std::atomic<bool> settled{false};     // over, or asked to close: the caller's wait ends
};

// The boxes shown on threads of their own now (guarded by gShellLock), and the next handle of a
// box's window: odd, apart from the window table's handles and those of other processes' windows.
std::vector<std::shared_ptr<BoxJob>> gShownBoxes;
uintptr_t gNextBoxHandle = 0x7E000001;

// How often the box's window is looked for to bring it forward, and for how long at most: SDL
// shows it within a moment, later on a loaded machine. How often a topmost box looks whether a
// window came above it.
constexpr int kBoxLookMs = 50, kBoxLooks = 600, kBoxKeepMs = 200;

// How long an ended box's thread is given to come back before it is left (its box in the process
// itself); meanwhile a child forked late is ended too.
constexpr int kBoxEndGraceMs = 2000, kBoxEndStepMs = 50;
constexpr size_t kBoxThreadStack = 1u << 20;  // SDL's box and Xlib's fonts need little

void* RunBox(void* arg) {
  std::shared_ptr<BoxJob> job = std::move(*static_cast<std::shared_ptr<BoxJob>*>(arg));
  delete static_cast<std::shared_ptr<BoxJob>*>(arg);
  job->thread = gettid();
  int pressed = 0;
  AddBoxThread(job->thread);
  if (!ConsoleEndAsked() && !job->closeAsked) {
    MarkBoxForks(true);
    pressed = job->shower ? job->shower(job->caption.c_str(), job->text.c_str())
                          : ShowBox(job->parent, job->text.c_str(), job->caption.c_str(), job->type, job->buttons,
                                    job->def);
    MarkBoxForks(false);
  }
  // SDL keeps what it set on this thread (its error text) until told: the thread is not SDL's.
  SDL_TLSCleanup();
  RemoveBoxThread(job->thread);
  job->pressed = pressed;
  job->over = true;
  job->settled = true;
  WakeConsoleWaits();
  return nullptr;
}

// The box's window goes from the list of those FindWindowA finds as the wait for it ends.
struct ShownBox {
  explicit ShownBox(const std::shared_ptr<BoxJob>& job) : job(job) {
    std::lock_guard<std::mutex> lock(gShellLock);
    try {
      gShownBoxes.push_back(job);
      job->handle = (HWND)gNextBoxHandle;
      gNextBoxHandle += 2;
    } catch (const std::bad_alloc&) {
    }
  }
  ~ShownBox() {
    std::lock_guard<std::mutex> lock(gShellLock);
    std::erase(gShownBoxes, job);
  }
  std::shared_ptr<BoxJob> job;
};

// The answer (0: none), or -1 when the box could not be given a thread of its own.
int ShowWatchedBox(const std::shared_ptr<BoxJob>& job) {
  // On the SDL thread the box can also be asked to close over SDL's connection to X, as a window
  // manager asks: the one way to end a box SDL shows in the process itself. Its window is told
  // from the windows there before by its name.
  bool onScreen = !job->shower && IsSdlThread();
  std::vector<uint32_t> before;
  if (onScreen) {
    try {
      before = X11NamedWindows();
    } catch (const std::bad_alloc&) {
      onScreen = false;
    }
  }
  // The box's window on X, to bring forward once it shows: before the box is made, to tell it
  // from the windows there.
  std::unique_ptr<X11BoxWindow> look;
  if (!job->shower) {
    try {
      look = std::make_unique<X11BoxWindow>(job->caption.c_str());
    } catch (const std::bad_alloc&) {
    }
  }
  auto* handed = new (std::nothrow) std::shared_ptr<BoxJob>(job);
  if (!handed) return -1;
  ShownBox shown(job);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kBoxThreadStack);
  pthread_t thread;
  int made = pthread_create(&thread, &attributes, &RunBox, handed);
  pthread_attr_destroy(&attributes);
  if (made != 0) {
    delete handed;
    return -1;
  }
  // Until the box is answered, a request to end comes or the program closes it; meanwhile its
  // window is brought forward once it shows, and a topmost one (MB_TOPMOST) kept above the
  // windows that come after it.
  const bool topmost = job->type & MB_TOPMOST;
  for (int looked = 0; !job->settled && !ConsoleEndAsked();) {
    bool forward = look && look->Forward();
    bool looking = look && look->Reached() && looked < kBoxLooks && (!forward || topmost);
    WaitForConsoleEnd(job->settled, true, !looking ? -1 : forward ? kBoxKeepMs : kBoxLookMs);
    if (!looking) continue;
    try {
      if (forward) {
        look->KeepOnTop();
      } else {
        looked++;
        look->BringForward();
      }
    } catch (const std::bad_alloc&) {
      looked = kBoxLooks;
    }
  }
  // Asked to end, or closed: the box's process is ended, or (none there) its window asked to
  // close, once (after that SDL's connection is the box thread's again as it returns).
  bool closeAsked = false;
  for (int waited = 0; !job->over && waited < kBoxEndGraceMs; waited += kBoxEndStepMs) {
    pid_t showing = job->thread;
    if (showing && EndChildrenOf(showing) == 0 && !closeAsked) {
      try {
        closeAsked = (onScreen && X11AskToClose(job->caption.c_str(), before)) || (look && look->AskToClose());
      } catch (const std::bad_alloc&) {
      }
    }
    WaitForConsoleEnd(job->over, false, kBoxEndStepMs);
  }
  if (!job->over) {
    pthread_detach(thread);
    return 0;
  }
  pthread_join(thread, nullptr);
  return job->closeAsked ? job->closeAnswer : job->pressed.load();
}

// The box for a person, watched for a request to end; unwatched (as the system would show it)
// when memory or threads are short.
int ShowToAPerson(HWND owner, const char* text, const char* caption, UINT type, const int (&buttons)[3], UINT def,
                  int (*shower)(const char*, const char*)) {
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  SDL_Window* parent = top && IsSdlThread() ? Win32GetSdlWindow(top) : nullptr;
  std::shared_ptr<BoxJob> job;
  try {
    job = std::make_shared<BoxJob>();
    job->text = text;
    job->caption = caption;
  } catch (const std::bad_alloc&) {
    job.reset();
  }
  if (job) {
    job->parent = parent;
    job->type = type;
    job->def = def;
    // As the system's box takes WM_CLOSE: as its Cancel, or its OK where that is its only button;
    // one of Yes and No, or of Abort, Retry and Ignore, cannot be closed so.
    switch (type & 0xF) {
      case MB_OK: job->closeAnswer = IDOK; break;
      case MB_OKCANCEL: case MB_YESNOCANCEL: case MB_RETRYCANCEL: job->closeAnswer = IDCANCEL; break;
      default: break;
    }
    std::copy(buttons, buttons + 3, job->buttons);
    job->shower = shower;
    int pressed = ShowWatchedBox(job);
    if (pressed >= 0) return pressed;
  }
  MarkBoxForks(true);
  int pressed = shower ? shower(caption, text) : ShowBox(parent, text, caption, type, buttons, def);
  MarkBoxForks(false);
  return pressed;
}

}  // namespace

namespace win32 {

// The box shown now whose window is `h`; any window's handle but a box's is even, and not looked
// for: every message posted or sent asks.
static std::shared_ptr<BoxJob> ShownBoxOf(HWND h) {
  if (!((uintptr_t)h & 1)) return nullptr;
  std::lock_guard<std::mutex> lock(gShellLock);
  for (auto& job : gShownBoxes)
    if (job->handle == h && !job->over) return job;
  return nullptr;
}

HWND FindBoxWindow(const char* title) {
  std::lock_guard<std::mutex> lock(gShellLock);
  for (auto& job : gShownBoxes)
    if (job->handle && !job->over && (!title || job->caption == title)) return job->handle;
  return nullptr;
}

bool IsBoxWindow(HWND h) { return ShownBoxOf(h) != nullptr; }

bool CloseBoxWindow(HWND h) {
  std::shared_ptr<BoxJob> closed = ShownBoxOf(h);
  if (!closed) return false;
  if (!closed->closeAnswer) return true;
  closed->closeAsked = true;
  closed->settled = true;
  WakeConsoleWaits();
  return true;
}

}  // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  static const int kButtons[][3] = {{IDOK, IDOK, IDOK},        {IDOK, IDCANCEL, IDCANCEL},
                                    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                    {IDYES, IDNO, IDNO},       {IDRETRY, IDCANCEL, IDCANCEL}};
  UINT kind = type & 0xF;
  UINT def = (type >> 8) & 0xF;
  const int(&buttons)[3] = kButtons[kind < 6 ? kind : 0];
  int answer = buttons[def < 3 ? def : 0];
  if (!caption) caption = "Error";
  if (!text) text = "";
  int (*shower)(const char*, const char*) = nullptr;
  {
    std::lock_guard<std::mutex> lock(gShellLock);
    if (gBoxesShortOfMemory) throw std::bad_alloc();
    // A box says what went wrong, often that memory ran out: without room to record it, it is
    // still said.
    try {
      gBoxes.push_back({caption, text, type});
    } catch (const std::bad_alloc&) {
    }
    if (gBoxAnswer) return gBoxAnswer;
    shower = gShower;
  }
  // Shown as the system shows one: the calling thread waits for the person's answer (the lock is
  // not held meanwhile, so other threads' boxes and records go on), or for a request to end. Once
  // the program is ending no box holds it up. Standard error says which, before the wait.
  bool shown = !ConsoleEndAsked() && (shower || (ShownToAPerson() && ScreenShowsBoxesReadably()));
  const char* quiet = std::getenv("ORVELLA_QUIET_MESSAGEBOX");
  if (!quiet || !*quiet)
    fprintf(stderr, "[%s] %s: %s\n", shown ? "message box" : "message, no box shown", caption, text);
  if (shown) {
    if (int pressed = ShowToAPerson(owner, text, caption, type, buttons, def, shower)) answer = pressed;
  }
  // The handlers have heard the request (on their own thread) before the box returns: a box may
  // come where no loop looks any more (a program's last words).
  if (ConsoleEndAsked()) DeliverConsoleSignals();
  return answer;
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  bool missing;
  {
    std::lock_guard<std::mutex> lock(gShellLock);
    missing = gVersionMissing;
  }
  if (missing || !IsProgramFile(file)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return sizeof(VersionBlock);
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  if (!data || size < sizeof(VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!GetFileVersionInfoSizeA(file, nullptr)) return FALSE;
  VersionBlock b{};
  b.magic = kVersionMagic;
  const DWORD v[4] = {ORVELLA_FILE_VERSION};
  b.fixed.dwSignature = 0xFEEF04BDu;
  b.fixed.dwStrucVersion = 0x00010000u;
  b.fixed.dwFileVersionMS = b.fixed.dwProductVersionMS = (v[0] << 16) | (v[1] & 0xFFFF);
  b.fixed.dwFileVersionLS = b.fixed.dwProductVersionLS = (v[2] << 16) | (v[3] & 0xFFFF);
  b.fixed.dwFileOS = 0x00040004u;  // VOS_NT_WINDOWS32
  b.fixed.dwFileType = 1;          // VFT_APP
  snprintf(b.productName, sizeof b.productName, "%s", ORVELLA_PRODUCT_NAME);
  snprintf(b.internalName, sizeof b.internalName, "%s", ORVELLA_INTERNAL_NAME);
  snprintf(b.fileVersion, sizeof b.fileVersion, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
  memcpy(data, &b, sizeof b);
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  auto* b = static_cast<VersionBlock*>(const_cast<void*>(block));
  if (!b || !subBlock || !value || b->magic != kVersionMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string key = subBlock;
  std::replace(key.begin(), key.end(), '/', '\\');
  auto text = [&](char* s) {
    *value = s;
    if (length) *length = (UINT)strlen(s) + 1;
    return TRUE;
  };
  if (key == "\\" || key.empty()) {
    *value = &b->fixed;
    if (length) *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  std::string prefix = "\\StringFileInfo\\040904b0\\";
  if (key.size() > prefix.size() && strcasecmp(key.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0) {
    std::string name = key.substr(prefix.size());
    if (strcasecmp(name.c_str(), "ProductName") == 0) return text(b->productName);
    if (strcasecmp(name.c_str(), "InternalName") == 0) return text(b->internalName);
    if (strcasecmp(name.c_str(), "FileVersion") == 0 || strcasecmp(name.c_str(), "ProductVersion") == 0)
      return text(b->fileVersion);
  }
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  if (length) *length = 0;
  return FALSE;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  uint8_t bytes[16];
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read((char*)bytes, sizeof bytes)) return E_FAIL;
  bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);  // variant 1
  memcpy(guid, bytes, sizeof bytes);
  return S_OK;
}

HRESULT CoInitialize(LPVOID) { return S_OK; }
void CoUninitialize() {}

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  {
    std::lock_guard<std::mutex> lock(gShellLock);
    if (gFailAdapters) return ERROR_NOT_SUPPORTED;
  }
  struct Adapter {
    std::string name;
    uint8_t mac[6];
    DWORD index;
    bool physical;  // backed by a device: stable, unlike bridges and virtual pairs
  };
  std::vector<Adapter> found;
  // Read with the system's own directory calls: the standard library's directory iterator ends
  // the program when it runs out of memory (it may not throw), where here it reaches the caller
  // as anywhere else.
  DIR* net = opendir("/sys/class/net");
  if (!net) return ERROR_NO_DATA;
  struct Closer {
    DIR* d;
    ~Closer() { closedir(d); }
  } closer{net};
  while (dirent* entry = readdir(net)) {
    std::string name = entry->d_name;
    if (name == "lo" || name == "." || name == "..") continue;
    std::string folder = "/sys/class/net/" + name;
    std::ifstream addr(folder + "/address");
    std::string text;
    if (!(addr >> text)) continue;
    struct stat device;
    Adapter a{name, {}, 0, stat((folder + "/device").c_str(), &device) == 0};
    unsigned m[6];
    if (sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6) continue;
    bool zero = true;
    for (int i = 0; i < 6; i++) {
      a.mac[i] = (uint8_t)m[i];
      zero = zero && m[i] == 0;
    }
    if (zero) continue;
    std::ifstream idx(folder + "/ifindex");
    idx >> a.index;
    found.push_back(a);
  }
  if (found.empty()) return ERROR_NO_DATA;
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) {
    return a.physical != b.physical ? a.physical : a.index != b.index ? a.index < b.index : a.name < b.name;
  });
  ULONG need = (ULONG)(found.size() * sizeof(IP_ADAPTER_INFO));
  if (!info || *size < need) {
    *size = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  memset(info, 0, need);
  for (size_t i = 0; i < found.size(); i++) {
    IP_ADAPTER_INFO& a = info[i];
    a.Next = i + 1 < found.size() ? &info[i + 1] : nullptr;
    a.ComboIndex = a.Index = found[i].index;
    snprintf(a.AdapterName, sizeof a.AdapterName, "%s", found[i].name.c_str());
    snprintf(a.Description, sizeof a.Description, "%s", found[i].name.c_str());
    a.AddressLength = 6;
    memcpy(a.Address, found[i].mac, 6);
    a.Type = MIB_IF_TYPE_ETHERNET;
  }
  return ERROR_SUCCESS;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(gShellLock);
  info->dwMajorVersion = gMajor;
  info->dwMinorVersion = gMinor;
  info->dwBuildNumber = gMajor == 5 && gMinor == 1 ? 2600 : 0;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", gMajor == 5 ? "Service Pack 3" : "");
  return TRUE;
}

DWORD GetVersion() {
  std::lock_guard<std::mutex> lock(gShellLock);
  DWORD build = gMajor == 5 && gMinor == 1 ? 2600 : 0;
  return (gMajor & 0xFF) | ((gMinor & 0xFF) << 8) | (build << 16);
}

namespace TestControl {
std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(gShellLock);
  return gBoxes;
}
void SetMessageBoxAnswer(int button) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gBoxAnswer = button;
}
void FailMessageBoxes(bool fail) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gBoxesShortOfMemory = fail;
}
void SetMessageBoxShower(int (*show)(const char* caption, const char* text)) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gShower = show;
}
std::vector<ShellRecord> ShellExecutes() {
  std::lock_guard<std::mutex> lock(gShellLock);
  return gShells;
}
void FailAdapterQuery(bool fail) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gFailAdapters = fail;
}
void SetVersionRecordMissing(bool missing) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gVersionMissing = missing;
}
void ResetFaults() {
  {
    std::lock_guard<std::mutex> lock(gShellLock);
    gBoxAnswer = 0;
    gBoxesShortOfMemory = false;
    gShower = nullptr;
    gFailAdapters = false;
    gVersionMissing = false;
    gMajor = 5;
    gMinor = 1;
  }
  FailOpenClipboard(false);
  FailFolderFlush(false);
  FailFileWrites(ERROR_SUCCESS);
  KillAfterRenameTo("");
  ClearLoadLibraryFailures();
  ClearScreenMetrics();
  ClearMonitors();
}
void SetWindowsVersion(DWORD major, DWORD minor) {
  std::lock_guard<std::mutex> lock(gShellLock);
  gMajor = major;
  gMinor = minor;
}
}  // namespace TestControl
