// End to end: the player's game survives accidents, through the harness on the manual clock. A
// week counted (a journey, a factory game in a port) is in the save at once: the program killed
// with SIGKILL right after, wherever the player is, starts again with that week. A save that
// cannot be written (a full disk: the harness's "diskfull", and once a real one, a small tmpfs
// filled up in a mount namespace of the run's own; a limit on the size of files) is told to the
// player in a notice, once for a run of failures, again after a save that worked; the preferences
// too, each file of its own (one told never silences the other), and two notices due at once one
// after the other: the game's and the players' too when each failed at a place of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/factory_plays.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/e2e/size_limit.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
// Spots on the world's screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331};
constexpr int kCocoaCove[] = {170, 420}, kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420};

// A click on a window of the current screen by its name, the pointer parked after it.
Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// The first start as Ada, the menu up; Play, and a journey to Bean Harbour, whose port opens.
Steps ToBeanHarbour() {
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(200);
  return s;
}

// Where the program is killed: the steps that take it there (ending where it is to stop), the
// clock they are timed on, and the lines its save must hold after a start again.
struct KilledCase {
  const char* name;
  std::string (*steps)(const std::string& stall);
  const char* clock;
  std::vector<std::string> lines;
};

const KilledCase kKilledCases[] = {
    // A journey's week, then back to the menu, where the game sits idle.
    {"IdleOnTheMenuAfterAJourney",
     [](const std::string& stall) {
       Steps s = ToBeanHarbour();
       ClickOn(s, "portmap");
       ClickOn(s, "mapmenu").Wait(20);
       return s.Add("stall file " + stall).text;
     },
     "5000:20", {"time=n:1", "portName=s:bean_harbour", "portsAvailable.bean_harbour=s:factory_stall"}},
    // A journey's week, then half-way through the next journey (to Sugar Quay).
    {"DuringTheNextJourney",
     [](const std::string& stall) {
       Steps s = ToBeanHarbour();
       ClickOn(s, "portmap");
       s.Press(kSugarQuay).Park().Wait(40);
       return s.Add("stall file " + stall).text;
     },
     "5000:20", {"time=n:1", "portName=s:bean_harbour", "portsAvailable.bean_harbour=s:factory_stall"}},
    // A game of Cocoa Cove's chocolate works played to its end (the planned opening's eight
    // truffles, then misses), killed on its game-over panel.
    {"AtAFactoryGameOverInAPort",
     [](const std::string& stall) {
       Hand hand;
       PlayCocoaCoveChocolateToItsEnd(hand);
       return hand.At(18000, "stall file " + stall).text;
     },
     "4000:10", {"time=n:1", "money=n:596", "made.chocolate=n:8", "factories.chocolate.production=n:8"}},
};

void PrintTo(const KilledCase& c, std::ostream* out) { *out << c.name; }

class KilledAfterAWeekTest : public testing::TestWithParam<KilledCase> {};

// The program killed (SIGKILL, as a crash, a power cut or a logout leaves it) where it stands,
// after a week was counted: started again, the week is there, the same week the high scores have.
TEST_P(KilledAfterAWeekTest, StartsAgainWithTheWeek) {
  const KilledCase& c = GetParam();
  GameWorld world;
  const std::string stall = world.File("never");
  {
    const std::string steps = c.steps(stall);
    std::unique_ptr<RunningTool> game = world.Start(steps, "", c.clock);
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, PlayedMs(steps, c.clock))) << game->Out();
  }  // killed as it stands

  std::string killed = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(killed, c.lines), std::vector<std::string>{}) << killed;
  // Started again: Ada's game is loaded (a new game would save a week 0 at the quit).
  Steps again;
  again.Park().Wait(10);
  ClickOn(again, "quit").Wait(20).Add("quit 3");
  HarnessRun run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(world.Log().find("The save"), std::string::npos) << world.Log();
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, c.lines), std::vector<std::string>{}) << save;
  std::vector<std::string> scores = LocalScores(world).Entries();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_NE(scores[0].find(" 1-1-"), std::string::npos) << scores[0];  // rank 1, the one week
}

INSTANTIATE_TEST_SUITE_P(Saves, KilledAfterAWeekTest, testing::ValuesIn(kKilledCases),
                         [](const testing::TestParamInfo<KilledCase>& info) { return std::string(info.param.name); });

