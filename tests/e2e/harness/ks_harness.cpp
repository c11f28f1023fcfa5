// ksHarness: the test-harness library the program loads by name at start ("ksHarness.dll",
// export "TestHook"). It is inert unless an ORVELLA_HARNESS_* variable asks for something (the
// controls are listed in tests/e2e/README.md). It shares the program's platform layer (one
// shared library), so it drives the program's own windows, queue and clock: it replaces the
// command line, plays a script of input and clock steps at given frames (idle turns of the
// program's pump) or times, captures presented frames to PNG, records what the sound devices
// played and ends the run with WM_QUIT. An "await" step holds the rest of the script until the
// main window reaches a state or the program's HTTP requests get that far, so a test can make
// the program wait for another process.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/directx/directx_test_control.h"
#include "platform/dsound/dsound_test_control.h"
#include "platform/test_control.h"
#include "platform/win32/win32.h"
#include "platform/wininet/wininet_test_control.h"
#include "tests/support/guard.h"

#define HARNESS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Step {
  bool byTime = false;  // else by frame
  uint32_t when = 0;
  std::string point;    // a point of the program's start ("at POINT"): no frame's
  std::string action;
  std::vector<std::string> args;
  std::string rest;  // the line after the action and one blank, as written (a text's own blanks)
  bool done = false;
};

// Main thread only: the hook runs inside the program's pump.
std::vector<Step> gSteps;
long gQuitAfterIdle = -1;
uint32_t gClockStep = 0;
uint32_t gStartTime = 0;
long gFrames = 0;
bool gCloseSent = false;
std::string gCommandLine;
FILE* gReport = nullptr;
FILE* gSoundTap = nullptr;
uint64_t gFramesPlayed = 0;  // output frames the manual sound device has played
std::string gFirstFramePath;  // emptied once the first presented frame's time is written
std::string gPresentsPath;    // ORVELLA_HARNESS_PRESENTS
std::string gClockPath;       // ORVELLA_HARNESS_CLOCK

void Report(const char* format, const std::string& text) {
  if (!gReport) return;
  fprintf(gReport, "frame %ld time %u: ", gFrames, (unsigned)(timeGetTime() - gStartTime));
  fprintf(gReport, format, text.c_str());
  fputc('\n', gReport);
  // A report the disk (or a limit on the size of files) refuses is said once, where a test
  // reading it finds it cut short.
  static bool failed = false;
  if (fflush(gReport) != 0 && !failed) {
    failed = true;
    fprintf(stderr, "ksHarness: the report could not be written on: %s\n", strerror(errno));
  }
}

std::string gAwaitedWindow;     // the name an "await window" found
POINT gReportedCursor{-1, -1};  // where the last "cursor" step found the pointer
// The waits on real time (in a normal build; the sanitizer builds' slower programs wait longer:
// see guard.h). The program's HTTP requests to a server on this machine have begun or ended within
// a few tenths of a second on a loaded machine: a wait for them lets go at a guard for a hang, so
// that a run whose requests never get there goes on to its end and its report says so.
constexpr long kRequestsMs = GuardMs(10000);
// A `stall` is the test's hold, no wait on the program: the test lets it go once it has acted
// (its own waits meanwhile guarded for what they wait for) and a test that ends kills the
// program. The bound only ends a hold no test will end; it lies past any a test makes.
constexpr long kHoldMs = GuardMs(120000);

// Milliseconds of the monotonic clock since `since`.
long MsSince(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

int Arg(const Step& s, size_t i, int def = 0) { return i < s.args.size() ? atoi(s.args[i].c_str()) : def; }

TestControl::MouseButton ButtonOf(const std::string& name) {
  if (name == "right") return TestControl::kRight;
  if (name == "middle") return TestControl::kMiddle;
  if (name == "x1") return TestControl::kX1;
  if (name == "x2") return TestControl::kX2;
  return TestControl::kLeft;
}

void Capture(const std::string& path) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!TestControl::Display::GetLastPresentedFrame(pixels, width, height)) {
    Report("no frame to capture for %s", path);
    return;
  }
  bool ok = TestControl::Display::WritePng(path, pixels.data(), width, height, width);
  if (!ok) std::remove(path.c_str());  // never a picture cut short where a test looks for one
  Report(ok ? "captured %s" : "could not write the capture %s", path);
}

