// End to end: the game program as a real process under the test harness: start, scripted
// input, quit through WM_QUIT, its log and errors on the terminal; the single-instance rule
// between two processes, with a runtime folder and without one, and a second start asked to end
// as it waits for the first; copies let run beside each other
// on one data folder told of it, and one not let run ended; the embedded switch with a bad host.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directx/directx_test_control.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/harness_run.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/shared_folders.h"
#include "tests/support/temp_folder.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* v : {"ORVELLA_HARNESS_SCRIPT", "ORVELLA_HARNESS_REPORT", "ORVELLA_HARNESS_MANUAL_CLOCK"})
      unsetenv(v);
  }
  // The program's log: the per-user folder of the game under the test's data folder.
  static std::string LogText() {
    return ReadHostFile(std::string(getenv("ORVELLA_APPDATA_DIR")) + "/Kestrune/quillomer-lorvane-design/logfile.txt");
  }
};

TEST_F(ProgramTest, RunsTheScriptOnTheManualClockAndEndsWithQuit) {
  HarnessRun run = RunWithHarness("frame 2 move 100 120\n"
                                  "frame 3 key 65 down\n"
                                  "time 40 clock 1000\n"
                                  "frame 30 quit\n",
                                  "--multiple options=sampledialog=sample 2>&1", "5000:2");
  EXPECT_EQ(run.result.status, 0) << run.result.out;
  for (const char* line : {"frame 2 ", ": move", "frame 3 ", ": key", ": clock", "frame 30 ", ": quit"})
    EXPECT_NE(run.report.find(line), std::string::npos) << line << "\n" << run.report;
  EXPECT_NE(LogText().find("quillomer-lorvane-design, version 3.0.0.1."), std::string::npos) << LogText();
}

// An error reaches the terminal as well as the log; ordinary entries stay in the log.
TEST_F(ProgramTest, ErrorsReachTheTerminal) {
  HarnessRun run = RunWithHarness("frame 5 quit\n", "--multiple options=viewportscale=-1");
  EXPECT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_NE(run.result.out.find("Ignoring viewportscale \"-1\"\n"), std::string::npos) << run.result.out;
  EXPECT_EQ(run.result.out.find("version 3.0.0.1"), std::string::npos) << run.result.out;
  EXPECT_NE(LogText().find("Ignoring viewportscale \"-1\""), std::string::npos) << LogText();
}

// Started on the system's clock, one start after the other, the game seeds its draws otherwise
// each time: the clock counts from the system's start, not the program's, so no two starts take
// the same time for their seed.
TEST_F(ProgramTest, EachStartOnTheClockSeedsItsDrawsAnew) {
  const std::string said = "Random numbers: seeded with ";
  std::vector<std::string> seeds;
  for (int start = 0; start < 2; start++) {
    setenv("ORVELLA_HARNESS_QUIT_AFTER_IDLE", "20", 1);
    ToolResult r = RunTool("quillomer-lorvane", "--multiple options=sampledialog=sample 2>&1", PlayedMs(20));
    unsetenv("ORVELLA_HARNESS_QUIT_AFTER_IDLE");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string log = LogText();
    size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    seeds.push_back(log.substr(at + said.size(), log.find(' ', at + said.size()) - at - said.size()));
  }
  EXPECT_NE(seeds[0], seeds[1]);
}

TEST_F(ProgramTest, TheDisplayPresentsTheDialogsFrames) {
  TempFolder work;
  std::string script = work.File("script.txt"), report = work.File("report.txt"), png = work.File("frame.png");
  std::ofstream(script) << "frame 40 capture " << png << "\nframe 45 quit\n";
  setenv("ORVELLA_HARNESS_SCRIPT", script.c_str(), 1);
  setenv("ORVELLA_HARNESS_REPORT", report.c_str(), 1);
  ToolResult r = RunTool("quillomer-lorvane", "--multiple options=sampledialog=sample 2>&1", PlayedMs(45));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(ReadHostFile(report).find("captured"), std::string::npos) << ReadHostFile(report) << LogText();
  ExpectDialogFrame(png);
}

