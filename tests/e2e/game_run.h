// Runs of the game in a world of their own: a working folder whose assets are the program's (the
// build tree's, with the music project the build made, or those of the build installed for the
// other user; linked, so nothing is copied) with the files a test adds or replaces, data folders that start
// empty and last across the runs of one test, or of several processes in a lasting folder (a
// restart finds what the last run saved), runs as another user (RunAsOtherUser), and
// readers for what a run leaves: the log, the preferences as prefsdump prints them, the
// game-state changes a recording module saw. Also the steps of a hand for the harness's scripts
// (Steps by frames, Hand by the clock), the sound events and game-state values a run left, and
// the frames it captured (Frame, Differs).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/directx/directx_test_control.h"
#include "tests/e2e/harness_run.h"
#include "tests/support/host_file.h"
#include "tests/support/other_user.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tone_measure.h"

// A world's folder: temporary (removed with the world), or lasting at a given path.
class WorldFolder {
 public:
  WorldFolder() : mTemp(std::make_unique<TempFolder>()), mPath(mTemp->Path()) {}
  explicit WorldFolder(const std::string& path) : mPath(path) { std::filesystem::create_directories(path); }
  const std::string& Path() const { return mPath; }
  // Path of a name inside the folder; creates the parent folders of it.
  std::string File(const std::string& name) const {
    std::filesystem::path p = std::filesystem::path(mPath) / name;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }

 private:
  std::unique_ptr<TempFolder> mTemp;
  std::string mPath;
};

class GameWorld {
 public:
  // `from': where its runs' program and assets come from; the other user's copy for a world that
  // user plays too (RunAsOtherUser).
  explicit GameWorld(ProgramFrom from = ProgramFrom::kBuild) : mFrom(from) { Lay(); }
  // A world in a lasting folder, which later processes find again as this one leaves it (the
  // tour's legs); laid there when the folder holds none.
  explicit GameWorld(const std::string& folder) : mWork(folder + "/work"), mData(folder + "/data") {
    if (!std::filesystem::exists(AssetsPath())) Lay();
  }

  // A file of the assets written or replaced (key relative to assets/).
  void SetAsset(const std::string& key, const std::string& bytes) {
    std::ofstream(MakeReal(key), std::ios::binary) << bytes;
  }
  // A file of the assets removed.
  void RemoveAsset(const std::string& key) { std::filesystem::remove(MakeReal(key)); }
  // Where a file of the assets goes, nothing there: for a test that puts there what is no file
  // (a pipe, a folder, a link), or a file too large to write whole.
  std::string AssetPlace(const std::string& key) { return MakeReal(key); }
  // The module that records game-state changes (ReadStates), installed with the assets.
  void InstallStateRecorder() {
    std::filesystem::copy_file(ToolPath("staterecorder.ksmod"), MakeReal("staterecorder.ksmod"));
  }

  // One run under the harness (see RunWithHarness); args come after the working folder; clock
  // is the manual clock's "start[:step]".
  HarnessRun Run(const std::string& steps, const std::string& args = "", const std::string& clock = "5000:20") {
    DataFolders folders(*this);
    setenv("ORVELLA_STATE_RECORD", mData.File("states.txt").c_str(), 1);
    HarnessRun run = RunWithHarness(steps, "--multiple -wd=" + mWork.Path() + " " + args + " 2>&1", clock, mFrom);
    unsetenv("ORVELLA_STATE_RECORD");
    return run;
  }

