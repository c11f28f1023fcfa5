// The game on real X screens, as a person meets it: an X screen of its own (Xvfb, with the
// openbox window manager or none, with monitors of its own or one), read as a person sees it
// (xwd, the X pointer's image) and driven with the real pointer and keyboard (xdotool); the game
// started on it under the harness, taken to its menu. Shared by the tests of the game on real
// screens.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/platform_services.h"
#include "platform/directx/directx_test_control.h"
#include "tests/e2e/x_pointer.h"
#include "tests/support/guard.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace realscreen {

inline constexpr int kModeWidth = 800, kModeHeight = 600;
// The guards on the waits, in real time as a normal build needs them (each wait stretches its
// guard for the sanitizer builds, see tests/support/guard.h). A guard is for a hang: each lies
// well above the longest its waits took with the tests held to two cores beside four busy loops,
// so that only a broken behaviour meets it, in seconds.
// What X or the screen shows once the test or a program acted (a focus, a window come or gone, a
// screenshot showing it), a program's next step, start or end: 1.5 s at most there.
inline constexpr int kSeenMs = 10000;
// The game's picture drawn anew where a change of its display put it (Alt+Enter, a resolution or
// a monitor changed, the window back from away), or its menu first drawn, and the moment after a
// switch in which it takes no click: 4.7 s at most there.
inline constexpr int kRedrawnMs = 30000;

// Polls `ready` every `everyMs` until it holds or the guard (real time) runs out.
template <class F>
inline bool Poll(F ready, int everyMs = 20, int guardMs = kSeenMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(guardMs));
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
  }
  return true;
}

inline constexpr int kShotEveryMs = 200;  // a screenshot costs a few megabytes through a pipe

inline bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// How many times `what` stands in `text` (a report's lines, a log's).
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// `command` with "{id}" replaced by the X window's id.
inline std::string ForWindow(std::string command, const std::string& id) {
  for (size_t at; (at = command.find("{id}")) != std::string::npos;) command.replace(at, 4, id);
  return command;
}

struct Rect {
  int x, y, w, h;
};

// The screen as a person sees it: 32-bit ARGB rows.
struct Shot {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

inline uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t)(uint8_t)b[at] << 24 | (uint32_t)(uint8_t)b[at + 1] << 16 | (uint32_t)(uint8_t)b[at + 2] << 8 |
         (uint8_t)b[at + 3];
}

inline int Shift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// A channel of `bits` bits widened or narrowed to 8.
inline uint32_t To8Bits(uint32_t v, int bits) {
  if (bits == 8 || bits == 0) return v;
  return bits > 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1);
}

inline int Bits(uint32_t mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += (int)(mask & 1);
  return n;
}

// An xwd dump of a true-colour screen of 24 or 32 bits a pixel, 8 or 10 bits a channel (the
// header is big-endian; the pixels are in the server's byte order).
inline bool ReadXwd(const std::string& bytes, Shot& shot) {
  if (bytes.size() < 100) return false;
  uint32_t headerSize = Be32(bytes, 0), width = Be32(bytes, 16), height = Be32(bytes, 20);
  uint32_t byteOrder = Be32(bytes, 28), bits = Be32(bytes, 44), line = Be32(bytes, 48);
  uint32_t red = Be32(bytes, 56), green = Be32(bytes, 60), blue = Be32(bytes, 64), colours = Be32(bytes, 76);
  size_t data = headerSize + (size_t)colours * 12;
  if ((bits != 32 && bits != 24) || bytes.size() < data + (size_t)line * height) return false;
  shot.width = (int)width;
  shot.height = (int)height;
  shot.pixels.assign((size_t)width * height, 0);
  int bytesPerPixel = (int)bits / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + data + (size_t)y * line + x * bytesPerPixel);
      uint32_t v = 0;
      for (int i = 0; i < bytesPerPixel; ++i)
        v |= (uint32_t)p[byteOrder == 0 ? i : bytesPerPixel - 1 - i] << (8 * i);
      uint32_t r = To8Bits((v & red) >> Shift(red), Bits(red)), g = To8Bits((v & green) >> Shift(green), Bits(green)),
               b = To8Bits((v & blue) >> Shift(blue), Bits(blue));
      shot.pixels[(size_t)y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return true;
}

// A monitor of an X screen: its name and place, as xrandr --setmonitor takes them.
struct Monitor {
  const char* name;
  Rect area;
};

