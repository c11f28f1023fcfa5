// Runs the program under the test harness: a script of steps played on the manual clock, and the
// report of the steps as they were played, guarded for the script's length; and the check of the
// sample dialog's frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directx/directx_test_control.h"

#include "tests/support/host_file.h"
#include "tests/support/other_user.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

// The guards on the waits for a run of the program (real time, as a normal build needs it;
// stretched for the sanitizer builds, see tests/support/guard.h). A guard is for a hang: each lies
// well above the longest its waits took with the tests held to two cores beside busy loops and
// another test, so that only a broken behaviour meets it, in about the time the behaviour takes.
// The program's next step once the test acted: its start to its first frames, its end at a quit
// or at a request to end, a line it says at once (under 1.5 s seen).
inline constexpr int kStepMs = 10000;
// A frame of a script played on the manual clock, as the busiest screens draw it: 52 ms seen on
// average over a run of the curve editor (590 frames), 37 ms over the world's map, ports and
// ledger (1450 frames); ten times as long in the thread sanitizer's build, whose guards stretch
// as much.
inline constexpr int kFrameMs = 300;

// The guard on a wait for `frames` frames played and `awaits` waits on real time: a step's guard
// for the start and the end and for each wait, and a frame's for each frame (at most a day, which
// the sanitizer builds still stretch without overflow).
inline int PlayedMs(long frames, long awaits = 0) {
  return (int)std::min<long>(kStepMs * (1 + awaits) + frames * kFrameMs, 24L * 3600 * 1000);
}

// The guard on a wait for a script's steps played on the manual clock ("start:step"): its frames
// up to its last step (a timed step at `step` ms of the program's clock a frame, counted from the
// clock's start), and a step's guard for each `await` on real time (a window's state, the
// program's requests, which the harness gives up on at a step's guard: the frames go on
// meanwhile). The script's holds on the test ("await file", "stall") are the test's own: the
// test's acts let them go at once, and a test that waits on a step before it, or on the run's end
// after it, starts its guard then.
inline int PlayedMs(const std::string& steps, const std::string& clock = "5000:20") {
  long start = std::atol(clock.c_str()), step = 0, frames = 0, awaits = 0;
  if (size_t colon = clock.find(':'); colon != std::string::npos) step = std::atol(clock.c_str() + colon + 1);
  std::istringstream lines(steps);
  for (std::string kind, action, state, line; std::getline(lines, line);) {
    std::istringstream words(line);
    long when = 0;
    if (!(words >> kind >> when)) continue;
    if (kind == "frame") frames = std::max(frames, when);
    if (kind == "time") frames = std::max(frames, std::max(when - start, 0L) / std::max(step, 1L));
    if (words >> action >> state && action == "await" && state != "file") awaits++;
  }
  return PlayedMs(frames, awaits);
}

struct HarnessRun {
  ToolResult result;
  std::string report;  // one line a step played
};

// Where the programs a test runs come from: the build, or the build installed where the other
// user can reach it (other_user.h), for a test that runs them as that user too. The game files
// its players under its program's path: the runs that share a world come from one place.
enum class ProgramFrom { kBuild, kOtherUserCopy };

inline std::string ProgramPath(ProgramFrom from, const std::string& name) {
  return from == ProgramFrom::kBuild ? ToolPath(name) : OtherUserToolPath(name);
}

// steps: the script's lines; clock: "start[:step]" of ORVELLA_HARNESS_MANUAL_CLOCK.
inline HarnessRun RunWithHarness(const std::string& steps, const std::string& args,
                                 const std::string& clock = "5000:20", ProgramFrom from = ProgramFrom::kBuild) {
  TempFolder work;
  std::string script = work.File("script.txt"), report = work.File("report.txt");
  std::ofstream(script) << steps;
  setenv("ORVELLA_HARNESS_SCRIPT", script.c_str(), 1);
  setenv("ORVELLA_HARNESS_REPORT", report.c_str(), 1);
  setenv("ORVELLA_HARNESS_MANUAL_CLOCK", clock.c_str(), 1);
  HarnessRun run;
  run.result = RunCommand(ProgramPath(from, "quillomer-lorvane") + " " + args, PlayedMs(steps, clock));
  unsetenv("ORVELLA_HARNESS_SCRIPT");
  unsetenv("ORVELLA_HARNESS_REPORT");
  unsetenv("ORVELLA_HARNESS_MANUAL_CLOCK");
  run.report = ReadHostFile(report);
  return run;
}

// The frame the display presented: the sample dialog's text on the cleared screen.
inline void ExpectDialogFrame(const std::string& png) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(TestControl::Display::ReadPng(png, pixels, width, height)) << png;
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  size_t lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 500u);               // the dialog's lines of text
  EXPECT_LT(lit, pixels.size() / 4);  // on a screen cleared to black
}