  // A run left going beside the test, for a test that acts while it plays (kills it, say): the
  // harness's report comes on its output, where RunningTool::WaitForOutput finds a step played.
  // `wrap' goes before the program on its command line (a command that runs it, such as unshare).
  std::unique_ptr<RunningTool> Start(const std::string& steps, const std::string& args = "",
                                     const std::string& clock = "5000:20", const std::string& wrap = "") {
    std::string script = mData.File("started_script.txt");
    std::ofstream(script) << steps;
    std::string env = "env ORVELLA_APPDATA_DIR=" + mData.File("appdata") + " ORVELLA_COMMON_APPDATA_DIR=" +
                      mData.File("common") + " ORVELLA_DESKTOP_DIR=" + mData.File("desktop") +
                      " ORVELLA_HARNESS_SCRIPT=" + script + " ORVELLA_HARNESS_REPORT=/dev/stdout" +
                      " ORVELLA_HARNESS_MANUAL_CLOCK=" + clock + " ";
    return std::make_unique<RunningTool>(RunningTool::Command{
        env + wrap + " " + ProgramPath(mFrom, "quillomer-lorvane") + " --multiple -wd=" + mWork.Path() + " " + args});
  }

  // The same in a real window on a virtual X display (1024 x 768, so that the game's window fits
  // beside full screen); the report is the harness's. Needs xvfb-run.
  HarnessRun RunInRealWindow(const std::string& steps) {
    DataFolders folders(*this);
    std::string script = mData.File("xscript.txt"), report = mData.File("xreport.txt"), out = mData.File("xout.txt");
    std::ofstream(script) << steps;
    std::string command = "env -u SDL_VIDEODRIVER ORVELLA_HARNESS_SCRIPT=" + script + " ORVELLA_HARNESS_REPORT=" +
                          report + " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 xvfb-run -a -s '-screen 0 1024x768x24' " +
                          ProgramPath(mFrom, "quillomer-lorvane") + " --multiple -wd=" + mWork.Path() + " > " + out +
                          " 2>&1";
    HarnessRun run;
    run.result.status = RunCommand(command, kStepMs + PlayedMs(steps)).status;  // the X server's start, and the run
    run.result.out = ReadHostFile(out);
    run.report = ReadHostFile(report);
    return run;
  }

  // One run under the harness as the other user (other_user.h), in a world laid from that user's
  // copy (ProgramFrom::kOtherUserCopy); the user must own the world's folders (Folders) to read
  // the script and write the report, both kept in the world.
  HarnessRun RunAsOtherUser(const std::string& steps, const std::string& clock = "5000:20") {
    if (mFrom != ProgramFrom::kOtherUserCopy) ADD_FAILURE() << "a world the other user plays is laid from their copy";
    DataFolders folders(*this);
    std::string script = mData.File("runas_script.txt"), report = mData.File("runas_report.txt");
    std::ofstream(script) << steps;
    std::filesystem::remove(report);
    setenv("ORVELLA_HARNESS_SCRIPT", script.c_str(), 1);
    setenv("ORVELLA_HARNESS_REPORT", report.c_str(), 1);
    setenv("ORVELLA_HARNESS_MANUAL_CLOCK", clock.c_str(), 1);
    HarnessRun run;
    RunningTool program(RunningTool::Command{AsOtherUser() + " " + ProgramPath(mFrom, "quillomer-lorvane") +
                                             " --multiple -wd=" + mWork.Path() + " 2>&1"});
    run.result.status = program.Finish(PlayedMs(steps, clock));
    run.result.out = program.Out();
    unsetenv("ORVELLA_HARNESS_SCRIPT");
    unsetenv("ORVELLA_HARNESS_REPORT");
    unsetenv("ORVELLA_HARNESS_MANUAL_CLOCK");
    run.report = ReadHostFile(report);
    return run;
  }
  // The world's own folders: its working folder and its data.
  std::vector<std::string> Folders() const { return {mWork.Path(), mData.Path()}; }

  std::string GameFolder() const { return mData.File("appdata/Kestrune/quillomer-lorvane-design"); }
  std::string Log() const { return ReadHostFile(GameFolder() + "/logfile.txt"); }
  // The preferences as prefsdump prints them under the game's key ("" when there are none).
  std::string Prefs() const {
    return RunTool("prefsdump", "Rk47vbnwJAAA " + GameFolder() + "/prefs.dat 2>&1").out;
  }
  std::string States() const { return ReadHostFile(mData.File("states.txt")); }
  // A file written where tests keep what they capture.
  std::string File(const std::string& name) const { return mData.File(name); }