void Run(const Step& s, HWND main) {
  const std::string& a = s.action;
  if (a == "move") {
    TestControl::InjectMouseMove(main, Arg(s, 0), Arg(s, 1));
  } else if (a == "button" && s.args.size() >= 4) {
    TestControl::InjectMouseButton(main, ButtonOf(s.args[0]), s.args[1] == "down", Arg(s, 2), Arg(s, 3));
  } else if (a == "wheel") {
    TestControl::InjectMouseWheel(main, Arg(s, 0), Arg(s, 1), Arg(s, 2));
  } else if (a == "key" && s.args.size() >= 2) {
    TestControl::InjectKey(main, (UINT)strtoul(s.args[0].c_str(), nullptr, 0), s.args[1] == "down",
                           s.args.size() > 2 && s.args[2] == "extended");
  } else if (a == "text") {
    TestControl::InjectText(main, s.rest);
  } else if (a == "activate") {
    TestControl::InjectActivateApp(main, Arg(s, 0, 1) != 0);
  } else if (a == "minimize") {
    TestControl::InjectMinimize(main);
  } else if (a == "restore") {
    TestControl::InjectRestore(main);
  } else if (a == "close") {
    TestControl::InjectClose(main);
  } else if (a == "clock") {
    if (TestControl::IsManualClock()) TestControl::AdvanceClock((uint32_t)Arg(s, 0));
  } else if (a == "diskfull") {
    // From here on every file the program writes fails as on a full disk ("off": room again).
    TestControl::FailFileWrites(!s.args.empty() && s.args[0] == "off" ? ERROR_SUCCESS : ERROR_DISK_FULL);
  } else if (a == "killafter" && !s.args.empty()) {
    // The program is killed (SIGKILL) the moment a file of that name is put in place, as by a
    // crash right after it; "off": not.
    TestControl::KillAfterRenameTo(s.args[0] == "off" ? "" : s.args[0]);
  } else if (a == "boxnomemory") {
    // From here on every message box runs out of memory itself ("off": boxes again).
    TestControl::FailMessageBoxes(s.args.empty() || s.args[0] != "off");
  } else if (a == "netclock") {
    // The transfer clock, which the HTTP time limit runs on, stands still under the manual clock
    // unless a step moves it.
    WininetTestControl::AdvanceTransferClock((uint32_t)Arg(s, 0));
  } else if (a == "clockat") {
    // Pins the program's time at a step, whatever came before it, so that a game seeded from
    // the clock plays the same after any way there.
    uint32_t at = (uint32_t)strtoul(s.args.empty() ? "0" : s.args[0].c_str(), nullptr, 10), now = timeGetTime();
    // Later by signed difference: a time past the clock's wrap is ahead of one before it.
    if (!TestControl::IsManualClock() || (int32_t)(at - now) < 0) {
      Report("%s", "clock already past " + std::to_string(at) + " at " + std::to_string(now));
      return;
    }
    TestControl::AdvanceClock(at - now);
  } else if (a == "capture" && !s.args.empty()) {
    Capture(s.args[0]);
    return;
  } else if ((a == "click" || a == "point") && !s.args.empty()) {
    // A window of the program's current screen by name, wherever its layout puts it.
    int x = 0, y = 0;
    if (!TestControl::FindWindowByName(s.args[0].c_str(), &x, &y)) {
      Report("no window %s", s.args[0]);
      return;
    }
    TestControl::InjectMouseMove(main, x, y);
    if (a == "click") {
      TestControl::InjectMouseButton(main, TestControl::kLeft, true, x, y);
      TestControl::InjectMouseButton(main, TestControl::kLeft, false, x, y);
    }
    Report("%s", a + " " + s.args[0] + " at " + std::to_string(x) + " " + std::to_string(y));
    return;
  } else if (a == "locate" && !s.args.empty()) {
    // Where a window is drawn, for a hand outside the program (the real pointer).
    int x = 0, y = 0;
    if (TestControl::FindWindowByName(s.args[0].c_str(), &x, &y))
      Report("%s", "locate " + s.args[0] + " at " + std::to_string(x) + " " + std::to_string(y));
    else
      Report("no window %s", s.args[0]);
    return;
  } else if (a == "read" && !s.args.empty()) {
    // The text a window shows, as the player reads it (a label's): "read NAME: TEXT".
    std::string text;
    if (TestControl::ReadWindowText(s.args[0].c_str(), &text))
      Report("%s", "read " + s.args[0] + ": " + text);
    else
      Report("no window %s", s.args[0]);
    return;
  } else if (a == "rect" && !s.args.empty()) {
    // Where a window lies and, for a text window, its laid-out lines: "rect NAME: L T R B text L T R B"
    // (client coordinates), so that a test sees a text whole in its box.
    TestControl::WindowPlace place{};
    if (!TestControl::ReadWindowPlace(s.args[0].c_str(), &place)) {
      Report("no window %s", s.args[0]);
      return;
    }
    auto corners = [](const RECT& r) {
      return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
             std::to_string(r.bottom);
    };
    std::string text = place.showsText ? " text " + corners(place.text) : "";
    Report("%s", "rect " + s.args[0] + ": " + corners(place.window) + text);
    return;
  } else if (a == "cursor") {
    // Where the program has the pointer (screen coordinates: the display mode's while one is set).
    POINT p{0, 0};
    GetCursorPos(&p);
    gReportedCursor = p;
    Report("%s", "cursor at " + std::to_string(p.x) + " " + std::to_string(p.y));
    return;
  } else if (a == "stall" && s.args.size() > 1 && s.args[0] == "file") {
    // The program's thread stops, as in a slow frame, until the file exists (real time, two
    // minutes at most): input a hand outside gives meanwhile waits for its next turn.
    Report("%s", "stall " + s.args[1]);
    timespec since;
    clock_gettime(CLOCK_MONOTONIC, &since);
    bool let = false;
    while (!(let = access(s.args[1].c_str(), F_OK) == 0) && MsSince(since) < kHoldMs) usleep(2000);
    Report("%s", "stalled " + s.args[1] + (let ? "" : ", gave up"));
    return;
  } else if (a == "clipboard" && !s.args.empty()) {
    // As the program put it there: Unicode text (UTF-8 mode) as UTF-8, else the code-page bytes.
    std::string text = TestControl::ClipboardBytes(CF_TEXT), wide = TestControl::ClipboardBytes(CF_UNICODETEXT);
    if (!wide.empty()) {
      std::vector<WCHAR> units(wide.size() / sizeof(WCHAR));
      memcpy(units.data(), wide.data(), units.size() * sizeof(WCHAR));
      int n = WideCharToMultiByte(CP_UTF8, 0, units.data(), (int)units.size(), nullptr, 0, nullptr, nullptr);
      text.assign((size_t)std::max(n, 0), '\0');
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, units.data(), (int)units.size(), text.data(), n, nullptr, nullptr);
    }
    std::ofstream(s.args[0], std::ios::binary) << text;
  } else if (a == "quit") {
    PostMessageA(main, WM_QUIT, (WPARAM)Arg(s, 0), 0);
  } else if (a == "signal" && !s.args.empty()) {
    // As another process sends it (kill, a shutdown, a terminal): said before, as it may end the
    // program where it stands.
    int signal = s.args[0] == "INT" ? SIGINT : s.args[0] == "HUP" ? SIGHUP : s.args[0] == "TERM" ? SIGTERM : 0;
    Report("%s", "signal " + s.args[0]);
    if (signal) raise(signal);
    return;
  }
  Report("%s", a);
}