// A new player's first save is two writes: the save and, in the preferences, its name. Killed the
// moment either is in place (SIGKILL, as a crash or a power cut between them leaves it), the next
// start finds the player on her own save: the week, when the save was written, or a new game under
// the name already given it; never a save that no player names beside a new one. So too when the
// first save found the disk full: the name is written with the next save that finds room.
TEST(SavesTest, ANewPlayersFirstSaveIsFoundWhereverACrashCutsIt) {
  struct Case {
    const char* name;
    void (*toTheMap)(Steps& s);  // from the menu of a first start as Ada
    const int* port;             // the journey then made
    int journey;                 // its frames
    const char* killedAfter;
    const char* week;  // what Ada's save holds once the game started again is left
    bool toldMissing;  // the next start notes the save named as missing
  };
  auto play = [](Steps& s) { ClickOn(s, "play"); };
  const Case cases[] = {
      {"the save", play, kBeanHarbour, 200, "ada.quill3", "time=n:1", false},
      {"the preferences", play, kBeanHarbour, 200, "prefs.dat", "time=n:0", true},
      {"the save after a full disk",
       [](Steps& s) {
         ClickOn(s, "play");
         s.Add("diskfull on");
         s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok");
         ClickOn(s, "noticeok");
         s.Add("diskfull off");
         ClickOn(s, "portmap");
       },
       kCocoaCove, 230, "ada.quill3", "time=n:2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("killed after ") + c.name);
    GameWorld world;
    Steps first;
    first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
    c.toTheMap(first);
    first.Add(std::string("killafter ") + c.killedAfter);
    first.Press(c.port).Park().Wait(c.journey).Add("stall file " + world.File("never"));
    {
      std::unique_ptr<RunningTool> game = world.Start(first.text);
      EXPECT_TRUE(KilledBefore(*game, "stall " + world.File("never"), PlayedMs(first.text)));
    }
    Steps again;
    again.Park().Wait(10);
    ClickOn(again, "quit").Wait(20).Add("quit 3");
    HarnessRun run = world.Run(again.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    std::vector<std::string> saves;
    for (const auto& entry : fs::directory_iterator(world.GameFolder()))
      if (entry.path().extension() == ".quill3") saves.push_back(entry.path().filename().string());
    std::sort(saves.begin(), saves.end());
    EXPECT_EQ(saves, std::vector<std::string>{"ada.quill3"}) << world.Prefs();
    EXPECT_EQ(MissingLines(ReadHostFile(world.GameFolder() + "/ada.quill3"), {c.week}), std::vector<std::string>{});
    EXPECT_EQ(world.Log().find("The save " + world.GameFolder() + "/ada.quill3 of Ada is missing") != std::string::npos, c.toldMissing)
        << world.Log();
  }
}

// Journeys on a full disk: the first week that cannot be saved is told in a notice over the port
// ("Your game and your players could not be saved: the disk is full": a new player's first save
// writes its name to the players' file too); the next is not told again; with room
// the week is saved without a word; the disk full again, the notice comes again. The save holds
// the last week that could be written until the world is left with room.
TEST(SavesTest, AFullDiskIsToldOnceAndAgainAfterASaveThatWorked) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickOn(s, "play");
  s.Add("diskfull on");
  s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok").Capture(world.File("not_saved.png"));
  ClickOn(s, "noticeok");
  ClickOn(s, "portmap");
  s.Press(kCocoaCove).Park().Wait(230).Locate("noticeok");
  s.Add("diskfull off");
  ClickOn(s, "portmap");
  s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok");
  s.Add("diskfull on");
  ClickOn(s, "portmap");
  s.Press(kCocoaCove).Park().Wait(230).Locate("noticeok");
  ClickOn(s, "noticeok");
  s.Add("diskfull off");
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "-noticeok", "-noticeok", "noticeok"}))
      << run.report;
  std::string log = world.Log();
  EXPECT_NE(log.find("Could not save " + world.GameFolder() + "/ada.quill3: the write failed, the disk is full (error 112)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
  ExpectGolden(Frame(world.File("not_saved.png")), 800, 600, "tests/e2e/golden/saves_not_saved.png");
  // The four journeys' weeks, saved as the world was left with room again.
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, {"time=n:4", "portName=s:cocoa_cove"}), std::vector<std::string>{}) << save;
}