 private:
  // The data folders point at this world's for the time of a run.
  class DataFolders {
   public:
    explicit DataFolders(const GameWorld& world) {
      const char* folders[][2] = {{"ORVELLA_APPDATA_DIR", "appdata"},
                                  {"ORVELLA_COMMON_APPDATA_DIR", "common"},
                                  {"ORVELLA_DESKTOP_DIR", "desktop"}};
      for (auto& f : folders) {
        mSaved.push_back(getenv(f[0]) ? getenv(f[0]) : "");
        setenv(f[0], world.mData.File(f[1]).c_str(), 1);
      }
    }
    ~DataFolders() {
      const char* names[] = {"ORVELLA_APPDATA_DIR", "ORVELLA_COMMON_APPDATA_DIR", "ORVELLA_DESKTOP_DIR"};
      for (size_t i = 0; i < 3; i++) setenv(names[i], mSaved[i].c_str(), 1);
    }

   private:
    std::vector<std::string> mSaved;
  };

  std::string AssetsPath() const { return mWork.File("assets"); }

  // The key's path with every folder on the way a real folder of links, so that a file in it can
  // change without touching the project's assets.
  std::string MakeReal(const std::string& key) {
    namespace fs = std::filesystem;
    fs::path at = AssetsPath();
    size_t start = 0;
    for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', start)) {
      at /= key.substr(start, slash - start);
      start = slash + 1;
      if (fs::is_symlink(at)) {
        fs::path target = fs::read_symlink(at);
        fs::remove(at);
        fs::create_directory(at);
        for (const auto& entry : fs::directory_iterator(target))
          fs::create_symlink(entry.path(), at / entry.path().filename());
      } else {
        fs::create_directories(at);
      }
    }
    fs::path file = at / key.substr(start);
    if (fs::is_symlink(file)) fs::remove(file);
    return file.string();
  }

  // The working folder's assets (the program's, linked) and the empty data folders.
  void Lay() {
    namespace fs = std::filesystem;
    fs::path assets = ProgramPath(mFrom, "assets");
    fs::create_directories(AssetsPath());
    for (const auto& entry : fs::directory_iterator(assets))
      fs::create_directory_symlink(entry.path(), fs::path(AssetsPath()) / entry.path().filename());
    for (const char* folder : {"appdata", "common", "desktop"}) fs::create_directories(mData.File(folder));
  }

  ProgramFrom mFrom = ProgramFrom::kBuild;
  WorldFolder mWork, mData;
};

// Whether a run left going (GameWorld::Start) was killed before it played the step (the harness's
// `killafter`): its output ended without it, where a run that plays on says it, and one that hung
// meets the guard with its output open.
inline testing::AssertionResult KilledBefore(RunningTool& run, const std::string& step, int guardMs) {
  if (run.WaitForOutput(step, guardMs))
    return testing::AssertionFailure() << "not killed before " << step << "\n" << run.Out();
  if (!run.OutputEnded()) return testing::AssertionFailure() << "hung before " << step << "\n" << run.Out();
  return testing::AssertionSuccess();
}