// Steps at a point of the program's start, where it has no window yet (or no frame): only what
// needs none is played there.
void OnStartPoint(const char* point) {
  for (Step& s : gSteps) {
    if (s.done || s.point != point) continue;
    s.done = true;
    if (s.action == "signal" || s.action == "stall")
      Run(s, nullptr);
    else
      Report("%s", s.action + " needs the program's window: not played at " + s.point);
  }
}

// The sound devices play as much as the program's clock has moved on since the harness
// started, and what they played is appended to the tap file (16-bit stereo at 44100 Hz). The
// mixing threads first finish the ticks due by now, and the clock moves on only after this, so
// each tick comes before its frames play however the threads are scheduled.
void PlaySound() {
  if (!gSoundTap) return;
  if (TestControl::IsManualClock() && !TestControl::WaitForClockSettled((uint32_t)GuardMs(2000)))
    Report("%s", "sound threads did not settle");
  uint64_t due = (uint64_t)(timeGetTime() - gStartTime) * 44100 / 1000;
  if (due > gFramesPlayed) DSoundTest::AdvanceFrames((uint32_t)(due - gFramesPlayed));
  gFramesPlayed = due;
  std::vector<int16_t> played = DSoundTest::TakeOutput();
  DSoundTest::TakeWrites();  // only the mix is kept
  static bool failed = false;  // said once; the devices play on
  if ((fwrite(played.data(), sizeof(int16_t), played.size(), gSoundTap) != played.size() ||
       fflush(gSoundTap) != 0) &&
      !failed) {
    failed = true;
    Report("%s", "the sound tap could not be written on");
  }
}

