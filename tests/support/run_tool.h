// Runs one of the project's command-line tools, built beside the test programs, and collects
// its exit status and everything it printed; or starts one beside the test and reads what it
// prints as it goes, for tests that act between its steps. Whatever a test starts here ends
// with the test: each command runs in a process group of its own, led by a small keeper process
// that kills the whole group when the test process dies (CTest's time-out, a kill from outside),
// so no program, X server or window manager is left behind running. (The keeper hears of the
// death of the thread that started it: start tools from the test's own thread, or from a thread
// that outlives them.)
#pragma once

#include <string>

#include "tests/support/guard.h"

struct ToolResult {
  int status = -1;  // exit status, -1 when the tool did not exit normally
  std::string out;  // standard output and standard error together
};

// The path of a built program of the project (ORVELLA_BIN_DIR, set by the test entry).
std::string ToolPath(const std::string& name);

// `text` as one word of a shell line, whatever it holds.
std::string ShellQuoted(const std::string& text);

// Runs "tool args" through the shell; args are passed as written. With a guard, as RunCommand.
ToolResult RunTool(const std::string& tool, const std::string& args, int guardMs = -1);

// Runs any command line of the machine through the shell, to its end (instead of std::system,
// whose program would outlive a test that is killed); with a guard (real time, as a normal build
// needs it), a command still running then is killed with its group, its status -1.
ToolResult RunCommand(const std::string& line, int guardMs = -1);

// Removes a folder, with everything in it, once this process has ended however it ends (a kill
// at CTest's time-out too), for a folder made outside the test's temporary ones that must not be
// left behind. A child forked from this process and not yet replaced by a program keeps it too.
void RemoveWhenProcessEnds(const std::string& folder);

// A tool running beside the test, through the shell as RunTool, in a process group of its own.
// Reads block until the tool writes; the guard (real time, as a normal build needs it: it is
// stretched for the sanitizer builds, see guard.h) only ends a tool that hangs, so that a
// failing test reports instead of running into the test's time-out. Each wait names its guard,
// fit for what it waits for (a program's step, a stretch of play): there is no one size.
class RunningTool {
 public:
  RunningTool(const std::string& tool, const std::string& args);
  // Any command line of the machine's (a program that is not the project's).
  struct Command {
    std::string line;
  };
  explicit RunningTool(const Command& command);
  ~RunningTool();  // kills the tool if it still runs
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  // Reads until the output holds `text`: false when the tool ends its output first or the
  // guard runs out.
  bool WaitForOutput(const std::string& text, int guardMs);
  // Reads to the end and waits for the tool: its exit status, -1 when it did not exit normally
  // or was killed at the guard. The guard covers both, so a tool that closes its output and
  // goes on is killed with its group too. A negative guard waits as long as it takes.
  int Finish(int guardMs);
  // Whether its output has ended (it closed it, or ended): a wait for more is over.
  bool OutputEnded() const { return mFd < 0; }
  // Everything it printed so far, standard output and standard error together.
  const std::string& Out() const { return mOut; }
  // Its process (the command runs in the shell's place), for a test that signals it or reads
  // its /proc entries; -1 once finished.
  int Pid() const { return mPid; }

 private:
  friend ToolResult RunCommand(const std::string& line, int guardMs);
  struct ShellLine {};
  RunningTool(ShellLine, const std::string& line);  // the line as the shell takes it, not exec'd
  void Spawn(const std::string& shellLine);
  bool ReadSome(int timeoutMs);  // false at the end of the output or on time-out
  void Kill();

  int mPid = -1;     // the command's (-1 once it is waited for)
  int mGroup = -1;   // its process group, the command's pid, killed at the end
  int mKeeper = -1;  // the keeper's pid, in that group
  int mFd = -1;
  std::string mOut;
};