// Steps of a hand: a click is a move onto the spot, then the press and the release.
struct Steps {
  std::string text;
  int frame = 20;
  Steps& Wait(int frames) {
    frame += frames;
    return *this;
  }
  Steps& Add(const std::string& action) {
    text += "frame " + std::to_string(frame++) + " " + action + "\n";
    return *this;
  }
  Steps& Click(int x, int y) {
    std::string at = std::to_string(x) + " " + std::to_string(y);
    Add("move " + at).Add("button left down " + at).Add("button left up " + at);
    return Park().Wait(10);
  }
  // The pointer waits in the bottom right corner before what was clicked draws anew, so that
  // captures show the screens as they are (the pointer is drawn only with a new frame).
  Steps& Park() { return Add("move 799 599"); }
  // A press and release where the pointer goes, without parking it after.
  Steps& Press(const int at[2]) {
    std::string spot = std::to_string(at[0]) + " " + std::to_string(at[1]);
    return Add("move " + spot).Add("button left down " + spot).Add("button left up " + spot);
  }
  Steps& Drag(int fromX, int toX, int y) {
    std::string from = std::to_string(fromX) + " " + std::to_string(y), to = std::to_string(toX) + " " + std::to_string(y);
    Add("move " + from).Add("button left down " + from).Add("move " + to).Add("button left up " + to);
    return Park().Wait(10);
  }
  Steps& Type(const std::string& text) {
    Add("text " + text);
    return Wait(5);
  }
  Steps& Key(int key) {
    Add("key " + std::to_string(key) + " down").Add("key " + std::to_string(key) + " up");
    return Wait(10);
  }
  // Alt+Enter: the game leaves full screen for a window (or goes back).
  Steps& AltEnter() {
    Add("key 18 down").Key(13);
    return Add("key 18 up");
  }
  Steps& Capture(const std::string& file) { return Add("capture " + file); }
  // Asks the harness whether each named window of the current screen is there (see Located).
  template <typename... Names>
  Steps& Locate(const Names&... names) {
    (Add(std::string("locate ") + names), ...);
    return *this;
  }
};

// What the harness found at each `locate' step (and each click on a window by name), in order:
// "NAME" where the window was there to be clicked, "-NAME" where it was not (or not enabled).
inline std::vector<std::string> Located(const std::string& report) {
  std::vector<std::string> found;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find(": locate ");
    if (at != std::string::npos)
      found.push_back(line.substr(at + 9, line.find(" at ", at + 9) - at - 9));
    else if ((at = line.find(": no window ")) != std::string::npos)
      found.push_back("-" + line.substr(at + 12));
  }
  return found;
}

// A player's hand timed on the program's clock: frame steps to reach a screen (they fix the
// moment a game seeds its generator), then steps at times on the manual clock.
struct Hand {
  std::string text;
  // Added to every time: a plan timed for a clock started at 5000 ms, played on one started
  // `shift' ms earlier.
  int shift = 0;
  Hand& Frame(int frame, const std::string& action) { return Add("frame " + std::to_string(frame), action); }
  Hand& At(int ms, const std::string& action) { return Add("time " + std::to_string(ms + shift), action); }
  Hand& Click(int ms, int x, int y) {
    std::string at = std::to_string(x) + " " + std::to_string(y);
    return At(ms, "move " + at).At(ms + 1, "button left down " + at).At(ms + 2, "button left up " + at);
  }
  Hand& Key(int ms, int key) {
    return At(ms, "key " + std::to_string(key) + " down").At(ms + 10, "key " + std::to_string(key) + " up");
  }
  // By frames, before the clock is pinned: a move, then the press and the release on the next two.
  Hand& ClickAtFrame(int frame, int x, int y) {
    std::string at = std::to_string(x) + " " + std::to_string(y);
    return Frame(frame, "move " + at).Frame(frame + 1, "button left down " + at).Frame(frame + 2, "button left up " + at);
  }
  // The first start: the pointer out of the way, the name Ada typed and taken; the menu follows.
  Hand& FirstStart() {
    return Frame(20, "move 799 599").Frame(30, "text Ada").Frame(35, "key 13 down").Frame(36, "key 13 up");
  }
  Hand& Add(const std::string& when, const std::string& action) {
    text += when + " " + action + "\n";
    return *this;
  }
};

// The sound events a run's log shows, in order, without the volume levels.
inline std::vector<std::string> SoundEvents(const std::string& log) {
  std::vector<std::string> events;
  std::istringstream in(log);
  const std::string mark = "Sound event ";
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(mark);
    if (at == std::string::npos || line.find("Volume", at) != std::string::npos) continue;
    events.push_back(line.substr(at + mark.size()));
  }
  return events;
}

