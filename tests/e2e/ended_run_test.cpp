// A test run ended from outside (CTest's time-out, a kill) takes with it everything it started:
// the game it waits for, a game it left going beside it, an X server of its own with its window
// manager, and a game in a real window under xvfb-run with that one's X server. The run is this
// same test started again in the role of the run that is killed (its environment carries a mark
// of this run); what it started is found by that mark, which every program inherits.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/e2e/real_screen.h"
#include "tests/support/guard.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace {

const char kMarkName[] = "ORVELLA_ENDED_RUN_MARK";

struct Marked {
  int pid;
  std::string name;  // the command's name, as the kernel has it (its first 15 characters)
};

// The processes whose environment holds the mark.
std::vector<Marked> MarkedProcesses(const std::string& mark) {
  const std::string entry = std::string(kMarkName) + "=" + mark;
  std::vector<Marked> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string environment = ReadHostFile(e.path().string() + "/environ");
    bool marked = false;
    for (size_t at = 0, end; !marked && at < environment.size(); at = end + 1) {
      end = std::min(environment.find('\0', at), environment.size());
      marked = environment.compare(at, end - at, entry) == 0;
    }
    if (!marked) continue;
    std::string name = ReadHostFile(e.path().string() + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({std::atoi(pid.c_str()), name});
  }
  return found;
}

std::map<std::string, int> Names(const std::vector<Marked>& processes) {
  std::map<std::string, int> names;
  for (const Marked& p : processes) ++names[p.name];
  return names;
}

std::string Listed(const std::vector<Marked>& processes) {
  std::string list;
  for (const Marked& p : processes) list += " " + std::to_string(p.pid) + ":" + p.name;
  return list.empty() ? " none" : list;
}

// The run that is killed: it starts the programs, says so with its process id, and waits in the
// last of them for good.
void PlayTheRunThatIsKilled() {
  GameWorld world;
  const std::string never = world.File("never");
  std::unique_ptr<RunningTool> beside = world.Start("frame 10 stall file " + never + "\n");
  ASSERT_TRUE(beside->WaitForOutput("stall " + never, realscreen::kSeenMs)) << beside->Out();
  realscreen::XScreen screen(1024, 768, true);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::printf("started, pid %d\n", (int)getpid());
  std::fflush(stdout);
  world.RunInRealWindow("frame 10 stall file " + never + "\n");
  ADD_FAILURE() << "the game in a real window ended";
}

TEST(EndedRunTest, LeavesNothingItStartedRunning) {
  if (std::getenv(kMarkName)) return PlayTheRunThatIsKilled();
  if (!realscreen::HaveTools(true) || !realscreen::Have("xvfb-run"))
    GTEST_SKIP() << "needs Xvfb, xvfb-run, openbox and xdotool (scripts/setup)";
  const std::string mark = "ended-run-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  TempFolder scratch;  // the killed run's temporary folders, which it cannot remove
  RunningTool run(RunningTool::Command{
      "env TMPDIR=" + scratch.Path() + " " + kMarkName + "=" + mark + " " +
      std::filesystem::read_symlink("/proc/self/exe").string() + " --gtest_filter=" + test->test_suite_name() + "." +
      test->name()});
  ASSERT_TRUE(run.WaitForOutput("started, pid ", realscreen::kSeenMs)) << run.Out();
  ASSERT_TRUE(run.WaitForOutput("\n", realscreen::kSeenMs)) << run.Out();
  int pid = std::atoi(run.Out().c_str() + run.Out().find("started, pid ") + 13);
  ASSERT_GT(pid, 0) << run.Out();
  // Up: both games, both X servers and the window manager (xvfb-run's server starts first).
  std::vector<Marked> up;
  ASSERT_TRUE(realscreen::Poll([&] {
    up = MarkedProcesses(mark);
    std::map<std::string, int> names = Names(up);
    return names["quillomer-lorva"] == 2 && names["Xvfb"] == 2 && names["openbox"] == 1;
  }, 100)) << "running:" << Listed(up) << "\n" << run.Out();

  // Ended as CTest ends a test at its time-out: the test's own process killed outright.
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  std::vector<Marked> left;
  bool gone = realscreen::Poll([&] {
    left = MarkedProcesses(mark);
    return left.empty();
  }, 100);
  EXPECT_TRUE(gone) << "still running:" << Listed(left);
  for (const Marked& p : left) kill(p.pid, SIGKILL);  // not left on the machine when the test fails
  EXPECT_EQ(run.Finish(realscreen::kSeenMs), -1) << run.Out();
}

}  // namespace
