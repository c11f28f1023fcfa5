// A run of the game under a limit on the size of files (prlimit --fsize, as `ulimit -f`), left
// going beside the test as GameWorld::Start leaves it. The thread sanitizer's runtime fills a file
// of its own with 512 KB as a program starts and maps it: under a smaller limit it reads past that
// file's end and the program dies before its first line. There the limit is set on the game once
// it runs, and its steps (begun with Begin) wait for it first.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/game_run.h"
#include "tests/support/run_tool.h"

#if defined(__SANITIZE_THREAD__)
constexpr bool kLimitOnceRunning = true;
#else
constexpr bool kLimitOnceRunning = false;
#endif

class SizeLimitedRun {
 public:
  SizeLimitedRun(GameWorld& world, size_t limit)
      : mWorld(world), mLimit(limit), mLimited(world.File("limited")), mLogLimit(limit) {}

  // The steps' start: under the thread sanitizer, the wait for the limit.
  Steps Begin() const {
    Steps s;
    if (kLimitOnceRunning) s.Add("cursor").Add("await file " + mLimited);
    return s;
  }

  // Starts the game on `steps' under the limit; `env' ("NAME=value ...") goes into its
  // environment. Fails when the limit could not be set on the running game.
  testing::AssertionResult Start(const std::string& steps, const std::string& env = "") {
    const std::string limit = "--fsize=" + std::to_string(mLimit);
    std::string wrap = env.empty() ? "" : "env " + env;
    if (!kLimitOnceRunning) wrap += " prlimit " + limit + " --";
    mGame = mWorld.Start(steps, "", "5000:20", wrap);
    mPlayedMs = PlayedMs(steps);
    if (!kLimitOnceRunning) return testing::AssertionSuccess();
    if (!mGame->WaitForOutput(": cursor at", PlayedMs(Begin().text))) return testing::AssertionFailure() << mGame->Out();
    ToolResult set = RunCommand("prlimit --pid " + std::to_string(mGame->Pid()) + " " + limit, kStepMs);
    if (set.status != 0) return testing::AssertionFailure() << set.out;
    mLogLimit = std::max(mLogLimit, mWorld.Log().size());
    std::ofstream(mLimited).flush();
    return testing::AssertionSuccess();
  }

  // Waits for the game's end: its exit status.
  int Finish() { return mGame->Finish(mPlayedMs); }
  const std::string& Out() const { return mGame->Out(); }
  // The most the log may hold from the limit on: the limit, or under the thread sanitizer what the
  // log held when the limit came, when that is more.
  size_t LogLimit() const { return mLogLimit; }

 private:
  GameWorld& mWorld;
  size_t mLimit;
  std::string mLimited;
  size_t mLogLimit;
  std::unique_ptr<RunningTool> mGame;
  int mPlayedMs = kStepMs;  // the guard on its steps
};