// The options' levels kept with OK on a full disk: the preferences cannot be written, and the
// player is told so over the menu.
TEST(SavesTest, PreferencesThatCannotBeWrittenAreTold) {
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("noticeok");
  s.Add("diskfull on");
  ClickOn(s, "options");
  ClickOn(s, "optionsok").Wait(10).Locate("noticeok");
  ClickOn(s, "noticeok");
  s.Add("diskfull off");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-noticeok", "noticeok"})) << run.report;
  EXPECT_NE(world.Log().find("Could not save " + world.GameFolder() + "/prefs.dat: the write failed, the disk is full "
                             "(error 112)"),
            std::string::npos)
      << world.Log();
}

// A first start as Ada, quit from the menu: her preferences and save on disk.
void StartAsAda(GameWorld& world) {
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickOn(first, "quit").Wait(20).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
}

// From the menu: Play and a journey to Bean Harbour, whose week's save is looked for in a notice
// (read, then answered); then one to Cocoa Cove, whose week is looked for again, and the world
// left, where it is too; then Quit.
Steps& TwoWeeksToldOnce(Steps& s) {
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok").Add("read noticetext");
  ClickOn(s, "noticeok");
  ClickOn(s, "portmap");
  s.Press(kCocoaCove).Park().Wait(230).Locate("noticeok");
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu").Locate("noticeok");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  return s;
}

// The command that runs the game on a real full disk: its folder a 64 KB tmpfs (in a mount
// namespace of the run's own) holding the game's files as they are now, filled up. Empty where no
// mount namespace can be had. Outside the namespace the folder stays as it was.
std::string OnARealFullDisk(GameWorld& world) {
  const std::string folder = world.GameFolder(), stage = world.File("stage");
  fs::remove_all(stage);
  if (RunCommand("cp -a " + folder + " " + stage).status != 0) {  // pipes too, as they are
    ADD_FAILURE() << "the game's folder could not be copied";
    return "";
  }
  const std::string probe = "unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs " + stage + " && umount " + stage +
                            "' > /dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return "";
  return "unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && cp -a " + stage +
         "/. \"$0\" && { dd if=/dev/zero of=\"$0\"/filler bs=1k count=64 2> /dev/null; true; } && exec \"$@\"' " +
         folder;
}

// A real full disk: the game's folder a 64 KB tmpfs (in a mount namespace of the run's own),
// holding the game's files and filled up. The preferences cannot be written as the game starts:
// the player is told over the menu, once, that the players and settings could not be saved; the
// week of a journey is not saved either, which is told too, as the game that could not be saved
// (the players told before do not silence it); the week of the next journey is not told again.
// Skipped where no mount namespace can be had.
TEST(SavesTest, ARealFullDiskIsTold) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(StartAsAda(world));
  const std::string folder = world.GameFolder();
  const std::string before = ReadHostFile(folder + "/ada.quill3");
  const std::string wrap = OnARealFullDisk(world);
  if (wrap.empty()) GTEST_SKIP() << "no mount namespace with a tmpfs here";
  Steps s;
  s.Park().Wait(10).Locate("noticeok").Capture(world.File("real_not_saved.png"));
  ClickOn(s, "noticeok");
  TwoWeeksToldOnce(s);
  std::unique_ptr<RunningTool> game = world.Start(s.text, "", "5000:20", wrap);
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  EXPECT_EQ(Located(game->Out()), (std::vector<std::string>{"noticeok", "noticeok", "-noticeok", "-noticeok"}))
      << game->Out();
  EXPECT_NE(game->Out().find("read noticetext: Your game could not be saved: the disk is full."), std::string::npos)
      << game->Out();
  for (const char* file : {"prefs.dat", "ada.quill3"})
    EXPECT_NE(game->Out().find("Could not save " + folder + "/" + file + ": the write failed, the disk is full (error 112)"),
              std::string::npos)
        << file << "\n" << game->Out();
  // The notice says what could not be written: the players and settings, not the game.
  std::vector<uint32_t> real = Frame(world.File("real_not_saved.png"));
  EXPECT_FALSE(Differs(real, GoldenFrame("saves_prefs_not_saved.png"), 200, 190, 600, 410));
  // Outside the namespace the folder is as it was.
  EXPECT_EQ(ReadHostFile(folder + "/ada.quill3"), before);
}