// The states an "await" step waits for. "requests N": until N of the program's HTTP requests
// have ended as the program sees them (their outcome there to be taken); "started N": until N
// have begun their transfer, so that a transfer-clock step after it counts against them. Requests
// go at the pace of other threads and the network, on real time: a wait that outlasts its guard
// lets go (reported), so that a run whose requests never end still ends.
// "window NAME...": until a window of any of the names is shown (the report names it);
// "cursor": until the program has the pointer elsewhere than the last "cursor" step found it;
// "cursor X Y": until it has it at that point (a test outside then knows the program has heard
// every event the display made before the pointer went there).
bool gAwaitGaveUp = false;

// A step's arguments as one line, one blank between them: an await reports what it waited for.
std::string Words(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  return line;
}

int RequestCount(const std::string& state) {
  return state == "started" ? WininetTestControl::StartedRequestCount()
                            : WininetTestControl::ProgramEndedRequestCount();
}

bool StateReached(const std::string& state, const Step& step, HWND main) {
  if (state == "requests" || state == "started") {
    static timespec since{};
    if (since.tv_sec == 0) clock_gettime(CLOCK_MONOTONIC, &since);
    gAwaitGaveUp = RequestCount(state) < Arg(step, 1);
    bool done = !gAwaitGaveUp || MsSince(since) > kRequestsMs;
    if (done) since = timespec{};
    return done;
  }
  if (state == "file") return step.args.size() > 1 && access(step.args[1].c_str(), F_OK) == 0;
  if (state == "window") {
    int x, y;
    for (size_t i = 1; i < step.args.size(); ++i)
      if (TestControl::FindWindowByName(step.args[i].c_str(), &x, &y)) {
        gAwaitedWindow = step.args[i];
        return true;
      }
    return false;
  }
  if (state == "cursor") {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (step.args.size() > 2) return p.x == Arg(step, 1) && p.y == Arg(step, 2);
    return p.x != gReportedCursor.x || p.y != gReportedCursor.y;
  }
  if (state == "minimized") return IsIconic(main);
  if (state == "restored") return !IsIconic(main);
  if (state == "foreground") return GetForegroundWindow() == main;
  if (state == "background") return GetForegroundWindow() != main;
  return true;  // an unknown state would hold the script for ever
}

// The wall-clock time of the first idle turn after a frame was presented, so that a measuring
// script can take the start-up time against a time it took before starting the program; and the
// processor time the process had used by then (seconds), which a busy machine inflates less.
void NoteFirstFrame() {
  if (gFirstFramePath.empty() || TestControl::Display::GetPresentCount() == 0) return;
  timespec now, used;
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  if (FILE* f = fopen(gFirstFramePath.c_str(), "w")) {
    fprintf(f, "%lld.%06ld %lld.%06ld\n", (long long)now.tv_sec, now.tv_nsec / 1000, (long long)used.tv_sec,
            used.tv_nsec / 1000);
    fclose(f);
  }
  gFirstFramePath.clear();
}

// The presents so far and the processor time the process has used (seconds), rewritten at most
// every 100 ms: a measuring script takes the processor time a present costs from two readings.
void NotePresents() {
  if (gPresentsPath.empty()) return;
  static timespec last{};
  if (MsSince(last) < 100) return;
  clock_gettime(CLOCK_MONOTONIC, &last);
  timespec used;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  std::string temp = gPresentsPath + ".new";
  if (FILE* f = fopen(temp.c_str(), "w")) {
    fprintf(f, "%d %lld.%06ld\n", TestControl::Display::GetPresentCount(), (long long)used.tv_sec,
            used.tv_nsec / 1000);
    if (fclose(f) == 0) rename(temp.c_str(), gPresentsPath.c_str());  // never a reading cut short
  }
}

// The program's clock (ms), rewritten at most every 20 ms of real time: a test outside the
// program waits on it for a span of the program's own time (the clock lags a little, so a wait
// on it is never short).
void NoteClock() {
  if (gClockPath.empty()) return;
  static timespec last{};
  if (MsSince(last) < 20) return;
  clock_gettime(CLOCK_MONOTONIC, &last);
  std::string temp = gClockPath + ".new";
  if (FILE* f = fopen(temp.c_str(), "w")) {
    fprintf(f, "%u\n", (unsigned)timeGetTime());
    if (fclose(f) == 0) rename(temp.c_str(), gClockPath.c_str());  // never a reading cut short
  }
}

