// The tool runner's guards: a command that hangs is ended with its process group at the guard,
// also once it has closed its output, so that a test reports instead of hanging.
#include "tests/support/run_tool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>

namespace {

// The commands here start and say a word in milliseconds; the guard is for a hang.
constexpr int kSaidMs = 10000;

struct HangCase {
  const char* name;
  const char* line;
};

const HangCase kHangs[] = {
    {"writing", "echo started; exec sleep 600"},
    // Its output closed (a daemon's way), the command goes on.
    {"with its output closed", "echo started; exec sleep 600 > /dev/null 2>&1"},
};

TEST(RunToolTest, FinishEndsACommandThatHangsAtTheGuard) {
  for (const HangCase& c : kHangs) {
    RunningTool tool(RunningTool::Command{std::string("sh -c '") + c.line + "'"});
    ASSERT_TRUE(tool.WaitForOutput("started", kSaidMs)) << c.name << ": " << tool.Out();
    int pid = tool.Pid();
    auto finished = std::async(std::launch::async, [&] { return tool.Finish(300); });
    bool returned = finished.wait_for(std::chrono::milliseconds(GuardMs(kSaidMs))) == std::future_status::ready;
    if (!returned) kill(-pid, SIGKILL);  // lets the stuck wait go, so that the case can fail
    EXPECT_TRUE(returned) << c.name << ": Finish waited past its guard";
    EXPECT_EQ(finished.get(), -1) << c.name;
    EXPECT_EQ(tool.Pid(), -1) << c.name;
    EXPECT_NE(kill(pid, 0), 0) << c.name << ": the command lives on";
  }
}

TEST(RunToolTest, FinishGivesTheStatusOfACommandThatEnds) {
  RunningTool tool(RunningTool::Command{"sh -c 'echo said; exec 1>&- 2>&-; exit 3'"});
  EXPECT_EQ(tool.Finish(kSaidMs), 3);
  EXPECT_EQ(tool.Out(), "said\n");
}

// A wait for a word the command never says ends with its output, not at the guard; one that
// hangs silent meets the guard (a short one here), its output still open: a test tells a program
// that ended (or could not start) from one that hung.
TEST(RunToolTest, AWaitForAWordNeverSaidEndsWithTheOutputOrAtTheGuard) {
  const struct {
    const char* name;
    const char* line;
    int guardMs;
    bool ended;
  } cases[] = {
      {"ended", "sh -c 'echo other words; exit 1'", kSaidMs, true},
      {"silent", "sh -c 'exec sleep 600'", 300, false},
  };
  for (const auto& c : cases) {
    RunningTool tool(RunningTool::Command{c.line});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tool.WaitForOutput("ready", c.guardMs)) << c.name;
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(tool.OutputEnded(), c.ended) << c.name << ": " << tool.Out();
    EXPECT_LT(waited, std::chrono::milliseconds(GuardMs(kSaidMs))) << c.name << ": waited for the guard";
  }
}

}  // namespace