// Two notices due at the same moment as the game starts (a save that could not be read, a pipe in
// its place, and the players and settings that could not be saved on a real full disk) come one
// after the other, in that order, each over the menu alone: the screen around the first is the
// screen around the second. Skipped where no mount namespace can be had.
TEST(SavesTest, TwoNoticesDueAtOnceComeOneAfterTheOther) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(StartAsAda(world));
  const std::string save = world.GameFolder() + "/ada.quill3";
  fs::remove(save);
  ASSERT_EQ(mkfifo(save.c_str(), 0644), 0);
  const std::string wrap = OnARealFullDisk(world);
  if (wrap.empty()) GTEST_SKIP() << "no mount namespace with a tmpfs here";
  Steps s;
  s.Park().Wait(10).Locate("noticeok").Add("read noticetext").Capture(world.File("first.png"));
  ClickOn(s, "noticeok").Locate("noticeok").Add("read noticetext").Capture(world.File("second.png"));
  ClickOn(s, "noticeok").Locate("noticeok");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(s.text, "", "5000:20", wrap);
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  const std::string out = game->Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"noticeok", "noticeok", "-noticeok"})) << out;
  const size_t saveTold = out.find("read noticetext: Your save could not be read");
  const size_t playersTold = out.find("read noticetext: Your players and settings could not be saved: the disk is full.");
  EXPECT_NE(saveTold, std::string::npos) << out;
  EXPECT_NE(playersTold, std::string::npos) << out;
  EXPECT_LT(saveTold, playersTold) << out;
  // Above the notices' panels: the menu under one shade, the same for both.
  EXPECT_FALSE(Differs(Frame(world.File("first.png")), Frame(world.File("second.png")), 0, 0, 800, 140));
}

// The game's save and the preferences failing at once, each for a folder standing where it is
// first written (its own NAME.tmp, put there while the game stalls on the menu): a new player's
// first save, at her first week, writes her save's name to the preferences too. Each is told in a
// notice of its own, the game's first, with its own place; never one notice for both, naming one
// of the two places. Neither is told again as the world is left.
TEST(SavesTest, TheGameAndThePlayersFailingAtPlacesOfTheirOwnAreToldApart) {
  GameWorld world;
  const std::string go = world.File("go");
  const std::string gameTmp = world.GameFolder() + "/ada.quill3.tmp", prefsTmp = world.GameFolder() + "/prefs.dat.tmp";
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Add("stall file " + go);
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok").Add("read noticetext").Add("read noticeplace");
  ClickOn(s, "noticeok").Locate("noticeok").Add("read noticetext").Add("read noticeplace");
  ClickOn(s, "noticeok").Locate("noticeok");
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu").Locate("noticeok");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
  fs::create_directories(gameTmp);
  fs::create_directories(prefsTmp);
  std::ofstream(go) << "go";
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  const std::string out = game->Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"noticeok", "noticeok", "-noticeok", "-noticeok"})) << out;
  auto told = [](const char* label) {
    std::string text = Label(label);
    text.replace(text.find("%1%"), 3, Label("save_reason_tmpfolder"));
    return text;
  };
  EXPECT_EQ(ReadTexts(out, "noticetext"), (std::vector<std::string>{told("save_failed"), told("prefs_save_failed")}))
      << out;
  EXPECT_EQ(ReadTexts(out, "noticeplace"), (std::vector<std::string>{gameTmp, prefsTmp})) << out;
}

