// End to end: one copy to a data folder, also after the folder is removed under a copy that runs.
// Two copies without --multiple, each in a runtime folder of its own, on one XDG_DATA_HOME: the
// first (A) makes Ada and waits on its menu while the game's folder is removed, as a player
// resetting the game would. Made again by A first (its journey's save), A holds it and the second
// (B) is refused as any copy on a held folder is; made by B first (its start, Bo and a journey), A
// writes nothing more there (no save, no players, no log), says so once on standard error and tells
// the player, and both end 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGuardMs = 120000;  // real time; only a run that hangs meets it
constexpr int kReturn = 13;
constexpr int kBeanHarbour[] = {420, 300};

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// A first start under the name, then a journey to the harbour and back to the menu, a notice on
// its way answered (read first) where one comes; `go' awaited at the menu before the journey, when
// given (after "locate play"), and `then' after it (after "cursor at"): an await says nothing
// before it lets go.
std::string Plays(const std::string& name, const std::string& go, const std::string& then) {
  Steps s;
  s.Park().Wait(10).Type(name).Key(kReturn).Wait(10).Locate("play");
  if (!go.empty()) s.Add("await file " + go);
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(230);
  s.Locate("noticeok").Add("read noticetext").Add("click noticeok").Park().Wait(10);
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu");
  s.Add("cursor").Add("await file " + then);
  return ClickOn(s, "quit").Wait(20).Add("quit 3").text;
}

class FolderHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"runA", "runB", "data", "common", "desktop"}) {
      fs::create_directories(mWork.File(folder));
      fs::permissions(mWork.File(folder), fs::perms::owner_all);
    }
  }
  std::string Game() const { return mWork.File("data") + "/Kestrune/quillomer-lorvane-design"; }
  std::string Go(const char* name) const { return mWork.File(name); }
  void Let(const char* name) const { std::ofstream(Go(name)) << "go"; }

  // A copy without --multiple under the harness, in its runtime folder, its report on its output.
  std::unique_ptr<RunningTool> Start(const char* copy, const std::string& steps, const std::string& args = "") {
    const std::string script = mWork.File(std::string(copy) + ".txt");
    std::ofstream(script) << steps;
    return std::make_unique<RunningTool>(RunningTool::Command{
        "env -u ORVELLA_APPDATA_DIR XDG_DATA_HOME=" + mWork.File("data") +
        " ORVELLA_COMMON_APPDATA_DIR=" + mWork.File("common") + " ORVELLA_DESKTOP_DIR=" + mWork.File("desktop") +
        " XDG_RUNTIME_DIR=" + mWork.File(std::string("run") + copy) + " ORVELLA_HARNESS_SCRIPT=" + script +
        " ORVELLA_HARNESS_REPORT=/dev/stdout ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " + ToolPath("quillomer-lorvane") +
        " " + args + " 2>&1"});
  }

  // The game's folder removed with its maker's, A waiting at its menu.
  std::unique_ptr<RunningTool> StartAAndRemoveTheFolder() {
    std::unique_ptr<RunningTool> a = Start("A", Plays("Ada", Go("goA"), Go("quitA")), "options=verbosedebug=1");
    EXPECT_TRUE(a->WaitForOutput(": locate play at", kGuardMs)) << a->Out();
    EXPECT_TRUE(fs::exists(Game() + "/prefs.dat"));
    fs::remove_all(mWork.File("data") + "/Kestrune");
    return a;
  }

  // The game's folder's files, but the scores (whose saving is not at issue here).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Game()))
      if (entry.path().filename() != "hiscore.dat") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Prefs() const { return RunTool("prefsdump", "Rk47vbnwJAAA " + Game() + "/prefs.dat 2>&1").out; }

  TempFolder mWork;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

const char kWeekOne[] = "\ntime=n:1\n";