// The same in a real window on a virtual X display, the frames written as they are presented.
// Without a graphics card the frames go to the window without OpenGL: the software GL driver
// alone would more than double the program's memory.
TEST_F(ProgramTest, TheDisplayPresentsFramesInARealWindow) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  TempFolder work;
  std::string png = work.File("frame.png");
  std::string command = "env -u SDL_VIDEODRIVER ORVELLA_DX_CAPTURE=" + png +
                        " ORVELLA_HARNESS_QUIT_AFTER_IDLE=300 xvfb-run -a env LD_DEBUG=files LD_DEBUG_OUTPUT=" +
                        work.File("loaded") + " " + ToolPath("quillomer-lorvane") +
                        " --multiple options=sampledialog=sample > " + work.File("out.txt") + " 2>&1";
  // The X server's start, and the program's.
  EXPECT_EQ(RunCommand(command, kStepMs + PlayedMs(300)).status, 0) << ReadHostFile(work.File("out.txt"));
  ExpectDialogFrame(png);
  bool renderNode = false;
  if (std::filesystem::exists("/dev/dri"))
    for (auto& e : std::filesystem::directory_iterator("/dev/dri"))
      renderNode = renderNode || e.path().filename().string().starts_with("renderD");
  if (renderNode) return;
  std::string loaded;
  for (auto& e : std::filesystem::directory_iterator(work.Path()))
    if (e.path().filename().string().starts_with("loaded")) loaded += ReadHostFile(e.path().string());
  EXPECT_NE(loaded.find("libSDL2"), std::string::npos) << "no loader trace";
  for (const char* gl : {"_dri.so", "libLLVM", "libGLX"}) EXPECT_EQ(loaded.find(gl), std::string::npos) << gl;
}

TEST_F(ProgramTest, AnInvalidHostWindowEndsTheProgramWithMinusOne) {
  ToolResult r = RunTool("quillomer-lorvane", "-wnd=1234abcd 2>&1", kStepMs);
  EXPECT_EQ(r.status, 255) << r.out;
}

// Two runs of the program. The first runs under the harness, minimises itself and holds its
// script until it is brought forward; its report comes through its output as it plays. The
// second finds it by its window class, brings it forward and ends with 0 before its game runs
// (it runs under the harness too, whose report would show a game that ran). The pair has a
// runtime folder of its own (where the single-instance rule looks): another copy of the game that
// runs on the machine meanwhile, in the runtime folder the test was given, is neither of them.
TEST_F(ProgramTest, ASecondInstanceBringsTheFirstForwardAndExits) {
  TempFolder work;
  std::string firstScript = work.File("first.txt"), secondScript = work.File("second.txt");
  std::string secondReport = work.File("second-report.txt");
  std::string otherScript = work.File("other.txt"), otherGo = work.File("other-go");
  std::string machine = work.File("machine"), pair = work.File("pair");
  for (const std::string& folder : {machine, pair, work.File("other")}) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
  auto in = [](const std::string& runtime) {
    return "env XDG_RUNTIME_DIR=" + runtime + " " + ToolPath("quillomer-lorvane");
  };
  // The other copy has data folders of its own too.
  std::ofstream(otherScript) << "frame 2 cursor\nframe 2 await file " << otherGo << "\nframe 3 quit\n";
  setenv("ORVELLA_HARNESS_SCRIPT", otherScript.c_str(), 1);
  setenv("ORVELLA_HARNESS_REPORT", "/dev/stdout", 1);
  setenv("ORVELLA_HARNESS_MANUAL_CLOCK", "5000:20", 1);
  std::string otherData = work.File("other");
  RunningTool other(RunningTool::Command{"env ORVELLA_APPDATA_DIR=" + otherData +
                                         " ORVELLA_COMMON_APPDATA_DIR=" + otherData + " " + in(machine)});
  ASSERT_TRUE(other.WaitForOutput(": cursor at", kStepMs)) << other.Out();
  std::ofstream(firstScript) << "frame 2 minimize\n"
                                "frame 3 await minimized\n"
                                "frame 3 await background\n"
                                "frame 3 await restored\n"
                                "frame 3 await foreground\n"
                                "frame 4 quit\n";
  std::ofstream(secondScript) << "frame 1 quit\n";

  setenv("ORVELLA_HARNESS_SCRIPT", firstScript.c_str(), 1);
  RunningTool first(RunningTool::Command{in(pair)});
  ASSERT_TRUE(first.WaitForOutput(": await background\n", kStepMs)) << first.Out();

  setenv("ORVELLA_HARNESS_SCRIPT", secondScript.c_str(), 1);
  setenv("ORVELLA_HARNESS_REPORT", secondReport.c_str(), 1);
  RunningTool second(RunningTool::Command{in(pair)});
  EXPECT_EQ(second.Finish(kStepMs), 0) << second.Out();
  EXPECT_EQ(ReadHostFile(secondReport), "");

  EXPECT_EQ(first.Finish(kStepMs), 0) << first.Out();
  size_t restored = first.Out().find(": await restored\n");
  EXPECT_NE(restored, std::string::npos) << first.Out();
  EXPECT_NE(first.Out().find(": await foreground\n", restored), std::string::npos) << first.Out();
  EXPECT_NE(first.Out().find(": quit\n", restored), std::string::npos) << first.Out();
  std::ofstream(otherGo) << "go";
  EXPECT_EQ(other.Finish(kStepMs), 0) << other.Out();
}