// An X screen of its own (Xvfb picks a free display and says which once it is ready), with the
// openbox window manager (ready when it has run its start-up command) or none; with monitors of
// its own, as a desktop of several monitors on one X screen looks to X (without -noreset the
// server would start anew, without them, when xrandr leaves), or the whole screen as one; of 24
// bits a pixel, or the depth given. With room for larger sizes than its own, it is made that
// large and given its size as a mode, as a person's screen is set to a lower resolution than it
// can show (SetMode changes it); with room of its own size, it only lasts through xrandr's changes.
class XScreen {
 public:
  XScreen(int width, int height, bool windowManager, const std::vector<Monitor>& monitors = {}, int depth = 24,
          int roomWidth = 0, int roomHeight = 0)
      : mWidth(width), mHeight(height) {
    // xrandr's changes last only on a server that does not start anew as xrandr leaves.
    bool keep = !monitors.empty() || roomWidth > 0 || roomHeight > 0;
    bool room = roomWidth > width || roomHeight > height;
    int serverWidth = std::max(width, roomWidth), serverHeight = std::max(height, roomHeight);
    mServer = std::make_unique<RunningTool>(RunningTool::Command{
        "Xvfb -displayfd 3 " + std::string(keep ? "-noreset " : "") + "-screen 0 " + std::to_string(serverWidth) +
        "x" + std::to_string(serverHeight) + "x" + std::to_string(depth) + " -nolisten tcp 3>&1 >/dev/null 2>&1"});
    if (!mServer->WaitForOutput("\n", kSeenMs)) return;
    std::string number = mServer->Out();
    number.erase(number.find_last_not_of("\r\n ") + 1);
    mDisplay = ":" + number;
    if (room && !SetMode(width, height)) {
      mDisplay.clear();
      return;
    }
    // The first monitor keeps the screen's output; millimetres at about 96 dots an inch.
    for (size_t i = 0; i < monitors.size(); ++i) {
      const Rect& a = monitors[i].area;
      Run("xrandr --setmonitor " + std::string(monitors[i].name) + " " + std::to_string(a.w) + "/" +
          std::to_string(a.w * 254 / 960) + "x" + std::to_string(a.h) + "/" + std::to_string(a.h * 254 / 960) + "+" +
          std::to_string(a.x) + "+" + std::to_string(a.y) + (i == 0 ? " screen" : " none"));
    }
    if (!monitors.empty() && Run("xrandr --listmonitors").find("Monitors: " + std::to_string(monitors.size())) ==
                                 std::string::npos) {
      mDisplay.clear();
      return;
    }
    if (windowManager && !StartWindowManager()) mDisplay.clear();
  }

  // openbox started on the screen; false when it did not get ready. It says its process id first.
  bool StartWindowManager() {
    mManager = std::make_unique<RunningTool>(RunningTool::Command{
        "env DISPLAY=" + mDisplay +
        " sh -c 'echo window-manager-pid $$; exec openbox --startup \"echo window-manager-ready\"'"});
    return mManager->WaitForOutput("window-manager-ready", kSeenMs);
  }

  // The window manager ended as `kill` ends it, by its process id (SIGKILL: it cannot tidy up);
  // false when it did not end.
  bool StopWindowManager(int signal = SIGTERM) {
    int pid = 0;
    if (!mManager || std::sscanf(mManager->Out().c_str(), "window-manager-pid %d", &pid) != 1 || pid <= 0) return false;
    ::kill(pid, signal);
    mManager->Finish(kSeenMs);
    mManager.reset();
    return true;
  }

  // The screen's resolution changed to a mode of that size (added to the screen's output first,
  // as `xrandr --newmode` and `--addmode` do); false when X did not take it.
  bool SetMode(int width, int height) {
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    auto line = [](int size, const int (&steps)[3]) {
      std::string l = std::to_string(size);
      for (int s : steps) l += " " + std::to_string(size + s);
      return l;
    };
    Run("xrandr --newmode " + name + " 60 " + line(width, {20, 40, 60}) + " " + line(height, {10, 20, 30}));
    Run("xrandr --addmode screen " + name);
    Run("xrandr --output screen --mode " + name);
    return TakeSize() && mWidth == width && mHeight == height;
  }