void OnIdle(void*) {
  gFrames++;
  NoteFirstFrame();
  NotePresents();
  NoteClock();
  PlaySound();
  if (gClockStep && TestControl::IsManualClock()) TestControl::AdvanceClock(gClockStep);
  HWND main = TestControl::FindProgramWindow();
  if (!main) return;
  uint32_t elapsed = timeGetTime() - gStartTime;
  for (Step& s : gSteps) {
    if (s.done || !s.point.empty()) continue;
    if (s.byTime ? elapsed < s.when : (uint32_t)gFrames < s.when) continue;
    if (s.action == "await") {
      std::string state = s.args.empty() ? "" : s.args[0];
      if (!StateReached(state, s, main)) break;  // the steps after it wait too
      s.done = true;
      // The frames after it count from when it let go, so they keep their distance from it.
      // So do the timed steps after a timed one.
      uint32_t late = s.byTime ? elapsed - s.when : (uint32_t)gFrames - s.when;
      if (late > 0)
        for (Step& later : gSteps)
          if (!later.done && later.byTime == s.byTime && &later != &s) later.when += late;
      if (state == "requests" || state == "started")
        Report("await %s", state + " " + std::to_string(Arg(s, 1)) + ": " + std::to_string(RequestCount(state)) +
                               (state == "started" ? " started" : " ended") + (gAwaitGaveUp ? ", gave up" : ""));
      else if (state == "window" && s.args.size() > 1)
        Report("await %s", state + " " + gAwaitedWindow);
      else
        Report("await %s", Words(s.args));
      continue;
    }
    s.done = true;
    Run(s, main);
  }
  if (gQuitAfterIdle >= 0 && !gCloseSent && gFrames >= gQuitAfterIdle) {
    TestControl::InjectClose(main);
    gCloseSent = true;
  }
}

// One step a line: "frame N ACTION ARGS...", "time MS ACTION ARGS..." or "at POINT ACTION
// ARGS..."; "#" starts a comment.
void LoadScript(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind;
    Step s;
    if (!(words >> kind)) continue;
    if (kind == "at") {
      if (!(words >> s.point >> s.action)) continue;
    } else if (kind != "frame" && kind != "time") {
      continue;
    } else if (!(words >> s.when >> s.action)) {
      continue;
    }
    s.byTime = kind == "time";
    std::streampos at = words.tellg();
    if (at != std::streampos(-1) && (size_t)at < line.size()) s.rest = line.substr((size_t)at + 1);
    std::string w;
    while (words >> w) s.args.push_back(w);
    gSteps.push_back(s);
  }
}

LRESULT CALLBACK HarnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HARNESS_EXPORT HWND TestHook(char** commandLine) {
  const char* quit = std::getenv("ORVELLA_HARNESS_QUIT_AFTER_IDLE");
  const char* line = std::getenv("ORVELLA_HARNESS_COMMAND_LINE");
  const char* script = std::getenv("ORVELLA_HARNESS_SCRIPT");
  const char* clock = std::getenv("ORVELLA_HARNESS_MANUAL_CLOCK");
  const char* report = std::getenv("ORVELLA_HARNESS_REPORT");
  const char* sound = std::getenv("ORVELLA_HARNESS_SOUND_TAP");
  const char* firstFrame = std::getenv("ORVELLA_HARNESS_FIRST_FRAME");
  const char* presents = std::getenv("ORVELLA_HARNESS_PRESENTS");
  const char* clockFile = std::getenv("ORVELLA_HARNESS_CLOCK");
  if (!quit && !line && !script && !clock && !sound && !firstFrame && !presents && !clockFile) return nullptr;
  if (firstFrame) gFirstFramePath = firstFrame;
  if (presents) gPresentsPath = presents;
  if (clockFile) gClockPath = clockFile;
  if (line && commandLine) {
    gCommandLine = line;
    *commandLine = gCommandLine.data();
  }
  if (clock) {
    unsigned start = 0, step = 0;
    sscanf(clock, "%u:%u", &start, &step);
    TestControl::UseManualClock(start);
    gClockStep = step;
  }
  gStartTime = timeGetTime();
  // The script is read first: under a limit on open files the report, held open, may take the last
  // one the program has.
  if (script) LoadScript(script);
  if (report) gReport = fopen(report, "a");
  // Before the program makes its sound devices: they play only when the harness says.
  if (sound && (gSoundTap = fopen(sound, "wb"))) {
    DSoundTest::UseManualDevice(true);
    DSoundTest::EnableTap(true);
  }
  if (quit) gQuitAfterIdle = std::atol(quit);
  TestControl::SetIdleHook(OnIdle, nullptr);
  TestControl::SetStartPointHook(OnStartPoint);
  // The harness's own message-only window: the program posts WM_QUIT to it when it ends.
  WNDCLASSA wc{};
  wc.lpfnWndProc = HarnessProc;
  wc.lpszClassName = "ksHarness";
  RegisterClassA(&wc);
  HWND own = CreateWindowExA(0, "ksHarness", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  OnStartPoint("harness");
  return own;
}