// No file may be written (prlimit --fsize=0): the players and settings, which cannot be saved as
// the game starts, are told over the menu; then the first week, which cannot be saved either, is
// told in a notice of its own (the players told before do not silence it), and neither again: not
// at the next week, nor as the world is left. No line says a previous file is kept where there is none.
TEST(SavesTest, NoFileWrittenTellsThePlayersAndTheGameOnceEach) {
  GameWorld world;
  SizeLimitedRun limited(world, 0);
  Steps s = limited.Begin();
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("noticeok").Add("read noticetext");
  ClickOn(s, "noticeok");
  TwoWeeksToldOnce(s);
  ASSERT_TRUE(limited.Start(s.text));
  ASSERT_EQ(limited.Finish(), 0) << limited.Out();
  const std::string out = limited.Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"noticeok", "noticeok", "-noticeok", "-noticeok"})) << out;
  const std::string prefsTold = "read noticetext: Your players and settings could not be saved: the system allows no "
                                "file that large.";
  const std::string gameTold = "read noticetext: Your game could not be saved: the system allows no file that large.";
  EXPECT_NE(out.find(prefsTold), std::string::npos) << out;
  EXPECT_LT(out.find(prefsTold), out.find(gameTold)) << out;
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/ada.quill3"));
  // A first start has no previous file to keep, and none is said to be kept. (Under the thread
  // sanitizer the limit comes once the game runs, after its start saved the players: that file
  // stays, and is said to.)
  for (const char* file : {"prefs.dat", "ada.quill3"}) {
    const bool before = fs::exists(world.GameFolder() + "/" + file);
    EXPECT_NE(out.find("Could not save " + world.GameFolder() + "/" + file + ": the write failed, the system allows "
                       "no file that large (error 223)" + (before ? "; the previous file is kept\n" : "\n")),
              std::string::npos)
        << file << "\n" << out;
    if (!before) {
      EXPECT_EQ(out.find(world.GameFolder() + "/" + file + ": the write failed, the system allows no file that large "
                         "(error 223); the previous file is kept"),
                std::string::npos)
          << file << "\n" << out;
    }
  }
}

// A limit on the size of files below a save's (prlimit --fsize, `ulimit -f`): a save the limit
// refuses is a failed save, as on a full disk. Where the signal of a write past the limit ended the
// game at its first save, the game plays on and ends with status 0: the previous save kept whole,
// the player told why in the notice, the log's start kept, and the harness's capture (a picture
// past the limit) and sound tap said to have failed.
TEST(SavesTest, ALimitOnTheSizeOfFilesIsAFailedSave) {
  constexpr size_t kLimit = 650;
  GameWorld world;
  Steps first = ToBeanHarbour();
  ClickOn(first, "portmap");
  ClickOn(first, "mapmenu");
  ClickOn(first, "quit").Wait(20).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  const std::string before = ReadHostFile(world.GameFolder() + "/ada.quill3");
  ASSERT_GT(before.size(), kLimit) << before;
  const std::string firstLog = world.Log();

  // Under the limit, the week of a journey to Cocoa Cove cannot be saved.
  SizeLimitedRun limited(world, kLimit);
  Steps s = limited.Begin();
  s.Park().Wait(10);
  ClickOn(s, "play");
  s.Press(kCocoaCove).Park().Wait(230).Locate("noticeok").Add("read noticetext").Capture(world.File("limit.png"));
  ClickOn(s, "noticeok");
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu");
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  ASSERT_TRUE(limited.Start(s.text, "ORVELLA_HARNESS_SOUND_TAP=" + world.File("tap.raw")));
  ASSERT_EQ(limited.Finish(), 0) << limited.Out();
  const std::string out = limited.Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"noticeok"})) << out;
  EXPECT_NE(out.find("read noticetext: Your game could not be saved: the system allows no file that large."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Could not save " + world.GameFolder() + "/ada.quill3: the write failed, the system allows no "
                     "file that large (error 223); the previous file is kept"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("could not write the capture " + world.File("limit.png")), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(world.File("limit.png")));
  EXPECT_NE(out.find("the sound tap could not be written on"), std::string::npos) << out;
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.quill3"), before);
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/ada.quill3.tmp"));
  // The log as far as the limit lets it go, its start as a run without one begins.
  const std::string log = world.Log();
  EXPECT_LE(log.size(), limited.LogLimit());
  const size_t stamp = log.find(": ");
  ASSERT_NE(stamp, std::string::npos) << log;
  const std::string firstLine = log.substr(stamp, log.find('\n') - stamp);
  EXPECT_NE(firstLog.find(firstLine), std::string::npos) << log << "\n---\n" << firstLog;
}

}  // namespace