  // The screen's size as X has it now (after a change made with xrandr): screenshots are taken
  // at it from now on.
  bool TakeSize() {
    int w = 0, h = 0;
    std::string out = Run("xrandr");
    size_t at = out.find("current ");
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "current %d x %d", &w, &h) != 2) return false;
    mWidth = w;
    mHeight = h;
    return true;
  }

  bool Ready() const { return !mDisplay.empty(); }
  // Ends the X server at once, as a crash would: every client loses its connection.
  void KillServer() { mServer.reset(); }
  const std::string& Display() const { return mDisplay; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  std::string Log() const { return (mServer ? mServer->Out() : "") + (mManager ? mManager->Out() : ""); }

  // An X tool run on this screen; what it printed.
  std::string Run(const std::string& command) const {
    const std::string seconds = std::to_string(GuardMs(kSeenMs) / 1000);
    return RunCommand("DISPLAY=" + mDisplay + " timeout " + seconds + " " + command).out;
  }

  // Where X has the pointer on the screen.
  bool Pointer(int& x, int& y) const {
    return std::sscanf(Run("xdotool getmouselocation").c_str(), "x:%d y:%d", &x, &y) == 2;
  }

  // Whether X draws the pointer: false when it does or cannot be asked (a failure is added then).
  bool PointerHidden() const {
    bool asked = false;
    bool hidden = XPointerHidden(mDisplay, &asked);
    EXPECT_TRUE(asked) << "XFixes could not be asked for the pointer's image";
    return hidden;
  }

  bool Take(Shot& shot, const std::string& file) const {
    Run("xwd -root -silent -out " + file);
    return ReadXwd(ReadHostFile(file), shot) && shot.width == mWidth && shot.height == mHeight;
  }

  // The id of the game's X window when one is shown (empty when none is).
  std::string GameWindowId() const {
    std::istringstream ids(Run("xdotool search --onlyvisible --name '^Quillomer Lorvane$'"));
    std::string id;
    ids >> id;
    return id;
  }

  // The keyboard goes to the game's X window (a window manager gives it the focus in its own time).
  bool GameHasFocus() const {
    std::string game = GameWindowId();
    std::istringstream focus(Run("xdotool getwindowfocus"));
    std::string id;
    return !game.empty() && focus >> id && id == game;
  }

  // The size of the game's X window when one is shown (the pointer stays where it is).
  bool GameWindowSize(int& w, int& h) const {
    std::string id = GameWindowId();
    return !id.empty() && SizeOf(id, w, h);
  }

  // The game's X window on the screen (its client area), when one is shown. Its origin is read
  // with the pointer put there: xdotool's own answer for a position misses the frame around a
  // window that a window manager took in.
  bool GameWindow(Rect& r) const {
    std::string id = GameWindowId();
    if (id.empty()) return false;
    r = Rect{-1, -1, -1, -1};
    if (!SizeOf(id, r.w, r.h)) return false;
    std::string at = Run("xdotool mousemove --window " + id + " 0 0 getmouselocation");
    return std::sscanf(at.c_str(), "x:%d y:%d", &r.x, &r.y) == 2;
  }

  // Where the X window `id` lies on the screen, from X itself (xwininfo: its absolute place is
  // right wherever it lies, a window manager's frame around it or not, past the screen's edges
  // too); the pointer stays where it is.
  bool WindowAt(const std::string& id, Rect& r) const {
    r = Rect{0, 0, -1, -1};
    std::istringstream lines(Run("xwininfo -id " + id));
    std::string l;
    int found = 0;
    auto field = [&](const char* name, int& v) {
      size_t at = l.find(name);
      if (at == std::string::npos) return;
      v = std::atoi(l.c_str() + at + std::strlen(name));
      ++found;
    };
    while (std::getline(lines, l)) {
      field("Absolute upper-left X:", r.x);
      field("Absolute upper-left Y:", r.y);
      field("Width:", r.w);
      field("Height:", r.h);
    }
    return found == 4 && r.w > 0 && r.h > 0;
  }

  // Where the X window `id` shows on the screen with its frame: the window a window manager put
  // it in (the root window's child it lies in), or itself on a bare display.
  bool FramedWindowAt(std::string id, Rect& r) const {
    for (int depth = 0; depth < 8; ++depth) {
      std::string tree = Run("xwininfo -tree -id " + id);
      size_t at = tree.find("Parent window id: ");
      if (at == std::string::npos) return false;
      if (tree.find("(the root window)", at) < tree.find('\n', at)) return WindowAt(id, r);
      std::istringstream parent(tree.substr(at + std::strlen("Parent window id: ")));
      if (!(parent >> id)) return false;
    }
    return false;
  }

 private:
  // The size of the X window `id`.
  bool SizeOf(const std::string& id, int& w, int& h) const {
    w = h = -1;
    std::istringstream lines(Run("xdotool getwindowgeometry --shell " + id));
    std::string l;
    while (std::getline(lines, l)) {
      if (l.rfind("WIDTH=", 0) == 0) w = std::atoi(l.c_str() + 6);
      if (l.rfind("HEIGHT=", 0) == 0) h = std::atoi(l.c_str() + 7);
    }
    return w > 0 && h > 0;
  }

  int mWidth, mHeight;
  std::string mDisplay;
  std::unique_ptr<RunningTool> mServer, mManager;  // the manager ends before the server
};

// Another program's window on the screen (xlogo at 20,20), there to take the focus from the game.
struct OtherWindow {
  explicit OtherWindow(const XScreen& screen)
      : tool(RunningTool::Command{"env DISPLAY=" + screen.Display() + " xlogo -geometry 200x200+20+20"}) {
    Poll([&] {
      std::istringstream ids(screen.Run("xdotool search --onlyvisible --name '^xlogo$'"));
      return static_cast<bool>(ids >> id);
    });
  }
  RunningTool tool;
  std::string id;  // empty when it never showed
};

// The game started on a screen under the harness, as a first start (empty data folders), on the
// manual clock; its script's report is read as it plays. "{NAME}" in the steps names the file
// NAME of the run's folder (for an "await file"): Finish makes "done", a test others (Let). Its
// runtime folder is its own, so other games running on the machine are not seen as copies of it;
// `single`: started as a player starts it (without "--multiple"), the one copy there.
class GameOnScreen {
 public:
  GameOnScreen(const XScreen& screen, std::string steps, bool single = false) : mDisplay(screen.Display()) {
    std::filesystem::create_directories(mData.File("runtime"));
    std::filesystem::permissions(mData.File("runtime"), std::filesystem::perms::owner_all);
    Start(std::move(steps), single);
  }

