// End to end: the game under a limit on the files it may open (`ulimit -n`, `prlimit --nofile`),
// from one that leaves it just what it holds at its first frame down to one that leaves no room
// for its log. Whatever it could not open is said with that reason (never "reading it failed" or
// an error number that says nothing), its log keeps every line it says, the player's files it
// could not read stay as they were, and the game ends by itself, a first start that runs out of
// files as its save is named too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/guard.h"
#include "tests/support/host_file.h"
#include "tests/support/no_free_files.h"

namespace fs = std::filesystem;

namespace {

// The lowest descriptor a running process has free: every one below it is taken.
int LowestFreeDescriptor(int pid) {
  std::set<int> taken;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    taken.insert(std::stoi(entry.path().filename().string()));
  int lowest = 0;
  while (taken.count(lowest)) lowest++;
  return lowest;
}

// The lines of a run's output that are the game's own (not the harness's report of its steps).
std::vector<std::string> SaidLines(const std::string& out) {
  std::vector<std::string> said;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("frame ", 0) != 0 && !line.empty()) said.push_back(line);
  return said;
}

// The limit is computed from what the game holds, so that it means the same in every build (a
// sanitizer's runtime may hold descriptors of its own): first the lowest descriptor free as it
// waits at the menu, then one less each run, down to 4 (past the one that leaves no room for its
// log; below that the main script's folder cannot even be listed). Every run starts from the same
// files: Ada's preferences and save, and saved scores.
TEST(OpenFilesTest, UnderEveryLimitTheGameSaysWhyAndItsLogKeepsItsLines) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  GameWorld world;
  // A runtime folder of the test's own: a named lock another copy of the game on the machine holds
  // (the sound manager's) is not held here, which leaves a run one descriptor more, and the one
  // limit at which the music engine alone fails could then fall between two runs.
  const std::string runtime = world.File("runtime");
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::string ownRuntime = "env XDG_RUNTIME_DIR=" + runtime + " ";
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(13).Wait(10).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  const std::string folder = world.GameFolder(), prefsPath = folder + "/prefs.dat";
  const std::string scoresPath = folder + "/hiscore.dat", logPath = folder + "/logfile.txt";
  const std::string prefs = ReadHostFile(prefsPath), save = ReadHostFile(folder + "/ada.quill3");
  const std::string scores = "saved scores, as they were";
  ASSERT_FALSE(prefs.empty());
  auto lay = [&] {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    std::ofstream(prefsPath, std::ios::binary) << prefs;
    std::ofstream(folder + "/ada.quill3", std::ios::binary) << save;
    std::ofstream(scoresPath, std::ios::binary) << scores;
  };

  lay();
  const std::string go = world.File("go");
  Steps held;
  held.Add("stall file " + go).Add("quit 3");
  int limit = 0;
  {
    std::unique_ptr<RunningTool> game = world.Start(held.text, "", "5000:20", ownRuntime);
    ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(held.text))) << game->Out();
    limit = LowestFreeDescriptor(game->Pid());
    std::ofstream(go) << "go";
    ASSERT_EQ(game->Finish(kStepMs), 0) << game->Out();
  }
  ASSERT_GT(limit, 3);

  const std::string prefsTold = "Prefs: " + prefsPath + " is there but cannot be read (too many files are open)";
  const std::string scoresTold =
      "HiScores: " + folder + "/hiscore.dat is there but cannot be read (too many files are open)";
  const std::string mainScriptTold =
      "The main script ui/mainloop.lua failed: the file cannot be read (too many files are open)";
  // The music engine's pack, which it maps as the game starts: its box stays as the engine has it,
  // and the log says what failed and why in words.
  const std::string engineBox = "[message, no box shown] Tarn Framework Message: VEXA: Failed to ";
  const std::string engineTold = "VexaAPI: The music pack ";
  bool prefsSeen = false, noLogSeen = false, mainScriptSeen = false, engineSeen = false;
  Steps quit;
  quit.Add("quit 3");
  for (; limit > 3; limit--) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " files open");
    lay();
    std::unique_ptr<RunningTool> game =
        world.Start(quit.text, "", "5000:20", ownRuntime + "prlimit --nofile=" + std::to_string(limit) + " --");
    int status = game->Finish(PlayedMs(quit.text));
    const std::string out = game->Out();
    // 1: the main script could not be read, and the game ended at the harness's quit.
    ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << out;
    EXPECT_EQ(out.find("(reading it failed)"), std::string::npos) << out;
    EXPECT_EQ(out.find("error 87"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error 87"), std::string::npos) << out;
    // The main script is there: a game that cannot read it says why, never that it is missing.
    EXPECT_EQ(out.find("is missing"), std::string::npos) << out;
    if (out.find("The main script") != std::string::npos) {
      EXPECT_NE(out.find(mainScriptTold), std::string::npos) << out;
      mainScriptSeen = true;
    }
    const bool noLog = out.find("No log is kept") != std::string::npos;
    noLogSeen = noLogSeen || noLog;
    if (noLog) {
      EXPECT_NE(out.find("No log is kept: too many files are open (" + logPath + ")."), std::string::npos) << out;
    }
    if (out.find(prefsTold) != std::string::npos) {
      prefsSeen = prefsSeen || !noLog;
      EXPECT_NE(out.find(scoresTold), std::string::npos) << out;
      EXPECT_EQ(ReadHostFile(prefsPath), prefs);
      EXPECT_EQ(ReadHostFile(scoresPath), scores);
    }
    if (noLog) continue;
    // Everything the game said is in its log.
    std::string log = ReadHostFile(logPath);
    if (out.find(engineBox) != std::string::npos) {
      engineSeen = true;
      size_t at = log.find(engineTold);
      ASSERT_NE(at, std::string::npos) << out << "\n" << log;
      EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(": too many files are open (error 4); the engine goes on without it"),
                std::string::npos)
          << log;
    }
    for (const std::string& line : SaidLines(out)) {
      if (line.rfind("[message, no box shown] ", 0) == 0) continue;  // the stand-in's record of a box
      EXPECT_NE(log.find(": " + line + "\n"), std::string::npos) << line << "\n" << log;
    }
  }
  EXPECT_TRUE(prefsSeen) << "no limit left the log open and the preferences unread";
  EXPECT_TRUE(noLogSeen) << "every limit down to 4 left room for the log";
  EXPECT_TRUE(mainScriptSeen) << "every limit down to 4 left the main script to be read";
  EXPECT_TRUE(engineSeen) << "every limit with a log left the music engine its pack";
}

// A first start whose files run out as the player's name is taken (the limit lowered, while the
// name waits to be given, to the lowest descriptor the game has free): where the disk cannot tell
// whether a save of the name is there, the game takes the one its file map names as free rather
// than ask on for ever, and ends by itself (with 1: its menu's script cannot be read either).
TEST(OpenFilesTest, AFirstStartOutOfFilesAsItsSaveIsNamedEndsByItself) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  GameWorld world;
  const std::string go = world.File("go");
  Steps s;
  s.Park().Wait(10).Type("Bo").Add("stall file " + go).Key(13).Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
  const ToolResult limited = RunCommand("prlimit --pid " + std::to_string(game->Pid()) +
                                        " --nofile=" + std::to_string(LowestFreeDescriptor(game->Pid())),
                                        kStepMs);
  std::ofstream(go) << "go";
  const int status = game->Finish(PlayedMs(s.text));
  ASSERT_EQ(limited.status, 0) << limited.out;
  EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << game->Out();
  EXPECT_NE(game->Out().find("too many files are open"), std::string::npos) << game->Out();
}

}  // namespace