// The text of a label of the game's string table ("" when it has none).
inline std::string Label(const std::string& name) {
  std::string table = ReadHostFile(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/assets/strings.xml");
  std::string key = "<Data>" + name + "</Data></Cell><Cell><Data>";
  size_t at = table.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return table.substr(at, table.find("</Data>", at) - at);
}

// The text the last `read NAME' step of a report found there ("" when none did).
inline std::string ReadText(const std::string& report, const std::string& name) {
  const std::string key = ": read " + name + ": ";
  size_t at = report.rfind(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return report.substr(at, report.find('\n', at) - at);
}

// Every text the report's `read NAME' steps found there, in order.
inline std::vector<std::string> ReadTexts(const std::string& report, const std::string& name) {
  std::vector<std::string> texts;
  std::istringstream lines(report);
  const std::string key = ": read " + name + ": ";
  for (std::string line; std::getline(lines, line);)
    if (size_t at = line.find(key); at != std::string::npos) texts.push_back(line.substr(at + key.size()));
  return texts;
}

// The amount of the first sum of money a text shows ("$1,234": 1234; -1 when it shows none).
inline long DollarsIn(const std::string& text) {
  size_t at = text.find('$');
  if (at == std::string::npos || at + 1 >= text.size() || !isdigit((unsigned char)text[at + 1])) return -1;
  long amount = 0;
  for (size_t i = at + 1; i < text.size() && (isdigit((unsigned char)text[i]) || text[i] == ','); ++i)
    if (text[i] != ',') amount = amount * 10 + (text[i] - '0');
  return amount;
}

// The values one game-state key took, in order.
inline std::vector<std::string> StateValues(const std::string& states, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream in(states);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "\t", 0) == 0) values.push_back(line.substr(key.size() + 1));
  return values;
}

// A captured frame of the game (800 x 600), alpha set.
inline std::vector<uint32_t> Frame(const std::string& png) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_TRUE(TestControl::Display::ReadPng(png, pixels, width, height)) << png;
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// A golden frame of tests/e2e/golden, for the same moments captured in a real window.
inline std::vector<uint32_t> GoldenFrame(const std::string& name) {
  return Frame(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/tests/e2e/golden/" + name);
}

// Whether two frames differ inside a rectangle.
inline bool Differs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; y++)
    for (int x = left; x < right; x++)
      if (a[(size_t)y * 800 + x] != b[(size_t)y * 800 + x]) return true;
  return false;
}

// The time (ms on the program's clock) the report gives the step played at a frame.
inline int TimeOfFrame(const std::string& report, int frame) {
  std::string key = "frame " + std::to_string(frame) + " time ";
  size_t at = report.find(key);
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + key.size());
}

// The RMS level of what the sound devices played between two times (ms), both channels; -1
// when the tap holds nothing of that span.
inline double PlayedLevel(const std::string& tap, int fromMs, int toMs) {
  std::string bytes = ReadHostFile(tap);
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * 2);
  size_t a = (size_t)fromMs * 44100 / 1000 * 2, b = (size_t)toMs * 44100 / 1000 * 2;
  if (b > samples.size()) b = samples.size();
  if (a >= b) return -1;
  std::vector<int16_t> window(samples.begin() + (long)a, samples.begin() + (long)b);
  return ToneMeasure::Rms(window, 2, 0) + ToneMeasure::Rms(window, 2, 1);
}

// One section of prefsdump's print ("[global]", "[user 0]", ...), up to the next.
inline std::string Section(const std::string& prefs, const std::string& name) {
  size_t start = prefs.find("[" + name + "]");
  if (start == std::string::npos) return "";
  size_t end = prefs.find("  [", start + 1);
  return prefs.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The lines of a save that are missing from it.
inline std::vector<std::string> MissingLines(const std::string& save, const std::vector<std::string>& lines) {
  std::vector<std::string> missing;
  for (const std::string& line : lines)
    if (save.find("\n" + line + "\n") == std::string::npos) missing.push_back(line);
  return missing;
}

// Where a needle first appears after another (npos when either is missing).
inline size_t After(const std::string& text, const std::string& needle, size_t from) {
  return from == std::string::npos ? from : text.find(needle, from);
}