  // The game started anew once the last run has ended, on the same screen and folders (with
  // what the last run kept: its preferences), under a script of its own, read as the first is;
  // "done" and the report start anew.
  void Restart(std::string steps) {
    std::filesystem::remove(mData.File("done"));
    std::filesystem::remove(mData.File("report.txt"));
    Start(std::move(steps), false);
  }

  // The program started again on the same screen, data and runtime folders, without
  // "--multiple", as a player starts it a second time; it runs under the harness with a script
  // of its own, and ends by itself: its exit status, and its harness report (empty: its game never
  // ran).
  int StartAgain(std::string& report) {
    std::ofstream(mData.File("again.txt")) << "frame 1 quit\n";
    std::string env = "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy DISPLAY=" + mDisplay +
                      " ORVELLA_APPDATA_DIR=" + mData.File("appdata") +
                      " ORVELLA_COMMON_APPDATA_DIR=" + mData.File("common") +
                      " ORVELLA_DESKTOP_DIR=" + mData.File("desktop") + " XDG_RUNTIME_DIR=" + mData.File("runtime") +
                      " ORVELLA_HARNESS_SCRIPT=" + mData.File("again.txt") +
                      " ORVELLA_HARNESS_REPORT=" + mData.File("again-report.txt") + " ";
    RunningTool again(RunningTool::Command{env + ToolPath("quillomer-lorvane")});
    int status = again.Finish(kSeenMs);
    report = ReadHostFile(mData.File("again-report.txt"));
    return status;
  }

  std::string Report() const { return ReadHostFile(mData.File("report.txt")); }
  std::string Out() const { return mGame->Out(); }
  std::string File(const std::string& name) const { return mData.File(name); }
  // The game's log as it stands.
  std::string Log() const { return ReadHostFile(mData.File("appdata/Kestrune/quillomer-lorvane-design/logfile.txt")); }

  // Waits for the report's line "locate NAME at X Y" and answers the point.
  bool Locate(const std::string& name, int& x, int& y) { return Reported("locate " + name + " at ", x, y); }

  // Waits for the report's `nth` line KEY followed by a point and answers the point.
  bool Reported(const std::string& key, int& x, int& y, int nth = 1) {
    return Poll([&] {
      std::string report = Report();
      size_t at = report.find(key);
      for (int n = 1; n < nth && at != std::string::npos; ++n) at = report.find(key, at + 1);
      if (at == std::string::npos || report.find('\n', at) == std::string::npos) return false;
      return std::sscanf(report.c_str() + at + key.size(), "%d %d", &x, &y) == 2;
    });
  }

  // The game held still (SIGSTOP) or let go on, as a busy machine holds it: what X tells it
  // meanwhile waits for it, to be heard all in one go.
  void Hold(bool held) const { ::kill(mGame->Pid(), held ? SIGSTOP : SIGCONT); }

  // Lets the script's "await file {name}" go on.
  void Let(const std::string& name) { std::ofstream(mData.File(name)) << name; }

  // The program's clock (ms) as the harness last wrote it; 0 before it did.
  uint32_t Clock() const { return (uint32_t)std::strtoul(ReadHostFile(mData.File("clock.txt")).c_str(), nullptr, 10); }

  // Until the program's clock has moved on as long as it ignores clicks after a display switch,
  // from where it stands now: a click after a switch the test saw comes when the game takes it.
  bool PastPressGuard() {
    uint32_t from = Clock();
    return Poll([&] { return (int32_t)(Clock() - from) > (int32_t)kPressGuardMs; }, 20, kRedrawnMs);
  }

  // Lets the script's "await file {done}" go on to its quit; the exit status.
  int Finish() {
    Let("done");
    return mGame->Finish(kSeenMs);
  }

  // Waits for the game to end by itself (the script not let on); the exit status.
  int Ends() { return mGame->Finish(kSeenMs); }

 private:
  // The program started under the harness with `steps`, "{NAME}" naming the run's files.
  void Start(std::string steps, bool single) {
    for (size_t at; (at = steps.find('{')) != std::string::npos;) {
      size_t end = steps.find('}', at);
      steps.replace(at, end - at + 1, mData.File(steps.substr(at + 1, end - at - 1)));
    }
    std::ofstream(mData.File("script.txt")) << steps;
    std::string env = "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy DISPLAY=" + mDisplay +
                      " ORVELLA_APPDATA_DIR=" + mData.File("appdata") +
                      " ORVELLA_COMMON_APPDATA_DIR=" + mData.File("common") +
                      " ORVELLA_DESKTOP_DIR=" + mData.File("desktop") +
                      " ORVELLA_HARNESS_SCRIPT=" + mData.File("script.txt") +
                      " ORVELLA_HARNESS_REPORT=" + mData.File("report.txt") +
                      " ORVELLA_HARNESS_CLOCK=" + mData.File("clock.txt") + " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 ";
    env += "XDG_RUNTIME_DIR=" + mData.File("runtime") + " ";
    mGame = std::make_unique<RunningTool>(
        RunningTool::Command{env + ToolPath("quillomer-lorvane") + (single ? "" : " --multiple")});
  }

  TempFolder mData;
  std::string mDisplay;
  std::unique_ptr<RunningTool> mGame;
};

