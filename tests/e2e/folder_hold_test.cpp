// End to end: one copy to a data folder, also after the folder is removed under a copy that runs.
// Two copies, each in a runtime folder of its own, on one XDG_DATA_HOME: the first (A) makes Ada
// and waits on its menu while the game's folder goes, as a player resetting the game would. Made
// again by A first (its journey's save), A holds it and the second (B) is refused as any copy on
// a held folder is. A folder at its place that A did not make (B's, held or not, running or ended;
// a person's; a link to another folder) is never A's: A writes nothing more there (no save, no
// players, no log), says so once on standard error and tells the player, and both end 0. A copy
// that makes its folder again writes its players there before its game. A copy without --multiple
// is refused a folder that one let run beside others still uses after its holder ended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kReturn = 13;
constexpr int kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420}, kCocoaCove[] = {170, 420};

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// From the menu, journeys to the ports and back to the menu, a notice on the way answered (read
// first) where one comes; `go' awaited at the menu before the journeys, when given (after "locate
// play"), and `then' after them (after "cursor at"): an await says nothing before it lets go.
std::string Journeys(Steps& s, const std::string& go, const std::vector<const int*>& ports, const std::string& then) {
  s.Locate("play");
  if (!go.empty()) s.Add("await file " + go);
  ClickOn(s, "play");
  for (const int* port : ports) {
    s.Press(port).Park().Wait(230);
    s.Locate("noticeok").Add("read noticetext").Add("click noticeok").Park().Wait(10);
    ClickOn(s, "portmap");
  }
  ClickOn(s, "mapmenu");
  s.Add("cursor").Add("await file " + then);
  return ClickOn(s, "quit").Wait(20).Add("quit 3").text;
}

// A first start under the name, then the journey to the harbour.
std::string Plays(const std::string& name, const std::string& go, const std::string& then) {
  Steps s;
  s.Park().Wait(10).Type(name).Key(kReturn).Wait(10);
  return Journeys(s, go, {kBeanHarbour}, then);
}

class FolderHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"runA", "runB", "runC", "data", "common", "desktop"}) {
      fs::create_directories(mWork.File(folder));
      fs::permissions(mWork.File(folder), fs::perms::owner_all);
    }
  }
  std::string Maker() const { return mWork.File("data") + "/Kestrune"; }
  std::string Game() const { return Maker() + "/quillomer-lorvane-design"; }
  std::string Go(const char* name) const { return mWork.File(name); }
  void Let(const char* name) const { std::ofstream(Go(name)) << "go"; }

  // A copy under the harness, in its runtime folder, its report on its output.
  std::unique_ptr<RunningTool> Start(const char* copy, const std::string& steps, const std::string& args = "") {
    const std::string script = mWork.File(std::string(copy) + ".txt");
    std::ofstream(script) << steps;
    mPlayedMs[copy] = PlayedMs(steps);
    return std::make_unique<RunningTool>(RunningTool::Command{
        "env -u ORVELLA_APPDATA_DIR XDG_DATA_HOME=" + mWork.File("data") +
        " ORVELLA_COMMON_APPDATA_DIR=" + mWork.File("common") + " ORVELLA_DESKTOP_DIR=" + mWork.File("desktop") +
        " XDG_RUNTIME_DIR=" + mWork.File(std::string("run") + copy) + " ORVELLA_HARNESS_SCRIPT=" + script +
        " ORVELLA_HARNESS_REPORT=/dev/stdout ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " + ToolPath("quillomer-lorvane") +
        " " + args + " 2>&1"});
  }

  // A as Ada, waiting at its menu with its players written.
  std::unique_ptr<RunningTool> StartA(const std::string& args = "") {
    std::unique_ptr<RunningTool> a = Start("A", Plays("Ada", Go("goA"), Go("quitA")), "options=verbosedebug=1 " + args);
    EXPECT_TRUE(a->WaitForOutput(": locate play at", Played("A"))) << a->Out();
    EXPECT_TRUE(fs::exists(Game() + "/prefs.dat"));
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
  // The guard on the waits for the last copy started under that name.
  int Played(const std::string& copy) const { return mPlayedMs.at(copy); }

  TempFolder mWork;
  std::map<std::string, int> mPlayedMs;  // the guard on each copy's steps
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

const char kWeekOne[] = "\ntime=n:1\n";

TEST_F(FolderHoldTest, TheFolderMadeAgainByTheFirstCopyIsItsAndTheSecondIsRefused) {
  std::unique_ptr<RunningTool> a = StartA();
  fs::remove_all(Maker());
  Let("goA");
  ASSERT_TRUE(a->WaitForOutput(": cursor at", Played("A"))) << a->Out();

  std::unique_ptr<RunningTool> b = Start("B", Plays("Bo", "", Go("quitB")));
  EXPECT_EQ(b->Finish(kStepMs), 1) << b->Out();
  EXPECT_NE(b->Out().find("Another copy of the game is running on this data folder (" + Game() + "): this one ends"),
            std::string::npos)
      << b->Out();
  Let("quitA");
  EXPECT_EQ(a->Finish(Played("A")), 0) << a->Out();
  EXPECT_EQ(a->Out().find("Another copy"), std::string::npos) << a->Out();
  EXPECT_EQ(ReadTexts(a->Out(), "noticetext"), std::vector<std::string>{}) << a->Out();

  EXPECT_EQ(Files(), (std::vector<std::string>{"ada.quill3", "logfile.txt", "prefs.dat"}));
  EXPECT_NE(ReadHostFile(Game() + "/ada.quill3").find(kWeekOne), std::string::npos);
  EXPECT_NE(Prefs().find("name = Ada"), std::string::npos) << Prefs();
  EXPECT_EQ(Prefs().find("name = Bo"), std::string::npos) << Prefs();
  const std::string log = ReadHostFile(Game() + "/logfile.txt");
  EXPECT_NE(log.find("The log file was gone (moved or removed while the game ran)"), std::string::npos) << log;
  EXPECT_NE(log.find("Sound event"), std::string::npos) << log;
}

// The orders A met: the folder gone (removed, moved aside, Kestrune removed) and B's made in its
// place by B's start, or an empty folder or a link to one put there first, which B's start takes;
// B at its menu when A writes, or ended; no B at all (a person's empty folder); B let run beside
// another copy (--multiple), and both. Whatever A did not make is not A's.
enum class Second { kRunning, kEnded, kNone };
struct TakenCase {
  const char* name;
  void (*change)(const std::string& maker, const std::string& game);
  Second b;
  const char* aArgs;
  const char* bArgs;
};

void Removed(const std::string&, const std::string& game) { fs::remove_all(game); }
void MovedAside(const std::string&, const std::string& game) { fs::rename(game, game + ".aside"); }
void MakerRemoved(const std::string& maker, const std::string&) { fs::remove_all(maker); }
void EmptyInItsPlace(const std::string&, const std::string& game) {
  fs::rename(game, game + ".aside");
  fs::create_directory(game);
}
void LinkInItsPlace(const std::string& maker, const std::string& game) {
  fs::remove_all(game);
  fs::create_directory(maker + "/empty");
  fs::create_directory_symlink(maker + "/empty", game);
}

const TakenCase kTakenCases[] = {
    {"Removed_BRunning", Removed, Second::kRunning, "", ""},
    {"Removed_BEnded", Removed, Second::kEnded, "", ""},
    {"MovedAside_BEnded", MovedAside, Second::kEnded, "", ""},
    {"KestruneRemoved_BEnded", MakerRemoved, Second::kEnded, "", ""},
    {"EmptyFolderInItsPlace_BEnded", EmptyInItsPlace, Second::kEnded, "", ""},
    {"LinkToAnEmptyFolderInItsPlace_BEnded", LinkInItsPlace, Second::kEnded, "", ""},
    {"EmptyFolderInItsPlace_NoB", EmptyInItsPlace, Second::kNone, "", ""},
    {"Removed_BEnded_BMultiple", Removed, Second::kEnded, "", "--multiple"},
    {"MovedAside_BEnded_BMultiple", MovedAside, Second::kEnded, "", "--multiple"},
    {"KestruneRemoved_BEnded_BMultiple", MakerRemoved, Second::kEnded, "", "--multiple"},
    {"EmptyFolderInItsPlace_BEnded_BMultiple", EmptyInItsPlace, Second::kEnded, "", "--multiple"},
    {"LinkToAnEmptyFolderInItsPlace_BEnded_BMultiple", LinkInItsPlace, Second::kEnded, "", "--multiple"},
    {"Removed_BEnded_BothMultiple", Removed, Second::kEnded, "--multiple", "--multiple"},
    {"KestruneRemoved_BRunning_BothMultiple", MakerRemoved, Second::kRunning, "--multiple", "--multiple"},
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.name; }

class FolderTakenTest : public FolderHoldTest, public testing::WithParamInterface<TakenCase> {};

TEST_P(FolderTakenTest, AFolderTheFirstCopyDidNotMakeIsNeverItsAgain) {
  const TakenCase& c = GetParam();
  std::unique_ptr<RunningTool> a = StartA(c.aArgs);
  c.change(Maker(), Game());
  std::unique_ptr<RunningTool> b;
  std::string boSave;
  if (c.b != Second::kNone) {
    if (c.b == Second::kEnded) Let("quitB");
    b = Start("B", Plays("Bo", "", Go("quitB")), c.bArgs);
    ASSERT_TRUE(b->WaitForOutput(": cursor at", Played("B"))) << b->Out();
    boSave = ReadHostFile(Game() + "/bo.quill3");
    ASSERT_NE(boSave.find(kWeekOne), std::string::npos) << boSave;
    if (c.b == Second::kEnded) {
      EXPECT_EQ(b->Finish(Played("B")), 0) << b->Out();
    }
  }

  Let("goA");
  ASSERT_TRUE(a->WaitForOutput(": cursor at", Played("A"))) << a->Out();
  Let("quitA");
  EXPECT_EQ(a->Finish(Played("A")), 0) << a->Out();
  if (c.b == Second::kRunning) {
    Let("quitB");
    EXPECT_EQ(b->Finish(Played("B")), 0) << b->Out();
  }

  // Said once on standard error, with the folder (and whether another copy uses it now), and
  // told once, whatever A wrote after.
  const std::string said = c.b == Second::kRunning
                               ? "Another copy of the game now uses this data folder (" + Game() + ")"
                               : "This data folder (" + Game() + ") was made again since this copy took it";
  EXPECT_EQ(Count(a->Out(), said), 1u) << a->Out();
  EXPECT_EQ(a->Out().find("Could not save"), std::string::npos) << a->Out();
  ASSERT_FALSE(Label("save_taken").empty());
  EXPECT_EQ(ReadTexts(a->Out(), "noticetext"), std::vector<std::string>{Label("save_taken")}) << a->Out();
  if (b) {
    EXPECT_EQ(b->Out().find("data folder"), std::string::npos) << b->Out();
  }

  // Nothing of A's there, its log none of A's lines (A's sound events): B's alone, or as left.
  if (c.b == Second::kNone) {
    EXPECT_EQ(Files(), std::vector<std::string>{});
    return;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"bo.quill3", "logfile.txt", "prefs.dat"}));
  EXPECT_NE(Prefs().find("name = Bo"), std::string::npos) << Prefs();
  EXPECT_EQ(Prefs().find("name = Ada"), std::string::npos) << Prefs();
  EXPECT_EQ(ReadHostFile(Game() + "/bo.quill3"), boSave);
  const std::string log = ReadHostFile(Game() + "/logfile.txt");
  EXPECT_EQ(log.find("Sound event"), std::string::npos) << log;
  EXPECT_EQ(log.find("The log file was gone"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Orders, FolderTakenTest, testing::ValuesIn(kTakenCases),
                         [](const testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

// A copy let run with --multiple on the folder another holds shares it (each saves over the
// other's progress), but only that folder: made again by the other, it is not the sharer's, which
// writes nothing more there (its two weeks of Ada's none of it) and says so.
TEST_F(FolderHoldTest, ACopySharingTheFolderWritesNothingInOneTheOtherMadeAgain) {
  std::unique_ptr<RunningTool> a = StartA();
  Steps s;
  s.Park().Wait(10);
  std::unique_ptr<RunningTool> b =
      Start("B", Journeys(s, Go("goB"), {kBeanHarbour, kSugarQuay}, Go("quitB")), "--multiple");
  ASSERT_TRUE(b->WaitForOutput(": locate play at", Played("B"))) << b->Out();
  EXPECT_NE(b->Out().find("Another copy of the game is running on this data folder (" + Game() + "): each saves over"),
            std::string::npos)
      << b->Out();

  fs::remove_all(Game());
  Let("goA");
  Let("quitA");
  EXPECT_EQ(a->Finish(Played("A")), 0) << a->Out();
  Let("goB");
  Let("quitB");
  EXPECT_EQ(b->Finish(Played("B")), 0) << b->Out();

  EXPECT_EQ(Count(b->Out(), "This data folder (" + Game() + ") was made again since this copy took it"), 1u)
      << b->Out();
  EXPECT_EQ(ReadTexts(b->Out(), "noticetext"), std::vector<std::string>{Label("save_taken")}) << b->Out();
  EXPECT_EQ(a->Out().find("data folder"), std::string::npos) << a->Out();
  EXPECT_EQ(Files(), (std::vector<std::string>{"ada.quill3", "logfile.txt", "prefs.dat"}));
  const std::string save = ReadHostFile(Game() + "/ada.quill3");
  EXPECT_NE(save.find(kWeekOne), std::string::npos) << "A's week, not B's second\n" << save;
}

// Copies come and go on one data folder, each in a runtime folder of its own: A (let run beside
// others or not), B let run beside it (--multiple, saying that it shares the folder), then A ends
// (and B too, where said), then C. A C without --multiple never plays on the folder while another
// copy uses it, whatever the order they came and went in: it ends with 1, saying why; one let run
// beside others says it shares; once nobody uses the folder, C plays as the only copy.
struct ThirdCase {
  const char* name;
  const char* aArgs;
  bool bEnds;  // before C starts
  const char* cArgs;
  int cStatus;
  const char* cSays;  // "" where C says nothing of the folder
};

constexpr const char* kRefused = "): this one ends, leaving it to the other";
constexpr const char* kShares = "): each saves over the other's progress";

const ThirdCase kThirdCases[] = {
    {"APlainCopyAfterTheHolderEnded", "", false, "", 1, kRefused},
    {"APlainCopyAfterTheFirstOfTwoSharersEnded", "--multiple", false, "", 1, kRefused},
    {"ASharingCopyAfterTheHolderEnded", "", false, "--multiple", 0, kShares},
    {"APlainCopyAfterBothEnded", "", true, "", 0, ""},
};

void PrintTo(const ThirdCase& c, std::ostream* out) { *out << c.name; }

class ThirdCopyTest : public FolderHoldTest, public testing::WithParamInterface<ThirdCase> {};

TEST_P(ThirdCopyTest, APlainCopyNeverPlaysOnAFolderAnotherUses) {
  const ThirdCase& c = GetParam();
  const std::string on = "Another copy of the game is running on this data folder (" + Game();
  std::unique_ptr<RunningTool> a = Start("A", "frame 2 stall file " + Go("goA") + "\nframe 3 quit\n", c.aArgs);
  ASSERT_TRUE(a->WaitForOutput(": stall ", Played("A"))) << a->Out();
  std::unique_ptr<RunningTool> b = Start("B", "frame 2 stall file " + Go("goB") + "\nframe 3 quit\n", "--multiple");
  ASSERT_TRUE(b->WaitForOutput(": stall ", Played("B"))) << b->Out();
  EXPECT_NE(b->Out().find(on + kShares), std::string::npos) << b->Out();
  Let("goA");
  EXPECT_EQ(a->Finish(Played("A")), 0) << a->Out();
  if (c.bEnds) {
    Let("goB");
    EXPECT_EQ(b->Finish(Played("B")), 0) << b->Out();
  }

  std::unique_ptr<RunningTool> third = Start("C", "frame 2 quit\n", c.cArgs);
  EXPECT_EQ(third->Finish(Played("C")), c.cStatus) << third->Out();
  if (*c.cSays) {
    EXPECT_NE(third->Out().find(on + c.cSays), std::string::npos) << third->Out();
  } else {
    EXPECT_EQ(third->Out().find("Another copy"), std::string::npos) << third->Out();
  }
  EXPECT_EQ(third->Out().find(": quit") != std::string::npos, c.cStatus == 0) << "played its script" << third->Out();
  if (c.bEnds) return;
  Let("goB");
  EXPECT_EQ(b->Finish(Played("B")), 0) << b->Out();
}

INSTANTIATE_TEST_SUITE_P(Orders, ThirdCopyTest, testing::ValuesIn(kThirdCases),
                         [](const testing::TestParamInfo<ThirdCase>& info) { return std::string(info.param.name); });

// A copy whose folder went makes it again with its next save, its players first: killed outright
// the moment that save is in place, the next start finds the player on it.
TEST_F(FolderHoldTest, AFolderMadeAgainHoldsThePlayersBeforeTheSaveThatMadeIt) {
  const std::string zoe = "Zo\xC3\xAB";
  Steps first;
  first.Park().Wait(10).Type(zoe).Key(kReturn).Wait(10);
  ClickOn(first, "play");
  first.Press(kBeanHarbour).Park().Wait(230).Locate("portmap").Add("await file " + Go("goA"));
  ClickOn(first, "portmap");
  first.Add("killafter zo\xC3\xAB.quill3").Press(kCocoaCove).Park().Wait(230).Add("stall file " + Go("never"));
  {
    std::unique_ptr<RunningTool> a = Start("A", first.text);
    ASSERT_TRUE(a->WaitForOutput(": locate portmap at", Played("A"))) << a->Out();
    fs::remove_all(Game());
    Let("goA");
    EXPECT_TRUE(KilledBefore(*a, "stall " + Go("never"), Played("A")));
    EXPECT_NE(a->Finish(Played("A")), 0) << a->Out();
  }

  Steps again;
  again.Park().Wait(10).Locate("play");
  ClickOn(again, "quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> a = Start("A", again.text);
  EXPECT_EQ(a->Finish(Played("A")), 0) << a->Out();
  EXPECT_EQ(Located(a->Out()), std::vector<std::string>{"play"}) << "not a first start\n" << a->Out();
  EXPECT_NE(Prefs().find("name = " + zoe), std::string::npos) << Prefs();
  const std::string save = ReadHostFile(Game() + "/zo\xC3\xAB.quill3");
  EXPECT_NE(save.find("\ntime=n:2\n"), std::string::npos) << save;
}

}  // namespace