TEST_F(FolderHoldTest, TheFolderMadeAgainByTheFirstCopyIsItsAndTheSecondIsRefused) {
  std::unique_ptr<RunningTool> a = StartAAndRemoveTheFolder();
  Let("goA");
  ASSERT_TRUE(a->WaitForOutput(": cursor at", kGuardMs)) << a->Out();

  std::unique_ptr<RunningTool> b = Start("B", Plays("Bo", "", Go("quitB")));
  EXPECT_EQ(b->Finish(kGuardMs), 1) << b->Out();
  EXPECT_NE(b->Out().find("Another copy of the game is running on this data folder (" + Game() + "): this one ends"),
            std::string::npos)
      << b->Out();
  Let("quitA");
  EXPECT_EQ(a->Finish(kGuardMs), 0) << a->Out();
  EXPECT_EQ(a->Out().find("Another copy"), std::string::npos) << a->Out();
  EXPECT_EQ(ReadTexts(a->Out(), "noticetext"), std::vector<std::string>{}) << a->Out();

  EXPECT_EQ(Files(), (std::vector<std::string>{"ada.quill3", "logfile.txt", "prefs.dat"}));
  EXPECT_NE(ReadHostFile(Game() + "/ada.quill3").find(kWeekOne), std::string::npos);
  EXPECT_NE(Prefs().find("name = Ada"), std::string::npos) << Prefs();
  EXPECT_EQ(Prefs().find("name = Bo"), std::string::npos) << Prefs();
  const std::string log = ReadHostFile(Game() + "/logfile.txt");
  EXPECT_NE(log.find("The log file was gone"), std::string::npos) << log;
  EXPECT_NE(log.find("Sound event"), std::string::npos) << log;
}

TEST_F(FolderHoldTest, TheFolderMadeAgainBySecondCopyIsItsAndTheFirstWritesNothingMoreThere) {
  std::unique_ptr<RunningTool> a = StartAAndRemoveTheFolder();
  std::unique_ptr<RunningTool> b = Start("B", Plays("Bo", "", Go("quitB")));
  ASSERT_TRUE(b->WaitForOutput(": cursor at", kGuardMs)) << b->Out();
  const std::string save = ReadHostFile(Game() + "/bo.quill3");
  ASSERT_NE(save.find(kWeekOne), std::string::npos) << save;

  Let("goA");
  ASSERT_TRUE(a->WaitForOutput(": cursor at", kGuardMs)) << a->Out();
  Let("quitA");
  EXPECT_EQ(a->Finish(kGuardMs), 0) << a->Out();
  Let("quitB");
  EXPECT_EQ(b->Finish(kGuardMs), 0) << b->Out();

  // Said once on standard error, with the folder, and told once, whatever A wrote after.
  const std::string said = "Another copy of the game now uses this data folder (" + Game() + ")";
  EXPECT_EQ(Count(a->Out(), said), 1u) << a->Out();
  EXPECT_EQ(a->Out().find("Could not save"), std::string::npos) << a->Out();
  ASSERT_FALSE(Label("save_taken").empty());
  EXPECT_EQ(ReadTexts(a->Out(), "noticetext"), std::vector<std::string>{Label("save_taken")}) << a->Out();
  EXPECT_EQ(b->Out().find("Another copy"), std::string::npos) << b->Out();

  // Bo's alone: nothing of A's there, its log none of A's lines (A's sound events).
  EXPECT_EQ(Files(), (std::vector<std::string>{"bo.quill3", "logfile.txt", "prefs.dat"}));
  EXPECT_NE(Prefs().find("name = Bo"), std::string::npos) << Prefs();
  EXPECT_EQ(Prefs().find("name = Ada"), std::string::npos) << Prefs();
  const std::string log = ReadHostFile(Game() + "/logfile.txt");
  EXPECT_EQ(log.find("Sound event"), std::string::npos) << log;
  EXPECT_EQ(log.find("The log file was gone"), std::string::npos) << log;
}

}  // namespace