// A frame of the game's screen (kModeWidth x kModeHeight, ARGB) from a PNG: a golden, or one
// the harness captured ("capture FILE").
inline bool ReadFrame(const std::string& path, std::vector<uint32_t>& frame) {
  int w = 0, h = 0;
  return TestControl::Display::ReadPng(path, frame, w, h) && w == kModeWidth && h == kModeHeight;
}

// The frame where the game is drawn at `picture` on the screen, sampled at the middle of each of
// its pixels over rows [top, bottom), against the screen: close on average and almost
// everywhere (the smoothing blurs edges a little). Only what lies on the screen is compared (a
// window may reach past its edges), and that must be most of it.
inline bool FrameAt(const Shot& shot, const Rect& picture, const std::vector<uint32_t>& frame, int top = 0,
                    int bottom = kModeHeight) {
  if (frame.size() != (size_t)kModeWidth * kModeHeight) return false;
  double total = 0;
  int far = 0, count = 0, off = 0;
  for (int y = top; y < bottom; y += 2)
    for (int x = 0; x < kModeWidth; x += 2) {
      int rx = picture.x + (int)((x + 0.5) * picture.w / kModeWidth);
      int ry = picture.y + (int)((y + 0.5) * picture.h / kModeHeight);
      if (rx < 0 || ry < 0 || rx >= shot.width || ry >= shot.height) {
        ++off;
        continue;
      }
      uint32_t a = frame[(size_t)y * kModeWidth + x], b = shot.At(rx, ry);
      double d = 0;
      for (int s = 0; s < 24; s += 8) d += std::abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF));
      d /= 3;
      total += d;
      far += d > 24;
      ++count;
    }
  return count > off && total / count < 6 && far < count / 12;
}

// The menu's picture where the game is drawn at `picture`, against the menu's golden frame, over
// rows [top, bottom): by default the title and the greeting.
inline bool MenuAt(const Shot& shot, const Rect& picture, int top = 60, int bottom = 280) {
  static std::vector<uint32_t> golden;
  if (golden.empty() &&
      !ReadFrame(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/tests/e2e/golden/game_menu.png", golden))
    return false;
  return FrameAt(shot, picture, golden, top, bottom);
}

// Every pixel of the screen outside the picture is black.
inline bool BlackAround(const Shot& shot, const Rect& picture) {
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      bool inside = x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
      if (!inside && shot.At(x, y) != 0xFF000000u) return false;
    }
  return true;
}

// Where a point of the game's screen is drawn on the real one: the first real pixel whose
// middle lies on that game pixel.
inline int OnScreen(int v, int origin, int size, int mode) { return origin + (v * size + mode - 1) / mode; }

// The point of the game's screen that a real pixel shows (the nearest edge's beside the picture).
inline int OnGame(int v, int origin, int size, int mode) {
  int64_t at = (int64_t)(v - origin) * mode;
  return std::clamp(at >= 0 ? (int)(at / size) : -1, 0, mode - 1);
}

// The pixels of two screenshots that differ lie only about the tips of the pointers drawn in
// them, and some do about each.
inline bool DiffersOnlyAtPointers(const Shot& a, const Shot& b, const std::vector<std::pair<int, int>>& tips,
                                  std::string& why) {
  std::vector<int> near(tips.size(), 0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      size_t i = 0;
      while (i < tips.size() && !(x >= tips[i].first - 2 && x < tips[i].first + 24 && y >= tips[i].second - 2 &&
                                  y < tips[i].second + 32))
        ++i;
      if (i == tips.size()) {
        why = "differs at " + std::to_string(x) + ", " + std::to_string(y);
        return false;
      }
      ++near[i];
    }
  for (size_t i = 0; i < tips.size(); ++i)
    if (!near[i]) why = "no pointer at " + std::to_string(tips[i].first) + ", " + std::to_string(tips[i].second);
  return why.empty();
}

// Keeps the last screenshot in the test's working folder when a check fails.
inline std::string Keep(const Shot& shot, const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string path = std::string(test ? test->name() : "screen") + "_" + name;
  for (char& c : path)
    if (c == '/') c = '_';
  TestControl::Display::WritePng(path, shot.pixels.data(), shot.width, shot.height, shot.width);
  return " (screen kept in " + path + ")";
}

// The start of every script: the first start's name entry, then the menu (ToTheMenu waits for
// both); each test's own steps follow from frame 3.
inline const std::string kToTheMenuSteps =
    "frame 1 await window nameentry\nframe 1 locate nameentry\n"
    "frame 2 await window factory\nframe 2 locate factory\n";

// The script of a first start: the menu, the factory's start panel, then the end when the test
// says so.
inline const std::string kFirstStartSteps = kToTheMenuSteps +
                                     "frame 3 await window start\nframe 3 locate start\n"
                                     "frame 4 await file {done}\nframe 4 quit 0\n";

// The options dialog once a click opens it (from frame 3), then the end when the test says so.
inline const std::string kOptionsOpenSteps = "frame 3 await window optionstitle\nframe 3 locate optionstitle\n"
                                             "frame 4 await file {done}\nframe 4 quit 0\n";

// The script of a first start whose test opens the options: the menu (the options button
// located), then kOptionsOpenSteps.
inline const std::string kOptionsSteps = kToTheMenuSteps + "frame 2 locate options\n" + kOptionsOpenSteps;

struct ScreenCase {
  int width, height;
  bool windowManager;
  Rect picture;  // where the game's 800x600 picture must lie at the first start
  std::vector<Monitor> monitors = {};  // none: the screen is one
  int depth = 24;                      // bits a pixel of the X screen
  int roomWidth = 0, roomHeight = 0;   // the largest size the screen may be given (see XScreen)
  const char* before = nullptr;        // a command run on the screen before the game starts
  bool single = false;                 // the game started without "--multiple" (see GameOnScreen)
};

// Test names for the cases: the screen's size and whether a window manager runs, or only the
// latter.
inline std::string SizeAndManagerName(const ::testing::TestParamInfo<ScreenCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
         (info.param.windowManager ? "WithAWindowManager" : "WithoutAWindowManager");
}
inline std::string ManagerName(const ::testing::TestParamInfo<ScreenCase>& info) {
  return info.param.windowManager ? "WithAWindowManager" : "WithoutAWindowManager";
}

inline void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << (c.windowManager ? " with openbox" : " without a window manager");
  for (const Monitor& m : c.monitors) *out << ", " << m.name << " " << m.area.w << "x" << m.area.h << "+" << m.area.x;
}