// A second start that waits for the first's window (the first held before it makes it), asked to
// end from outside (a logout, kill, a terminal's Ctrl+C or hang-up) ends at once with 0, saying
// the request, without a box and without its game; nothing is brought forward after it: the
// first, let go then, plays its script on its own.
TEST_F(ProgramTest, ASecondStartAskedToEndWhileItWaitsForTheFirstEndsAtOnce) {
  const struct {
    int signal;
    const char* said;
  } cases[] = {
      {SIGTERM, "The system asked the game to end (SIGTERM): the game ends"},
      {SIGINT, "Interrupted from the terminal (Ctrl+C, SIGINT): the game ends"},
      {SIGHUP, "The terminal or the session was closed (SIGHUP): the game ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    TempFolder work;
    const std::string runtime = work.File("run"), go = work.File("go"), secondReport = work.File("second-report.txt");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::ofstream(work.File("first.txt")) << "at window stall file " << go << "\nframe 3 quit\n";
    std::ofstream(work.File("second.txt")) << "frame 1 quit\n";
    // The second on the system's clock: a start's time to wait.
    auto copy = [&](const std::string& script, const std::string& report, bool manualClock) {
      return RunningTool::Command{"env -u ORVELLA_HARNESS_MANUAL_CLOCK XDG_RUNTIME_DIR=" + runtime +
                                  " ORVELLA_APPDATA_DIR=" + work.File("data") + " ORVELLA_HARNESS_SCRIPT=" +
                                  work.File(script) + " ORVELLA_HARNESS_REPORT=" + report +
                                  (manualClock ? " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " : " ") +
                                  ToolPath("quillomer-lorvane")};
    };
    RunningTool first(copy("first.txt", "/dev/stdout", true));
    ASSERT_TRUE(first.WaitForOutput(": stall ", kStepMs)) << first.Out();
    RunningTool second(copy("second.txt", secondReport, false));
    ASSERT_TRUE(second.WaitForOutput("this one waits for it", kStepMs)) << second.Out();
    ASSERT_EQ(kill(second.Pid(), c.signal), 0);
    // At once: without the request, the wait lasts as long as a start takes (20 s), past the guard.
    ASSERT_EQ(second.Finish(kStepMs), 0) << second.Out();
    EXPECT_NE(second.Out().find(c.said), std::string::npos) << second.Out();
    EXPECT_EQ(second.Out().find("[message"), std::string::npos) << second.Out();
    EXPECT_EQ(ReadHostFile(secondReport), "");

    std::ofstream(go) << "go";
    EXPECT_EQ(first.Finish(kStepMs), 0) << first.Out();
    EXPECT_NE(first.Out().find(": quit\n"), std::string::npos) << first.Out();
  }
}

// Copies let run beside each other (--multiple) on one data folder would each save over the
// other's progress: the copy that starts while another holds the folder says so on standard error
// and in its log, with the folder, and plays on; the first says nothing. A copy killed outright
// holds nothing: the next start on its folder says nothing either.
TEST_F(ProgramTest, ACopyStartedOnADataFolderAnotherCopyUsesSaysSo) {
  GameWorld world;
  const std::string go = world.File("go"), never = world.File("never");
  const std::string said = "Another copy of the game is running on this data folder (" + world.GameFolder() +
                           "): each saves over the other's progress. Give each copy its own data folder "
                           "(ORVELLA_APPDATA_DIR or XDG_DATA_HOME)";
  std::unique_ptr<RunningTool> first = world.Start("frame 2 stall file " + go + "\nframe 3 quit\n");
  ASSERT_TRUE(first->WaitForOutput(": stall ", kStepMs)) << first->Out();
  HarnessRun second = world.Run("frame 2 quit\n");
  EXPECT_EQ(second.result.status, 0) << second.result.out;
  EXPECT_NE(second.result.out.find(said), std::string::npos) << second.result.out;
  EXPECT_NE(world.Log().find(said), std::string::npos) << world.Log();
  std::ofstream(go) << "go";
  EXPECT_EQ(first->Finish(kStepMs), 0) << first->Out();
  EXPECT_EQ(first->Out().find("Another copy"), std::string::npos) << first->Out();

  std::unique_ptr<RunningTool> killed = world.Start("frame 2 stall file " + never + "\n");
  ASSERT_TRUE(killed->WaitForOutput(": stall ", kStepMs)) << killed->Out();
  ASSERT_EQ(kill(killed->Pid(), SIGKILL), 0);
  EXPECT_EQ(killed->Finish(kStepMs), -1) << killed->Out();
  HarnessRun after = world.Run("frame 2 quit\n");
  EXPECT_EQ(after.result.status, 0) << after.result.out;
  EXPECT_EQ(after.result.out.find("Another copy"), std::string::npos) << after.result.out;
}

// The single-instance rule without a runtime folder: XDG_RUNTIME_DIR a plain file or a relative
// path names none, and two copies meet in a folder of /tmp instead (a /tmp of the test's own, so
// that nothing another program left in the machine's counts): the second ends with 0 before its
// game runs while the first waits at a stall.
TEST_F(ProgramTest, ASecondInstanceEndsWithoutARuntimeFolderToo) {
  for (bool plainFile : {true, false}) {
    SCOPED_TRACE(plainFile ? "a plain file" : "a relative path");
    TempFolder work;
    FreshSharedFolders shared(work.Path());
    if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
    ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
    std::string plain = work.File("plain"), go = work.File("go");
    std::ofstream(plain) << "someone's notes";
    std::string firstScript = work.File("first.txt"), secondScript = work.File("second.txt");
    std::string secondReport = work.File("second-report.txt");
    std::ofstream(firstScript) << "frame 2 stall file " << go << "\nframe 3 quit\n";
    std::ofstream(secondScript) << "frame 1 quit\n";
    const std::string program = "env XDG_RUNTIME_DIR=" + (plainFile ? plain : std::string("no/such/run")) + " " +
                                shared.Prefix(work.Path()) + " " + ToolPath("quillomer-lorvane");
    setenv("ORVELLA_HARNESS_SCRIPT", firstScript.c_str(), 1);
    setenv("ORVELLA_HARNESS_REPORT", "/dev/stdout", 1);
    setenv("ORVELLA_HARNESS_MANUAL_CLOCK", "5000:20", 1);
    RunningTool first(RunningTool::Command{program});
    ASSERT_TRUE(first.WaitForOutput(": stall ", kStepMs)) << first.Out();

    setenv("ORVELLA_HARNESS_SCRIPT", secondScript.c_str(), 1);
    setenv("ORVELLA_HARNESS_REPORT", secondReport.c_str(), 1);
    RunningTool second(RunningTool::Command{program});
    EXPECT_EQ(second.Finish(kStepMs), 0) << second.Out();
    EXPECT_EQ(ReadHostFile(secondReport), "");

    std::ofstream(go) << "go";
    EXPECT_EQ(first.Finish(kStepMs), 0) << first.Out();
    EXPECT_NE(first.Out().find(": quit\n"), std::string::npos) << first.Out();
  }
}

// Without --multiple, one copy to a data folder, also where the copies cannot meet in the runtime
// folder (each copy says why that folder is not used, once, in the system's words where it gives
// them): the folders in /tmp writable by all (refused), a runtime folder read-only (its folders
// cannot be made), or whose lock files' paths the system cannot take, or whose folder for them is
// read-only (the game's and the sound's lock files cannot be made); the second, finding the first
// holding the data folder, ends with 1 before its game runs, saying so on standard error and in its
// box (none shown under the harness), and leaves the first's log as it was. Where the copies meet
// by their lock but cannot reach each other's windows (the sockets' paths too long, the windows'
// folder in /tmp writable by all, or read-only), the second brings nothing forward: it ends with 1
// too, its box saying so and standard error why. A first that holds its lock before it makes its
// window (it waits before making it) is waited for: the second says so, brings its window forward
// as it comes and ends with 0 before its game runs; or, where the first ends first (killed), goes
// on as the game; or, where none comes in as long as a start takes (on the second's manual clock,
// at once), says so in its box and ends with 1. A runtime folder others may enter is not used at
// all: the copies meet in /tmp, and the second brings the first forward, ending with 0, nothing
// made in that folder.
enum class Meanwhile {
  kNothing,      // the first stalls throughout; the second runs on the manual clock
  kWindowComes,  // the first makes its window once the second waits for it
  kFirstEnds,    // the first is killed once the second waits for its window
};

struct SharedFolderCase {
  const char* name;
  size_t runtime;      // the runtime folder's path length; 0: none (XDG_RUNTIME_DIR unset)
  const char* lay;     // shell commands in the copies' mount namespace first ({RUN} the runtime folder, {UID})
  const char* first;   // the first copy's script; it stalls on the file {GO}
  const char* unused;  // what each copy says once of a folder not used ({RUN}, {UID}, * anything); empty: nothing
  int status;          // the second copy's
  const char* said;    // by the second copy, on standard error ({DATA} the game's folder, {RUN}, {UID})
  const char* box;     // the second copy's box; empty: none
  Meanwhile meanwhile = Meanwhile::kNothing;
};

constexpr const char* kStalls = "frame 2 stall file {GO}\nframe 3 quit\n";
constexpr const char* kHeldBox = "The game is already running (perhaps on another desktop or screen), on the same";
constexpr const char* kHeld = "Another copy of the game is running on this data folder ({DATA}): this one ends";
constexpr const char* kNotForwardBox =
    "The game is already running (perhaps on another desktop or screen), but its window could not be brought";

constexpr const char* kStallsBeforeItsWindow = "at window stall file {GO}\nframe 3 quit\n";
constexpr const char* kWaits =
    "Another copy of the game is running, without its window yet (it may still be starting): this one waits for it";

const SharedFolderCase kSharedFolderCases[] = {
    {"TheFoldersInTmpWritableByAll", 0, "mkdir -m 777 /tmp/orvella-mutex-{UID} /tmp/orvella-windows-{UID}", kStalls,
     "The folder /tmp/orvella-mutex-{UID} is not used: other users may write to it", 1, kHeld, kHeldBox},
    {"ARuntimeFolderReadOnly", 40, "mount --bind {RUN} {RUN} && mount -o remount,bind,ro {RUN} {RUN}", kStalls,
     "The folder {RUN}/orvella-mutex-{UID} is not used: it cannot be made (Read-only file system)", 1, kHeld, kHeldBox},
    {"ARuntimeFolderTooLongForItsLockFiles", 4060, "", kStalls,
     "The folder {RUN}/orvella-mutex-{UID} is not used: the path of a lock file in it is longer than the system allows",
     1, kHeld, kHeldBox},
    {"ARuntimeFolderWhoseLockFilesCannotBeMade", 40,
     "mkdir -m 700 {RUN}/orvella-mutex-{UID} && mount --bind {RUN}/orvella-mutex-{UID} {RUN}/orvella-mutex-{UID} && "
     "mount -o remount,bind,ro {RUN}/orvella-mutex-{UID} {RUN}/orvella-mutex-{UID}",
     kStalls,
     "The folder {RUN}/orvella-mutex-{UID} is not used: its lock file *quillomer-lorvane_MUTEX cannot be made "
     "(Read-only file system). Named mutexes are seen by this process alone",
     1, kHeld, kHeldBox},
    {"ARuntimeFolderTooLongForItsSockets", 150, "", kStalls,
     "The folder {RUN}/orvella-windows-{UID} is not used: the path of a socket in it is longer than the system allows (*"
     " characters, at most 107). Windows are found in this process alone",
     1,
     "Another copy of the game is running, but its window cannot be brought forward: the folder {RUN}/orvella-windows-{UID} "
     "is not used: the path of a socket in it is longer than the system allows (* characters, at most 107). This one ends",
     kNotForwardBox},
    {"TheWindowsFolderInTmpWritableByAll", 0, "mkdir -m 777 /tmp/orvella-windows-{UID}", kStalls,
     "The folder /tmp/orvella-windows-{UID} is not used: other users may write to it", 1,
     "Another copy of the game is running, but its window cannot be brought forward: the folder "
     "/tmp/orvella-windows-{UID} is not used: other users may write to it. This one ends",
     kNotForwardBox},
    {"TheWindowsFolderReadOnly", 40,
     "mkdir -m 700 {RUN}/orvella-windows-{UID} && mount --bind {RUN}/orvella-windows-{UID} {RUN}/orvella-windows-{UID} "
     "&& mount -o remount,bind,ro {RUN}/orvella-windows-{UID} {RUN}/orvella-windows-{UID}",
     kStalls,
     "The folder {RUN}/orvella-windows-{UID} is not used: its files cannot be made (Read-only file system). Windows "
     "are found in this process alone",
     1,
     "Another copy of the game is running, but its window cannot be brought forward: the folder "
     "{RUN}/orvella-windows-{UID} is not used: its files cannot be made (Read-only file system). This one ends",
     kNotForwardBox},
    {"TheFirstMakingItsWindowWhileTheSecondWaits", 40, "", kStallsBeforeItsWindow, "", 0, kWaits, "",
     Meanwhile::kWindowComes},
    {"TheFirstEndingBeforeItsWindow", 40, "", kStallsBeforeItsWindow, "", 0,
     "The other copy of the game ended before its window came: this one goes on as the game", "",
     Meanwhile::kFirstEnds},
    {"TheFirstWithoutItsWindowAsLongAsAStartTakes", 40, "", kStallsBeforeItsWindow, "", 1,
     "Another copy of the game is running, but its window has not come in 20 seconds (it may wait at a message of its "
     "own): this one says so, and brings it forward should it come",
     "The game is already running, but its window is not there yet: it may still be starting. It comes to the front "
     "as soon as it is there."},
    {"ARuntimeFolderOthersMayEnter", 40, "chmod 755 {RUN}", kStalls,
     "The runtime folder {RUN} (XDG_RUNTIME_DIR) is not used: other users may read or enter it (mode 755, not 700). "
     "Its folders lie in /tmp instead",
     0, "", ""},
};

// `text` with each of the names in it replaced.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [name, value] : names)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

// How many lines of `text` hold `pattern`, where "*" stands for anything within the line.
size_t Count(const std::string& text, const std::string& pattern) {
  size_t n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = 0, from = 0;
    for (size_t star; at != std::string::npos; from = star + 1) {
      star = pattern.find('*', from);
      std::string part = pattern.substr(from, star == std::string::npos ? std::string::npos : star - from);
      at = line.find(part, at);
      if (at != std::string::npos) at += part.size();
      if (star == std::string::npos) break;
    }
    n += at != std::string::npos;
  }
  return n;
}

