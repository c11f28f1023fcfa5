// End to end: the game program as a real process under the test harness: start, scripted
// input, quit through WM_QUIT, its log and errors on the terminal; the single-instance rule
// between two processes, with a runtime folder and without one; copies let run beside each other
// on one data folder told of it, and one not let run ended; the embedded switch with a bad host.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    ToolResult r = RunTool("quillomer-lorvane", "--multiple options=sampledialog=sample 2>&1");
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
  ToolResult r = RunTool("quillomer-lorvane", "--multiple options=sampledialog=sample 2>&1");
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
  EXPECT_EQ(RunCommand(command).status, 0) << ReadHostFile(work.File("out.txt"));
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
  ToolResult r = RunTool("quillomer-lorvane", "-wnd=1234abcd 2>&1");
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
  ASSERT_TRUE(other.WaitForOutput(": cursor at")) << other.Out();
  std::ofstream(firstScript) << "frame 2 minimize\n"
                                "frame 3 await minimized\n"
                                "frame 3 await background\n"
                                "frame 3 await restored\n"
                                "frame 3 await foreground\n"
                                "frame 4 quit\n";
  std::ofstream(secondScript) << "frame 1 quit\n";

  setenv("ORVELLA_HARNESS_SCRIPT", firstScript.c_str(), 1);
  RunningTool first(RunningTool::Command{in(pair)});
  ASSERT_TRUE(first.WaitForOutput(": await background\n")) << first.Out();

  setenv("ORVELLA_HARNESS_SCRIPT", secondScript.c_str(), 1);
  setenv("ORVELLA_HARNESS_REPORT", secondReport.c_str(), 1);
  RunningTool second(RunningTool::Command{in(pair)});
  EXPECT_EQ(second.Finish(), 0) << second.Out();
  EXPECT_EQ(ReadHostFile(secondReport), "");

  EXPECT_EQ(first.Finish(), 0) << first.Out();
  size_t restored = first.Out().find(": await restored\n");
  EXPECT_NE(restored, std::string::npos) << first.Out();
  EXPECT_NE(first.Out().find(": await foreground\n", restored), std::string::npos) << first.Out();
  EXPECT_NE(first.Out().find(": quit\n", restored), std::string::npos) << first.Out();
  std::ofstream(otherGo) << "go";
  EXPECT_EQ(other.Finish(), 0) << other.Out();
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
  ASSERT_TRUE(first->WaitForOutput(": stall ")) << first->Out();
  HarnessRun second = world.Run("frame 2 quit\n");
  EXPECT_EQ(second.result.status, 0) << second.result.out;
  EXPECT_NE(second.result.out.find(said), std::string::npos) << second.result.out;
  EXPECT_NE(world.Log().find(said), std::string::npos) << world.Log();
  std::ofstream(go) << "go";
  EXPECT_EQ(first->Finish(), 0) << first->Out();
  EXPECT_EQ(first->Out().find("Another copy"), std::string::npos) << first->Out();

  std::unique_ptr<RunningTool> killed = world.Start("frame 2 stall file " + never + "\n");
  ASSERT_TRUE(killed->WaitForOutput(": stall ")) << killed->Out();
  ASSERT_EQ(kill(killed->Pid(), SIGKILL), 0);
  EXPECT_EQ(killed->Finish(), -1) << killed->Out();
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
    if (!shared.Ready()) GTEST_SKIP() << "needs root and a mount namespace of its own";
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
    ASSERT_TRUE(first.WaitForOutput(": stall ")) << first.Out();

    setenv("ORVELLA_HARNESS_SCRIPT", secondScript.c_str(), 1);
    setenv("ORVELLA_HARNESS_REPORT", secondReport.c_str(), 1);
    RunningTool second(RunningTool::Command{program});
    EXPECT_EQ(second.Finish(), 0) << second.Out();
    EXPECT_EQ(ReadHostFile(secondReport), "");

    std::ofstream(go) << "go";
    EXPECT_EQ(first.Finish(), 0) << first.Out();
    EXPECT_NE(first.Out().find(": quit\n"), std::string::npos) << first.Out();
  }
}

// Without --multiple, one copy to a data folder, also where the copies cannot meet in the runtime
// folder: the folders in /tmp writable by all (refused), or a runtime folder whose lock files'
// paths the system cannot take. Each copy says why that folder is not used; the second, finding
// the first holding the data folder, ends with 1 before its game runs, saying so on standard error
// and in its box (none shown under the harness), and leaves the first's log as it was. Where only
// the sockets' paths are too long, the single-instance rule holds, and the second, which cannot
// bring the first forward, says so.
struct SharedFolderCase {
  const char* name;
  size_t runtime;      // the runtime folder's path length; 0: none, the folders in /tmp writable by all
  const char* unused;  // what each copy says of a runtime folder of its own, after its path
  int status;          // the second copy's
  const char* said;    // by the second copy, on standard error
};