// A first start on a screen of its own, as far as the menu drawn at the case's picture, the
// name typed on the real keyboard; the factory button's point on the game's screen.
struct FirstStart {
  std::unique_ptr<XScreen> screen;
  std::unique_ptr<GameOnScreen> game;
  int fx = 0, fy = 0;
};

// False when the start did not get there (the test failed).
inline bool ToTheMenu(const ScreenCase& c, FirstStart& start, const std::string& steps = kFirstStartSteps) {
  start.screen =
      std::make_unique<XScreen>(c.width, c.height, c.windowManager, c.monitors, c.depth, c.roomWidth, c.roomHeight);
  XScreen& screen = *start.screen;
  EXPECT_TRUE(screen.Ready()) << screen.Log();
  if (!screen.Ready()) return false;
  if (c.before) screen.Run(c.before);
  start.game = std::make_unique<GameOnScreen>(screen, steps, c.single);
  GameOnScreen& game = *start.game;
  int x, y;
  EXPECT_TRUE(game.Locate("nameentry", x, y)) << game.Out() << game.Report();
  EXPECT_TRUE(Poll([&] { return screen.GameHasFocus(); }, 100)) << screen.Run("xdotool getwindowfocus");
  screen.Run("xdotool type --delay 20 Ada");
  screen.Run("xdotool key Return");
  if (!game.Locate("factory", start.fx, start.fy)) {
    ADD_FAILURE() << "no menu" << game.Out() << game.Report();
    return false;
  }
  Shot shot;
  bool shown = Poll([&] { return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, c.picture); }, kShotEveryMs,
                    kRedrawnMs);
  EXPECT_TRUE(shown) << Keep(shot, "menu.png") << game.Report();
  EXPECT_TRUE(BlackAround(shot, c.picture)) << Keep(shot, "menu.png");
  return shown;
}