TEST_F(ProgramTest, ACopyWithoutMultipleEndsOnADataFolderAnotherCopyHolds) {
  const std::string user = std::to_string((unsigned)getuid());
  for (const SharedFolderCase& c : kSharedFolderCases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    FreshSharedFolders shared(work.Path());
    if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
    ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
    std::string runtime = work.Path() + "/run";
    while (runtime.size() < c.runtime) runtime += "/" + std::string(std::min<size_t>(200, c.runtime - runtime.size()), 'r');
    if (c.runtime) {
      std::filesystem::create_directories(runtime);
      std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    const std::string data = work.File("data"), go = work.File("go"), secondReport = work.File("second-report.txt");
    const std::string game = data + "/Kestrune/quillomer-lorvane-design", log = game + "/logfile.txt";
    const std::vector<std::pair<std::string, std::string>> names{
        {"{RUN}", runtime}, {"{UID}", user}, {"{DATA}", game}, {"{GO}", go}};
    if (*c.lay) {
      ASSERT_EQ(RunCommand(shared.Prefix(work.Path()) + " sh -c '" + Filled(c.lay, names) + "'", kStepMs).status, 0);
    }
    const std::string unused = Filled(c.unused, names), said = Filled(c.said, names);
    std::ofstream(work.File("first.txt")) << Filled(c.first, names);
    std::ofstream(work.File("second.txt")) << "frame 1 quit\n";
    // A second that waits for the first's window waits on the system's clock.
    auto copy = [&](const std::string& script, const std::string& report, bool manualClock) {
      return "env " + (c.runtime ? "XDG_RUNTIME_DIR=" + runtime : std::string("-u XDG_RUNTIME_DIR")) +
             " ORVELLA_APPDATA_DIR=" + data + " ORVELLA_HARNESS_SCRIPT=" + work.File(script) +
             " ORVELLA_HARNESS_REPORT=" + report + (manualClock ? " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " : " ") +
             shared.Prefix(work.Path()) + " " + ToolPath("quillomer-lorvane");
    };
    RunningTool first(RunningTool::Command{copy("first.txt", "/dev/stdout", true)});
    ASSERT_TRUE(first.WaitForOutput(": stall ", kStepMs)) << first.Out();
    const std::string firstLog = ReadHostFile(log);

    RunningTool second(
        RunningTool::Command{copy("second.txt", secondReport, c.meanwhile == Meanwhile::kNothing)});
    if (c.meanwhile != Meanwhile::kNothing) {
      ASSERT_TRUE(second.WaitForOutput(kWaits, kStepMs)) << second.Out();
      if (c.meanwhile == Meanwhile::kWindowComes) {
        std::ofstream(go) << "go";
      } else {
        ASSERT_EQ(kill(first.Pid(), SIGKILL), 0);
      }
    }
    EXPECT_EQ(second.Finish(kStepMs), c.status) << second.Out();
    for (const std::string& out : {first.Out(), second.Out()}) {
      if (*c.unused) {
        EXPECT_EQ(Count(out, unused), 1u) << out;
      } else {
        EXPECT_EQ(out.find(" is not used"), std::string::npos) << out;
      }
    }
    if (*c.said) {
      EXPECT_EQ(Count(second.Out(), said), 1u) << second.Out();
    }
    const std::string boxed = "[message, no box shown] Quillomer Lorvane: ";
    if (*c.box) {
      EXPECT_NE(second.Out().find(boxed + c.box), std::string::npos) << second.Out();
    } else {
      EXPECT_EQ(second.Out().find(boxed), std::string::npos) << second.Out();
    }
    if (c.meanwhile == Meanwhile::kFirstEnds) {
      EXPECT_NE(ReadHostFile(secondReport).find(": quit\n"), std::string::npos) << ReadHostFile(secondReport);
      EXPECT_EQ(first.Finish(kStepMs), -1) << first.Out();
      continue;
    }
    EXPECT_EQ(ReadHostFile(secondReport), "");
    if (c.meanwhile == Meanwhile::kNothing) {
      EXPECT_EQ(ReadHostFile(log), firstLog);
    } else {  // the first went on meanwhile: its log alone
      EXPECT_EQ(Count(ReadHostFile(log), "quillomer-lorvane-design, version"), 1u) << ReadHostFile(log);
    }
    if (c.status == 0 && c.meanwhile == Meanwhile::kNothing) {  // brought forward at once, met in /tmp
      EXPECT_EQ(RunCommand("ls -A " + runtime, kStepMs).out, "");
    }

    std::ofstream(go) << "go";
    EXPECT_EQ(first.Finish(kStepMs), 0) << first.Out();
    EXPECT_NE(first.Out().find(": quit\n"), std::string::npos) << first.Out();
  }
}

}  // namespace