const SharedFolderCase kSharedFolderCases[] = {
    {"TheFoldersInTmpWritableByAll", 0, " is not used: other users may write to it", 1,
     "Another copy of the game is running on this data folder (DATA): this one ends"},
    {"ARuntimeFolderTooLongForItsLockFiles", 4060,
     " is not used: the path of a lock file in it is longer than the system allows", 1,
     "Another copy of the game is running on this data folder (DATA): this one ends"},
    {"ARuntimeFolderTooLongForItsSockets", 150,
     " is not used: the path of a socket in it is longer than the system allows", 0,
     "Another copy of the game is running (its window is not found: it may still be starting): this one ends"},
};

TEST_F(ProgramTest, ACopyWithoutMultipleEndsOnADataFolderAnotherCopyHolds) {
  const std::string user = std::to_string((unsigned)getuid());
  for (const SharedFolderCase& c : kSharedFolderCases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    FreshSharedFolders shared(work.Path());
    if (!shared.Ready()) GTEST_SKIP() << "needs root and a mount namespace of its own";
    std::string runtime = work.Path() + "/run";
    while (runtime.size() < c.runtime) runtime += "/" + std::string(std::min<size_t>(200, c.runtime - runtime.size()), 'r');
    std::string unused;
    if (c.runtime) {
      std::filesystem::create_directories(runtime);
      unused = runtime + (c.status ? "/orvella-mutex-" : "/orvella-windows-") + user + c.unused;
    } else {
      ASSERT_EQ(RunCommand(shared.Prefix(work.Path()) + " mkdir -m 777 /tmp/orvella-mutex-" + user +
                           " /tmp/orvella-windows-" + user)
                    .status,
                0);
      unused = "The folder /tmp/orvella-mutex-" + user + c.unused;
    }
    const std::string data = work.File("data"), go = work.File("go"), secondReport = work.File("second-report.txt");
    const std::string game = data + "/Kestrune/quillomer-lorvane-design", log = game + "/logfile.txt";
    std::string said = c.said;
    if (size_t at = said.find("DATA"); at != std::string::npos) said.replace(at, 4, game);
    std::ofstream(work.File("first.txt")) << "frame 2 stall file " << go << "\nframe 3 quit\n";
    std::ofstream(work.File("second.txt")) << "frame 1 quit\n";
    auto copy = [&](const std::string& script, const std::string& report) {
      return "env " + (c.runtime ? "XDG_RUNTIME_DIR=" + runtime : std::string("-u XDG_RUNTIME_DIR")) +
             " ORVELLA_APPDATA_DIR=" + data + " ORVELLA_HARNESS_SCRIPT=" + work.File(script) +
             " ORVELLA_HARNESS_REPORT=" + report + " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " +
             shared.Prefix(work.Path()) + " " + ToolPath("quillomer-lorvane");
    };
    RunningTool first(RunningTool::Command{copy("first.txt", "/dev/stdout")});
    ASSERT_TRUE(first.WaitForOutput(": stall ")) << first.Out();
    EXPECT_NE(first.Out().find(unused), std::string::npos) << first.Out();
    const std::string firstLog = ReadHostFile(log);
    ASSERT_NE(firstLog.find("Random numbers: seeded"), std::string::npos) << firstLog;

    RunningTool second(RunningTool::Command{copy("second.txt", secondReport)});
    EXPECT_EQ(second.Finish(), c.status) << second.Out();
    // A second copy that cannot bring the first forward makes no socket of its own.
    if (c.status) {
      EXPECT_NE(second.Out().find(unused), std::string::npos) << second.Out();
    }
    EXPECT_NE(second.Out().find(said), std::string::npos) << second.Out();
    const bool boxed = second.Out().find("[message, no box shown] Quillomer Lorvane: The game is already running") !=
                       std::string::npos;
    EXPECT_EQ(boxed, c.status == 1) << second.Out();
    EXPECT_EQ(ReadHostFile(secondReport), "");
    EXPECT_EQ(ReadHostFile(log), firstLog);

    std::ofstream(go) << "go";
    EXPECT_EQ(first.Finish(), 0) << first.Out();
    EXPECT_NE(first.Out().find(": quit\n"), std::string::npos) << first.Out();
  }
}

}  // namespace