// The real pointer moved to a point of the screen.
inline void MoveTo(const XScreen& screen, int x, int y) {
  screen.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

// The real pointer moved as a mouse moves it (held at the edges of a confinement).
inline void MoveBy(const XScreen& screen, int dx, int dy) {
  screen.Run("xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
}

// A click of the real pointer at a point of the screen.
inline void Click(const XScreen& screen, int x, int y) {
  MoveTo(screen, x, y);
  screen.Run("xdotool click 1");
}

// The real pointer, moved as a mouse moves it from the middle of `picture` far past each of its
// edges, stops at each edge: it reaches every point of the picture and none beside it. The game
// holds it once it has heard of what changed (the keyboard given back by a window manager that
// starts, for one), which a loaded machine lets it hear late: each move is made again until it
// stops there.
inline void HeldToThePicture(const XScreen& screen, const Rect& picture) {
  const struct {
    int dx, dy;
    const char* edge;
  } kMoves[] = {{-4000, 0, "left"}, {4000, 0, "right"}, {0, -4000, "top"}, {0, 4000, "bottom"}};
  int midX = picture.x + picture.w / 2, midY = picture.y + picture.h / 2;
  for (const auto& m : kMoves) {
    SCOPED_TRACE(m.edge);
    int wantX = m.dx < 0 ? picture.x : m.dx > 0 ? picture.x + picture.w - 1 : midX;
    int wantY = m.dy < 0 ? picture.y : m.dy > 0 ? picture.y + picture.h - 1 : midY;
    int x = -1, y = -1;
    bool held = Poll([&] {
      MoveTo(screen, midX, midY);
      MoveBy(screen, m.dx, m.dy);
      return screen.Pointer(x, y) && x == wantX && y == wantY;
    }, 100);
    ASSERT_TRUE(held) << "the pointer went to " << x << ", " << y << " instead of " << wantX << ", " << wantY;
  }
}

// A click of the real pointer where a point of the game's screen is drawn on `picture`.
inline void ClickOn(const XScreen& screen, const Rect& picture, int x, int y) {
  Click(screen, OnScreen(x, picture.x, picture.w, kModeWidth), OnScreen(y, picture.y, picture.h, kModeHeight));
}

// A script's step at frame `frame` that holds the rest until the game has its pointer at (x, y)
// of its screen (see PointerRestsOn).
inline std::string AwaitPointerStep(int frame, int x, int y) {
  return "frame " + std::to_string(frame) + " await cursor " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The real pointer put where `picture` shows the point (x, y) of the game's screen, and put there
// again whenever it is found elsewhere (the game may still be placing it for a change it heard of
// late), until the game has its own pointer there (the script's AwaitPointerStep for that point,
// which the pointer has not passed since that step began to wait). The game has then heard all
// that X told it before: what it holds the pointer to, and where, is what a check meets. False
// when it never got there.
inline bool PointerRestsOn(const XScreen& screen, GameOnScreen& game, const Rect& picture, int x, int y) {
  const std::string awaited = ": await cursor " + std::to_string(x) + " " + std::to_string(y) + "\n";
  const int sx = OnScreen(x, picture.x, picture.w, kModeWidth), sy = OnScreen(y, picture.y, picture.h, kModeHeight);
  return Poll([&] {
    if (game.Report().find(awaited) != std::string::npos) return true;
    int px = -1, py = -1;
    if (!screen.Pointer(px, py) || px != sx || py != sy) MoveTo(screen, sx, sy);
    return false;
  }, 100);
}

// The steps ActiveUnderThePointer waits on: the game's pointer at (x, y), then the game active.
inline std::string AwaitActiveUnderPointerSteps(int frame, int x, int y) {
  return AwaitPointerStep(frame, x, y) + "frame " + std::to_string(frame) + " await foreground\n";
}

// PointerRestsOn, then until the game counts itself active (the script's `nth` "await foreground"
// reported): a click it takes for the one that brings its window back lands on nothing, and the
// game may hear that it has the keyboard late.
inline bool ActiveUnderThePointer(const XScreen& screen, GameOnScreen& game, const Rect& picture, int x, int y,
                                  int nth = 1) {
  return PointerRestsOn(screen, game, picture, x, y) &&
         Poll([&] { return Count(game.Report(), ": await foreground\n") >= nth; });
}

// The script of a first start whose test rests the pointer on the menu's Coffee factory and
// then changes the desktop under it: the button located, the game's pointer read when the test
// says so, before the pointer moves there, and after ("await cursor"), the factory's panel once a
// click opens it and the game's pointer then, the game's pointer after the next move, then the end.
inline const std::string kRestOnCoffeeSteps = kToTheMenuSteps + "frame 2 locate coffee\n"
                                              "frame 3 await file {rest}\nframe 3 cursor\n"
                                              "frame 4 await cursor\nframe 4 cursor\n"
                                              "frame 5 await window introtitle\nframe 5 cursor\n"
                                              "frame 6 await cursor\nframe 6 cursor\n"
                                              "frame 7 await file {done}\nframe 7 quit 0\n";

// The real pointer put on the middle of the menu's Coffee factory where the picture lies at
// `picture` (a script of kRestOnCoffeeSteps); false when the game's pointer did not go there.
inline bool RestOnCoffee(const XScreen& screen, GameOnScreen& game, const Rect& picture) {
  int cx, cy, x, y;
  game.Let("rest");
  if (!game.Locate("coffee", cx, cy) || !game.Reported("cursor at ", x, y)) return false;
  EXPECT_FALSE(x == cx && y == cy) << "the pointer was there already";
  MoveTo(screen, OnScreen(cx, picture.x, picture.w, kModeWidth), OnScreen(cy, picture.y, picture.h, kModeHeight));
  return game.Reported("cursor at ", x, y, 2) && x == cx && y == cy;
}

// After the picture moved to `picture` under the pointer resting on the Coffee factory (see
// RestOnCoffee): the real pointer is put where the game draws its own, a click made without
// moving opens the factory, where the game's pointer is the same, and a small move moves the
// game's pointer as far from there.
inline void ClickWithoutMovingOpensTheCoffeeFactory(const XScreen& screen, GameOnScreen& game, const Rect& picture) {
  int cx, cy, x = -1, y = -1;
  ASSERT_TRUE(game.Locate("coffee", cx, cy));
  ASSERT_TRUE(Poll([&] {
    return screen.Pointer(x, y) && OnGame(x, picture.x, picture.w, kModeWidth) == cx &&
           OnGame(y, picture.y, picture.h, kModeHeight) == cy;
  }, 100)) << "the real pointer is at " << x << ", " << y;
  ASSERT_TRUE(game.PastPressGuard());
  screen.Run("xdotool click 1");
  int gx, gy;
  ASSERT_TRUE(game.Reported("cursor at ", gx, gy, 3)) << game.Report();
  EXPECT_EQ(gx, cx);
  EXPECT_EQ(gy, cy);
  MoveBy(screen, 8, 0);
  ASSERT_TRUE(game.Reported("cursor at ", gx, gy, 4)) << game.Report();
  EXPECT_GT(gx, cx);
  EXPECT_LE(gx, cx + 8);
  EXPECT_EQ(gy, cy);
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

// A click of the real pointer on the menu's options button, where the game's window has its
// client area at (x, y) (a script of kOptionsSteps); true when the options open.
inline bool ClickOptions(const XScreen& screen, GameOnScreen& game, int x, int y) {
  int ox, oy, tx, ty;
  EXPECT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  Click(screen, x + ox, y + oy);
  return game.Locate("optionstitle", tx, ty);
}

inline bool HaveTools(bool windowManager, bool monitors = false) {
  return Have("Xvfb") && Have("xdotool") && Have("xwd") && (!windowManager || Have("openbox")) &&
         (!monitors || Have("xrandr"));
}

// The game's X window is an 800x600 window in the middle of `on` (the case's screen when not
// given; the frame's caption above the client area); its client area (reading it leaves the
// pointer at its corner).
inline bool CentredWindow(const ScreenCase& c, const XScreen& screen, Rect& window, Rect on = Rect{0, 0, 0, 0}) {
  if (on.w == 0) on = Rect{0, 0, c.width, c.height};
  return screen.GameWindow(window) && window.w == kModeWidth && window.h == kModeHeight &&
         std::abs(window.x - on.x - (on.w - kModeWidth) / 2) <= 8 &&
         std::abs(window.y - on.y - (on.h - kModeHeight) / 2) <= 24;
}

// Alt+Enter, then until the screen shows the menu 1:1 in an 800x600 window in the middle of `on`
// (as CentredWindow) and the game takes clicks again; the client area found and the last
// screenshot.
inline bool AltEnterToAWindow(const ScreenCase& c, FirstStart& start, Rect& window, Shot& shot,
                              Rect on = Rect{0, 0, 0, 0}) {
  XScreen& screen = *start.screen;
  screen.Run("xdotool key alt+Return");
  return Poll([&] {
           return CentredWindow(c, screen, window, on) && screen.Take(shot, start.game->File("screen.xwd")) &&
                  MenuAt(shot, Rect{window.x, window.y, kModeWidth, kModeHeight});
         }, kShotEveryMs, kRedrawnMs) &&
         start.game->PastPressGuard();
}

// Alt+Enter, then until the screen shows the menu on `picture` (the case's when not given) and the
// game takes clicks again; the last screenshot.
inline bool AltEnterToFullScreen(const ScreenCase& c, FirstStart& start, Shot& shot, Rect picture = Rect{0, 0, 0, 0}) {
  if (picture.w == 0) picture = c.picture;
  start.screen->Run("xdotool key alt+Return");
  return Poll([&] { return start.screen->Take(shot, start.game->File("screen.xwd")) && MenuAt(shot, picture); },
              kShotEveryMs, kRedrawnMs) &&
         start.game->PastPressGuard();
}

// A first start on the case's screen, taken to the menu before each test.
class ScreenTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    if (!HaveTools(GetParam().windowManager, !GetParam().monitors.empty()))
      GTEST_SKIP() << "needs Xvfb, xdotool, xwd, openbox and xrandr (scripts/setup)";
    ASSERT_TRUE(ToTheMenu(GetParam(), start, Steps()));
  }
  virtual std::string Steps() const { return kFirstStartSteps; }
  XScreen& Screen() { return *start.screen; }
  GameOnScreen& Game() { return *start.game; }

  bool AltEnterToAWindow(Rect& window, Shot& shot, Rect on = Rect{0, 0, 0, 0}) {
    return realscreen::AltEnterToAWindow(GetParam(), start, window, shot, on);
  }

  bool CentredWindow(Rect& window, Rect on = Rect{0, 0, 0, 0}) {
    return realscreen::CentredWindow(GetParam(), Screen(), window, on);
  }

  // Alt+Enter, then until the game's X window has the mode's size, read without moving the
  // pointer, and the game takes clicks again; the size last read.
  bool AltEnterToAWindowInPlace(int& w, int& h) {
    Screen().Run("xdotool key alt+Return");
    return Poll([&] { return Screen().GameWindowSize(w, h) && w == kModeWidth && h == kModeHeight; }, 100,
                kRedrawnMs) &&
           Game().PastPressGuard();
  }

  bool AltEnterToFullScreen(Shot& shot, Rect picture = Rect{0, 0, 0, 0}) {
    return realscreen::AltEnterToFullScreen(GetParam(), start, shot, picture);
  }

  FirstStart start;
};

// A message box's X window: the window of the game's title without the game's class (xdotool's
// search passes it by); empty when there is none.
inline std::string BoxWindow(const XScreen& screen) {
  std::istringstream tree(screen.Run("xwininfo -root -tree"));
  std::string id;
  for (std::string line; std::getline(tree, line);)
    if (line.find("\"Quillomer Lorvane\": ()") != std::string::npos) std::istringstream(line) >> id;
  return id;
}

}  // namespace realscreen
