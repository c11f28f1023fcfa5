// End to end: players' names and the profiles' own games, through the harness on the manual clock.
// Names typed in Latin, Greek and Cyrillic letters are kept exactly in the preferences and in the
// save names, and drawn (the menu's greeting and the profiles list as golden frames); profiles
// whose names differ only in non-ASCII letters, in case or in punctuation each keep a save of their
// own, and each loads its own game again at a switch; a game played as one profile, a switch, a
// game as another: both saves and both profiles' save names read back; old preferences (a name
// stored in Latin-1 by a byte-mode version, a save two profiles shared, names of blanks) still load
// and show; a profile that shared a save keeps its game wherever a crash cuts its first save of its
// own, and is not switched from while that save's name cannot be written. Names of blanks are refused; a click elsewhere in the name dialog leaves the keys with
// its field; the dialog says why OK waits and how long a name may be. A deleted player's save goes
// aside and a new player never starts on a save it did not write; a deletion the preferences cannot
// take (a full disk) changes nothing. A save cut at any line or inside its last one, or holding a
// bad value or line, or a value the game cannot have written (given twice, in a form the game
// never writes, after the save's end), is kept aside, said in the log and played on, filled in
// only where it lacks what the game needs; one whose lines end in CR LF loads whole; a missing
// save is said in the log. Saves past what the start's scan lists of a crowded folder are found
// on the disk as listed ones are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/base/file_bounds.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "tests/e2e/game_run.h"
#include "tests/support/golden.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
// Spots on the world's screens (drawn for 800 x 600).
constexpr int kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420}, kPortMap[] = {524, 42}, kMapMenu[] = {104, 558};
// The menu's greeting.
constexpr int kGreetingTop = 232, kGreetingBottom = 272;

// A click on a window of the current screen by its name, the pointer parked after it.
Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// A new profile from the profiles screen.
Steps& NewProfile(Steps& s, const std::string& name) {
  ClickOn(s, "newprofile").Type(name).Key(kReturn);
  return s.Wait(5);
}

// The first start: the name typed, the menu up.
Steps FirstStart(const std::string& name) {
  Steps s;
  s.Park().Wait(10).Type(name).Key(kReturn).Wait(10);
  return s;
}

Steps& Quit(Steps& s) { return ClickOn(s, "quit").Wait(20).Add("quit 3"); }

// From the menu: a journey to the port, whose screen opens as the airship arrives, and back to
// the menu.
void Journey(Steps& s, const int port[2], int frames) {
  ClickOn(s, "play");
  s.Press(port).Park().Wait(frames);
  s.Click(kPortMap[0], kPortMap[1]).Wait(10).Click(kMapMenu[0], kMapMenu[1]).Wait(20);
}

// The current player deleted from the profiles screen, the question answered yes.
Steps& DeleteCurrent(Steps& s) {
  ClickOn(s, "deleteprofile");
  return ClickOn(s, "confirmyes");
}

// A run from the menu that deletes the current player and quits.
HarnessRun RunDeletingCurrent(GameWorld& world) {
  Steps s;
  s.Park().Wait(10);
  ClickOn(s, "profiles");
  DeleteCurrent(s);
  ClickOn(s, "back");
  Quit(s);
  return world.Run(s.text);
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// The save files of the game's folder by their names in lower case (the file layer matches names
// without regard to case, and writes a new one lower-cased).
std::map<std::string, std::string> Saves(const GameWorld& world) {
  std::map<std::string, std::string> saves;
  for (const auto& e : fs::directory_iterator(world.GameFolder())) {
    std::string name = e.path().filename().string();
    if (e.path().extension() == ".quill3") saves[AsciiLower(name)] = ReadHostFile(e.path().string());
  }
  return saves;
}

std::string SaveOf(const GameWorld& world, const std::string& saveName) {
  auto saves = Saves(world);
  auto it = saves.find(AsciiLower(saveName + ".quill3"));
  return it == saves.end() ? "" : it->second;
}

// A value of a save ("money" gives "n:500"), empty when absent.
std::string SaveValue(const std::string& save, const std::string& path) {
  size_t at = save.find("\n" + path + "=");
  if (at == std::string::npos) return "";
  at += path.size() + 2;
  return save.substr(at, save.find('\n', at) - at);
}

// A text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A value of one section of prefsdump's print ("name" of "user 1").
std::string PrefsValue(const std::string& prefs, const std::string& section, const std::string& key) {
  std::string s = Section(prefs, section), mark = "\n    " + key + " = ";
  size_t at = s.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return s.substr(at, s.find('\n', at) - at);
}

// The preferences of a world as a program of another version left them: `change' writes into
// the store under the install key the game uses. Whole, as that program wrote them: every player
// with the levels it kept, and counted.
void RewritePrefs(const GameWorld& world, void (*change)(TPrefs&)) {
  std::string prefs = world.Prefs(), mark = "current install key: ";
  ASSERT_EQ(prefs.rfind(mark, 0), 0u) << prefs;
  std::string key = prefs.substr(mark.size(), prefs.find('\n') - mark.size());
  ClearSettingsForTest();
  SetSetting("encryptionkey", "Rk47vbnwJAAA");
  SetSetting("installkey", key.c_str());
  ClearFileMap();
  SetDataFolders(world.GameFolder().c_str(), "", "");
  {
    TPrefs store(true);
    change(store);
    for (int u = 0; u < store.GetUserCount(); u++)
      for (auto [key, level] : {std::pair{"soundlevel", 750}, {"musiclevel", 650}, {"ambientlevel", 500}, {"soundoff", 0}})
        if (!store.HasValue(key, u)) store.SetInt(key, level, u, false);
    store.SetInt("usercount", store.GetUserCount(), -1, false);
    store.Save();
  }
  ClearFileMap();
  ClearSettingsForTest();
}

// A world as an older version left it: the game of a first player, with money of $4321, lies in
// the save `oldName' (lower case, as the file layer writes a new name), and the preferences are
// the test's to rewrite (RewritePrefs).
void OldSave(GameWorld& world, const std::string& firstName, const std::string& oldName) {
  Steps first = FirstStart(firstName);
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  std::string save = SaveOf(world, firstName);
  save.replace(save.find("money=n:500"), 11, "money=n:4321");
  std::ofstream(world.GameFolder() + "/" + oldName + ".quill3", std::ios::binary) << save;
  fs::remove(world.GameFolder() + "/" + AsciiLower(firstName) + ".quill3");
}

const std::string kZoeLukasz = "Zo\xC3\xAB \xC5\x81ukasz";                // Zoë Łukasz
const std::string kOmega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";     // Ωμέγα
const std::string kZhanna = "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0";    // Жанна
const std::string kAllThree = "\xC5\x81ukasz " + kOmega + " " + kZhanna;  // Łukasz Ωμέγα Жанна

// Typed through the harness's text as a keyboard types them, the names come back exactly from the
// preferences; their saves are named with their letters (a blank becomes "_"); the profiles list
// and the greeting draw them.
TEST(ProfilesTest, NamesInLatinGreekAndCyrillicAreKeptSavedApartAndDrawn) {
  GameWorld world;
  Steps steps = FirstStart(kZoeLukasz);
  ClickOn(steps, "profiles");
  for (const std::string& name : {kOmega, kZhanna, kAllThree}) NewProfile(steps, name);
  steps.Park().Wait(5).Capture(world.File("profiles.png"));
  ClickOn(steps, "back").Wait(5).Capture(world.File("greeting.png"));
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();

  std::string prefs = world.Prefs();
  const std::string names[] = {kZoeLukasz, kOmega, kZhanna, kAllThree};
  const std::string saveNames[] = {"Zo\xC3\xAB_\xC5\x81ukasz", kOmega, kZhanna, "\xC5\x81ukasz_" + kOmega + "_" + kZhanna};
  EXPECT_EQ(PrefsValue(prefs, "global", "curuser"), "3") << prefs;
  for (int i = 0; i < 4; i++) {
    std::string user = "user " + std::to_string(i);
    EXPECT_EQ(PrefsValue(prefs, user, "name"), names[i]) << prefs;
    EXPECT_EQ(PrefsValue(prefs, user, "savegame"), saveNames[i]) << prefs;
    std::string save = SaveOf(world, saveNames[i]);
    EXPECT_EQ(save.rfind("quill3 save 2\n", 0), 0u) << saveNames[i];
    EXPECT_EQ(save.substr(save.size() - 11), "quill3 end\n") << saveNames[i];
    EXPECT_EQ(SaveValue(save, "saveName"), "s:" + saveNames[i]) << save;
  }
  EXPECT_EQ(Saves(world).size(), 4u);

  ExpectGolden(Frame(world.File("profiles.png")), 800, 600, "tests/e2e/golden/profiles_names.png");
  ExpectGolden(Frame(world.File("greeting.png")), 800, 600, "tests/e2e/golden/profiles_greeting.png");
}

// Pairs of names that were one save name before ("Анна" and "Жора" both "________", "Ada" and
// "ada" one file without case, "Ann Lee" and "Ann_Lee" alike once the blank is a "_"): each
// profile gets a save of its own. On the next start each holds a game of its own (its money),
// and switching through all of them loads and saves each one's own game.
TEST(ProfilesTest, ProfilesWhoseNamesDifferOnlyInNonAsciiCaseOrPunctuationKeepTheirOwnSaves) {
  const std::string anna = "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", zhora = "\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0";
  const std::vector<std::string> names = {anna, zhora, "Ada", "ada", "Ann Lee", "Ann_Lee"};
  const std::vector<std::string> saveNames = {anna, zhora, "Ada", "ada_2", "Ann_Lee", "Ann_Lee_2"};
  GameWorld world;
  Steps steps = FirstStart(names[0]);
  ClickOn(steps, "profiles");
  for (size_t i = 1; i < names.size(); i++) NewProfile(steps, names[i]);
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun first = world.Run(steps.text);
  ASSERT_EQ(first.result.status, 0) << first.result.out << world.Log();

  std::string prefs = world.Prefs();
  for (size_t i = 0; i < names.size(); i++) {
    std::string user = "user " + std::to_string(i);
    EXPECT_EQ(PrefsValue(prefs, user, "name"), names[i]) << prefs;
    EXPECT_EQ(PrefsValue(prefs, user, "savegame"), saveNames[i]) << prefs;
    EXPECT_EQ(SaveValue(SaveOf(world, saveNames[i]), "saveName"), "s:" + saveNames[i]) << saveNames[i];
  }
  ASSERT_EQ(Saves(world).size(), names.size());

  // Each game made different, then every profile chosen in turn (the last made plays at the
  // start): each switch saves the game played and loads the next one's own.
  for (size_t i = 0; i < names.size(); i++) {
    std::string save = SaveOf(world, saveNames[i]), money = "money=n:" + std::to_string(1000 + i);
    ASSERT_NE(save.find("money=n:500"), std::string::npos) << save;
    save.replace(save.find("money=n:500"), 11, money);
    std::ofstream(world.GameFolder() + "/" + AsciiLower(saveNames[i]) + ".quill3", std::ios::binary) << save;
  }
  Steps again;
  again.Park().Wait(10);
  ClickOn(again, "profiles");
  for (size_t i = 0; i < names.size(); i++) ClickOn(again, "profile" + std::to_string(i));
  ClickOn(again, "back");
  Quit(again);
  HarnessRun second = world.Run(again.text);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log();
  prefs = world.Prefs();
  for (size_t i = 0; i < names.size(); i++) {
    std::string save = SaveOf(world, saveNames[i]);
    EXPECT_EQ(SaveValue(save, "money"), "n:" + std::to_string(1000 + i)) << saveNames[i];
    EXPECT_EQ(PrefsValue(prefs, "user " + std::to_string(i), "savegame"), saveNames[i]) << prefs;
  }
  EXPECT_EQ(Saves(world).size(), names.size());
}

// A game played as Ada (a journey to Bean Harbour), a new profile Bob, a game as Bob (a journey
// to Sugar Quay): both saves hold their own journeys and both profiles their own save names. The
// next start goes back to Ada, whose game is loaded again (Play reads Continue) and kept.
TEST(ProfilesTest, AGameAsOneProfileASwitchAndAGameAsAnotherKeepBothGames) {
  GameWorld world;
  Steps steps = FirstStart("Ada");
  Journey(steps, kBeanHarbour, 200);
  ClickOn(steps, "profiles");
  NewProfile(steps, "Bob");
  ClickOn(steps, "back").Capture(world.File("bob_menu.png"));
  Journey(steps, kSugarQuay, 300);
  Quit(steps);
  HarnessRun first = world.Run(steps.text);
  ASSERT_EQ(first.result.status, 0) << first.result.out << world.Log();

  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Ada") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 0", "savegame"), "Ada") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "Bob") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "savegame"), "Bob") << prefs;
  std::string ada = SaveOf(world, "Ada"), bob = SaveOf(world, "Bob");
  EXPECT_EQ(SaveValue(ada, "portName"), "s:bean_harbour") << ada;
  EXPECT_EQ(SaveValue(ada, "portsAvailable.bean_harbour"), "s:factory_stall") << ada;  // her idle coffee factory
  EXPECT_EQ(SaveValue(ada, "saveName"), "s:Ada") << ada;
  EXPECT_EQ(SaveValue(bob, "portName"), "s:sugar_quay") << bob;
  EXPECT_EQ(SaveValue(bob, "portsAvailable.bean_harbour"), "s:new") << bob;  // Bob never went there
  EXPECT_EQ(SaveValue(bob, "saveName"), "s:Bob") << bob;
  EXPECT_NE(SaveValue(ada, "time"), "n:0") << ada;
  EXPECT_NE(SaveValue(bob, "time"), "n:0") << bob;
  // Bob started a new game: the menu offered Play, not Ada's Continue.
  std::vector<uint32_t> bobMenu = Frame(world.File("bob_menu.png"));

  Steps again;
  again.Park().Wait(10).Capture(world.File("bob_again.png"));
  ClickOn(again, "profiles");
  ClickOn(again, "profile0");
  ClickOn(again, "back").Capture(world.File("ada_again.png"));
  Quit(again);
  HarnessRun second = world.Run(again.text);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log();
  EXPECT_EQ(PrefsValue(world.Prefs(), "global", "curuser"), "0") << world.Prefs();
  EXPECT_EQ(SaveOf(world, "Ada"), ada);
  EXPECT_EQ(SaveOf(world, "Bob"), bob);
  // Play reads Continue for both now (each has travelled), and Bob's first menu did not.
  std::vector<uint32_t> bobAgain = Frame(world.File("bob_again.png")), adaAgain = Frame(world.File("ada_again.png"));
  EXPECT_TRUE(Differs(bobMenu, bobAgain, 60, 305, 220, 355));
  EXPECT_FALSE(Differs(bobAgain, adaAgain, 60, 305, 220, 355));
}

// Preferences of a byte-mode version: Zoë's name in Latin-1 with her save "Zo_" as that version
// named it, and Zoe, whose profile that version's switch pointed at the same save. Zoë is greeted
// with her letters (as a Zoë typed now is), her game loads, and the two profiles part: each keeps
// a save of its own, holding the game they shared.
TEST(ProfilesTest, OldPreferencesWithALatin1NameAndASharedSaveStillLoad) {
  GameWorld typed;
  Steps zoe = FirstStart("Zo\xC3\xAB");
  zoe.Park().Wait(5).Capture(typed.File("typed.png"));
  Quit(zoe);
  ASSERT_EQ(typed.Run(zoe.text).result.status, 0);

  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(OldSave(world, "Zoe", "zo_"));
  RewritePrefs(world, [](TPrefs& prefs) {
    prefs.SetString("name", "Zo\xEB", 0, false);
    prefs.SetString("savegame", "Zo_", 0, false);
    prefs.SetString("name", "Zoe", 1, false);
    prefs.SetString("savegame", "Zo_", 1, false);
    prefs.SetInt("curuser", 0, -1, false);
  });

  Steps again;
  again.Park().Wait(10).Capture(world.File("old.png"));
  ClickOn(again, "profiles");
  ClickOn(again, "profile1");
  ClickOn(again, "back");
  Quit(again);
  HarnessRun run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_FALSE(Differs(Frame(typed.File("typed.png")), Frame(world.File("old.png")), 0, kGreetingTop, 800,
                       kGreetingBottom));

  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Zo\xEB") << prefs;  // kept as it was stored
  std::string mine = PrefsValue(prefs, "user 0", "savegame"), theirs = PrefsValue(prefs, "user 1", "savegame");
  EXPECT_NE(AsciiLower(mine), AsciiLower(theirs)) << prefs;
  EXPECT_TRUE(mine == "Zo_" || theirs == "Zo_") << prefs;
  for (const std::string& name : {mine, theirs}) {
    std::string kept = SaveOf(world, name);
    EXPECT_EQ(SaveValue(kept, "money"), "n:4321") << name;
    EXPECT_EQ(SaveValue(kept, "saveName"), "s:" + name) << name;
  }
}

// Ada and Bob, whose profiles an older version pointed at one save, "Shared" (Ada's game, with
// money of $4321); Ada plays. Her game's first save goes under a name of her own, "Shared_2".
void TwoOnASharedSave(GameWorld& world) {
  ASSERT_NO_FATAL_FAILURE(OldSave(world, "Ada", "shared"));
  RewritePrefs(world, [](TPrefs& prefs) {
    prefs.SetString("name", "Ada", 0, false);
    prefs.SetString("savegame", "Shared", 0, false);
    prefs.SetString("name", "Bob", 1, false);
    prefs.SetString("savegame", "Shared", 1, false);
    prefs.SetInt("curuser", 0, -1, false);
  });
}

// That first save of her own is two writes: the save, then its name in the preferences. Killed the
// moment either is in place (SIGKILL, as a crash or a power cut between them leaves it; here at a
// switch to Bob, which saves her game first), her profile names a save that holds her game: the
// shared one until the new one is written, then the new one. Started again, she plays it on.
TEST(ProfilesTest, AProfileOnASharedSaveKeepsItsGameWhereverACrashCutsItsFirstOwnSave) {
  const struct Case {
    const char* killedAfter;
    const char* named;  // Ada's save in the preferences the kill left
  } cases[] = {{"shared_2.quill3", "Shared"}, {"prefs.dat", "Shared_2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("killed after ") + c.killedAfter);
    GameWorld world;
    ASSERT_NO_FATAL_FAILURE(TwoOnASharedSave(world));
    Steps first;
    first.Park().Wait(10);
    ClickOn(first, "profiles");
    first.Add(std::string("killafter ") + c.killedAfter);
    ClickOn(first, "profile1").Add("stall file " + world.File("never"));
    {
      std::unique_ptr<RunningTool> game = world.Start(first.text);
      EXPECT_TRUE(KilledBefore(*game, "stall " + world.File("never"), PlayedMs(first.text)));
    }
    EXPECT_EQ(PrefsValue(world.Prefs(), "user 0", "savegame"), c.named) << world.Prefs();

    Steps again;
    again.Park().Wait(10);
    Quit(again);
    HarnessRun run = world.Run(again.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    const std::string prefs = world.Prefs(), mine = PrefsValue(prefs, "user 0", "savegame");
    EXPECT_EQ(SaveValue(SaveOf(world, mine), "money"), "n:4321") << mine << "\n" << prefs;
    EXPECT_EQ(PrefsValue(prefs, "user 1", "savegame"), "Shared") << prefs;
    EXPECT_EQ(world.Log().find("is missing"), std::string::npos) << world.Log();
  }
}

// That first save written, its name not (a folder stands where the preferences are written
// first; the start tells it): the preferences name the shared save still, so the game held, whose
// save none names, would be lost with a switch. The switch to Bob is refused and told; Ada plays on.
TEST(ProfilesTest, ASwitchWaitsWhileTheNameOfTheSaveWrittenCannotBe) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(TwoOnASharedSave(world));
  fs::create_directories(world.GameFolder() + "/prefs.dat.tmp");
  Steps s;
  s.Park().Wait(10).Locate("noticeok");
  ClickOn(s, "noticeok");
  ClickOn(s, "profiles");
  ClickOn(s, "profile1").Locate("noticeok");
  ClickOn(s, "noticeok");
  ClickOn(s, "back").Add("read welcome");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "noticeok"})) << run.report;
  EXPECT_EQ(ReadText(run.report, "welcome"), "Welcome, Ada!") << run.report;
  EXPECT_EQ(SaveValue(SaveOf(world, "Shared_2"), "money"), "n:4321");
}

// A player deleted after a journey, then a new player of the name again in other case: the new
// one starts a new game (Play, not the deleted one's Continue) under the name, and the deleted
// player's save is gone, kept beside as NAME.quill3.deleted; the next deletion of that name keeps
// its copy beside that one (NAME.quill3.deleted.2), never over it. A save put back by hand under
// the name after is the person's: the next start leaves it where it is.
TEST(ProfilesTest, ADeletedPlayersSaveGoesAndANewPlayerOfTheNameStartsANewGame) {
  GameWorld world;
  Steps steps = FirstStart("Ada");
  ClickOn(steps, "profiles");
  NewProfile(steps, "Bob");
  ClickOn(steps, "back").Capture(world.File("bob_first.png"));
  Journey(steps, kBeanHarbour, 200);
  ClickOn(steps, "profiles");
  DeleteCurrent(steps);
  NewProfile(steps, "bob");
  ClickOn(steps, "back").Capture(world.File("bob_second.png"));
  Quit(steps);
  HarnessRun first = world.Run(steps.text);
  ASSERT_EQ(first.result.status, 0) << first.result.out << world.Log();

  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "bob") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "savegame"), "bob") << prefs;
  std::string bob = SaveOf(world, "bob"), deleted = ReadHostFile(world.GameFolder() + "/bob.quill3.deleted");
  EXPECT_EQ(SaveValue(bob, "portName"), "s:cocoa_cove") << bob;
  EXPECT_EQ(SaveValue(bob, "time"), "n:0") << bob;
  EXPECT_EQ(SaveValue(deleted, "saveName"), "s:Bob") << deleted;
  EXPECT_EQ(SaveValue(deleted, "portName"), "s:bean_harbour") << deleted;
  EXPECT_FALSE(Differs(Frame(world.File("bob_first.png")), Frame(world.File("bob_second.png")), 60, 305, 220, 355));

  HarnessRun second = RunDeletingCurrent(world);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log();
  EXPECT_EQ(PrefsValue(world.Prefs(), "user 1", "name"), "") << world.Prefs();
  EXPECT_EQ(Saves(world).size(), 1u);
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/bob.quill3.deleted"), deleted);
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/bob.quill3.deleted.2"), bob);
  size_t copies = 0;
  for (const auto& e : fs::directory_iterator(world.GameFolder()))
    copies += e.path().filename().string().rfind("bob.quill3.deleted", 0) == 0;
  EXPECT_EQ(copies, 2u);

  // The deletion done, its save's name is forgotten: a save put back by hand under it stays.
  EXPECT_EQ(PrefsValue(world.Prefs(), "global", "deletedsave"), "") << world.Prefs();
  std::ofstream(world.GameFolder() + "/bob.quill3", std::ios::binary) << bob;
  Steps again;
  again.Park().Wait(10);
  Quit(again);
  ASSERT_EQ(world.Run(again.text).result.status, 0) << world.Log();
  EXPECT_EQ(SaveOf(world, "bob"), bob);
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/bob.quill3.deleted.3"));
}

// A deletion is two writes: the preferences without the player (naming her save as deleted), then
// her save set aside. Killed the moment the first is in place (SIGKILL, as a crash or a power cut
// between them leaves it), her save is still under its name; the next start sets it aside as the
// deletion would have, says so in the log and forgets it. The other player's save, and one no
// profile keeps that was left there by hand, stay where they are.
TEST(ProfilesTest, ADeletionCutOffBeforeItsSaveWasSetAsideIsFinishedAtTheNextStart) {
  GameWorld world;
  Steps steps = FirstStart("Ada");
  ClickOn(steps, "profiles");
  NewProfile(steps, "Bob");
  ClickOn(steps, "back");
  Journey(steps, kBeanHarbour, 200);
  Quit(steps);
  HarnessRun first = world.Run(steps.text);
  ASSERT_EQ(first.result.status, 0) << first.result.out << world.Log();
  const std::string bob = SaveOf(world, "Bob"), ada = SaveOf(world, "Ada");
  ASSERT_EQ(SaveValue(bob, "time"), "n:1") << bob;
  std::ofstream(world.GameFolder() + "/carl.quill3", std::ios::binary) << bob;

  Steps cut;
  cut.Park().Wait(10);
  ClickOn(cut, "profiles");
  cut.Add("killafter prefs.dat");
  DeleteCurrent(cut).Add("stall file " + world.File("never"));
  {
    std::unique_ptr<RunningTool> game = world.Start(cut.text);
    EXPECT_TRUE(KilledBefore(*game, "stall " + world.File("never"), PlayedMs(cut.text)));
  }
  EXPECT_EQ(PrefsValue(world.Prefs(), "user 1", "name"), "") << world.Prefs();
  ASSERT_EQ(SaveOf(world, "Bob"), bob);
  ASSERT_FALSE(fs::exists(world.GameFolder() + "/bob.quill3.deleted"));

  Steps again;
  again.Park().Wait(10);
  Quit(again);
  HarnessRun run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{}) << run.report;
  EXPECT_EQ(SaveOf(world, "Bob"), "");
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/bob.quill3.deleted"), bob);
  EXPECT_EQ(SaveOf(world, "Ada"), ada);
  EXPECT_EQ(SaveOf(world, "Carl"), bob);
  const std::string log = world.Log();
  EXPECT_NE(log.find("The save " + world.GameFolder() +
                     "/bob.quill3 of a player deleted as the game last ended is kept aside now, as bob.quill3.deleted"),
            std::string::npos)
      << log;
  EXPECT_EQ(PrefsValue(world.Prefs(), "global", "deletedsave"), "") << world.Prefs();

  // Started once more, nothing more is set aside.
  std::ofstream(world.GameFolder() + "/bob.quill3", std::ios::binary) << bob;
  ASSERT_EQ(world.Run(again.text).result.status, 0) << world.Log();
  EXPECT_EQ(SaveOf(world, "Bob"), bob);
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/bob.quill3.deleted.2"));
}

// The save a first start as `name' leaves after a journey to Bean Harbour (its week counted).
std::string TravelledSave(GameWorld& world, const std::string& name) {
  Steps first = FirstStart(name);
  Journey(first, kBeanHarbour, 200);
  Quit(first);
  EXPECT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  return SaveOf(world, name);
}

// Saves that no profile keeps (left by hand, or by a version that kept a deleted player's) under
// the names a new player's name would give: the new player starts a new game under a name no file
// has, and the files stay as they were.
TEST(ProfilesTest, ANewPlayerNeverStartsOnASaveItDidNotWrite) {
  const std::string xanthi = "\xCE\x9E\xCE\xB1\xCE\xBD\xCE\xB8\xCE\xAE";  // Ξανθή
  GameWorld world;
  const std::string someoneElses = TravelledSave(world, "Ada");
  ASSERT_EQ(SaveValue(someoneElses, "time"), "n:1") << someoneElses;
  for (const std::string& name : {xanthi, xanthi + "_2"})
    std::ofstream(world.GameFolder() + "/" + name + ".quill3", std::ios::binary) << someoneElses;

  Steps steps;
  steps.Park().Wait(10);
  ClickOn(steps, "profiles");
  NewProfile(steps, xanthi);
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(PrefsValue(world.Prefs(), "user 1", "savegame"), xanthi + "_3") << world.Prefs();
  std::string mine = SaveOf(world, xanthi + "_3");
  EXPECT_EQ(SaveValue(mine, "portName"), "s:cocoa_cove") << mine;
  EXPECT_EQ(SaveValue(mine, "time"), "n:0") << mine;
  EXPECT_EQ(SaveOf(world, xanthi), someoneElses);
  EXPECT_EQ(SaveOf(world, xanthi + "_2"), someoneElses);
}

// A per-user folder of more entries than the start's scan lists from it, all of them named to sort
// before the saves: Zoe's save (she has travelled), one no profile keeps under the name a new
// player Zz would take, and Zy's, a player deleted as the game last ended. None of them is listed,
// and each is found on the disk all the same: Zoe's game loads (Play reads Continue) and is written
// back as it was, never taken for missing and written over by a new game; Zz's game goes under a
// name no file has; Zy's save is set aside as the deletion would have.
TEST(ProfilesTest, SavesPastWhatTheScanListsAreFoundOnTheDisk) {
  GameWorld world;
  const std::string played = TravelledSave(world, "Zoe");
  ASSERT_EQ(SaveValue(played, "time"), "n:1") << played;
  RewritePrefs(world, [](TPrefs& prefs) { prefs.SetString("deletedsave", "Zy", -1, false); });
  for (const char* name : {"zz", "zy"}) std::ofstream(world.GameFolder() + "/" + name + ".quill3") << played;
  for (int i = 0; i < kMaxScanEntries + 16; i++) std::ofstream(world.GameFolder() + "/x" + std::to_string(i));

  Steps steps;
  steps.Park().Wait(10).Add("read label0");  // Play's caption, the menu's one layered button
  ClickOn(steps, "profiles");
  NewProfile(steps, "Zz");
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  const std::string log = world.Log(), prefs = world.Prefs();
  ASSERT_NE(log.find("The scan of the folder \"" + world.GameFolder() + "\" stopped"), std::string::npos) << log;
  EXPECT_EQ(ReadText(run.report, "label0"), Label("menu_continue")) << run.report;
  EXPECT_EQ(log.find("is missing; a new game starts"), std::string::npos) << log;
  EXPECT_EQ(SaveOf(world, "Zoe"), played);
  EXPECT_EQ(PrefsValue(prefs, "user 0", "savegame"), "Zoe") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "savegame"), "Zz_2") << prefs;
  EXPECT_EQ(SaveOf(world, "Zz"), played);
  EXPECT_EQ(SaveValue(SaveOf(world, "Zz_2"), "time"), "n:0");
  EXPECT_EQ(SaveOf(world, "Zy"), "");
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/zy.quill3.deleted"), played);
}

// Names of blanks (spaces, no-break and ideographic spaces, a zero-width space) are refused as an
// empty one is, at the first start, for a new player and in a rename: OK stays off and Enter does
// nothing. Blanks around a name are no part of it.
TEST(ProfilesTest, ANameOfBlanksIsRefusedAndBlanksAroundANameGo) {
  const std::string blanks = "  \xC2\xA0\xE3\x80\x80\xE2\x80\x8B ";
  GameWorld world;
  Steps steps;
  steps.Park().Wait(10).Type(blanks).Key(kReturn);
  steps.Locate("nameok", "nameentry");
  steps.Type("\xC2\xA0" "Ada ");
  steps.Locate("nameok");
  steps.Key(kReturn).Wait(10);
  ClickOn(steps, "profiles");
  ClickOn(steps, "newprofile").Type(blanks).Key(kReturn);
  steps.Locate("nameok");
  ClickOn(steps, "namecancel");
  ClickOn(steps, "renameprofile").Key(8).Key(8).Key(8).Type(blanks).Key(kReturn);
  steps.Locate("nameok");
  steps.Type("Bea ").Key(kReturn).Wait(5);
  steps.Locate("nameentry");
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-nameok", "nameentry", "nameok", "-nameok", "-nameok",
                                                         "-nameentry"}))
      << run.report;
  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Bea") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 0", "savegame"), "Ada") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "") << prefs;
}

// The name dialog says why it waits and how long a name may be: Enter on the empty field of the
// first start's Welcome tells that a name must be typed first (a line in red under the field),
// and the count under the field says how many characters of twenty it holds, Full at twenty,
// where the next one is refused. Goldens of both moments.
TEST(ProfilesTest, TheNameDialogSaysWhyOkWaitsAndHowLongANameMayBe) {
  const std::string twenty = "Abcdefghijklmnopqrst";
  GameWorld world;
  Steps steps;
  steps.Park().Wait(10).Capture(world.File("empty.png"));
  steps.Key(kReturn).Wait(5).Capture(world.File("blank.png")).Locate("nameentry");
  steps.Type(twenty).Wait(5).Capture(world.File("full.png"));
  steps.Type("u").Key(kReturn).Wait(10);
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(world.Log().find("#####"), std::string::npos) << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"nameentry"}) << run.report;
  std::vector<uint32_t> empty = Frame(world.File("empty.png")), blank = Frame(world.File("blank.png"));
  EXPECT_TRUE(Differs(empty, blank, 220, 328, 580, 352));
  ExpectGolden(blank, 800, 600, "tests/e2e/golden/profiles_name_blank.png");
  ExpectGolden(Frame(world.File("full.png")), 800, 600, "tests/e2e/golden/profiles_name_full.png");
  EXPECT_EQ(PrefsValue(world.Prefs(), "user 0", "name"), twenty);
}

// The first start's name field keeps the keys: a click on the greyed OK, on the panel and on the
// backdrop beside it, each followed by typing; the letters all reach the field, and the name is
// taken.
TEST(ProfilesTest, AClickElsewhereInTheNameDialogLeavesTheKeysWithItsField) {
  GameWorld world;
  Steps steps;
  steps.Park().Wait(10);
  for (const auto& [click, typed] : {std::pair{"400 376", "A"}, {"220 400", "d"}, {"60 60", "a"}}) {
    steps.Add(std::string("move ") + click).Add(std::string("button left down ") + click);
    steps.Add(std::string("button left up ") + click).Wait(2).Type(typed);
  }
  steps.Key(kReturn).Wait(10);
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Ada") << prefs;
}

// Ctrl+A pressed and let go within one frame, as a quick hand or a busy machine makes it: the
// program hears the whole chord in one go, with Control let go before it takes the A.
Steps& QuickSelectAll(Steps& s) {
  std::string at = "frame " + std::to_string(s.frame) + " key ";
  s.text += at + "17 down\n" + at + "65 down\n" + at + "65 up\n" + at + "17 up\n";
  return s.Wait(2);
}

// A quick Ctrl+A in the first start's name field and in a new player's selects what was typed,
// which the name typed next replaces.
TEST(ProfilesTest, AQuickCtrlASelectsTheNameTyped) {
  GameWorld world;
  Steps steps;
  steps.Park().Wait(10).Type("Ada");
  QuickSelectAll(steps).Type("Bo").Key(kReturn).Wait(10);
  ClickOn(steps, "profiles");
  ClickOn(steps, "newprofile").Type("Cy");
  QuickSelectAll(steps).Type("Di").Key(kReturn).Wait(5);
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Bo") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "Di") << prefs;
}

// Preferences from before names of blanks were refused: a player named with three spaces, whose
// save "___" holds a game, and one with blanks around her name and no save yet. The first shows
// as the default player's name (in the greeting and the list, as a "Player" typed now does) and
// her game loads and stays hers; the second shows without the blanks and saves under her name.
TEST(ProfilesTest, OldPreferencesWithBlankNamesStillLoadAndShow) {
  GameWorld typed;
  Steps player = FirstStart("Player");
  player.Park().Wait(5).Capture(typed.File("greeting.png"));
  ClickOn(player, "profiles");
  NewProfile(player, "Zoe");
  player.Park().Wait(5).Capture(typed.File("list.png"));
  ClickOn(player, "back");
  Quit(player);
  ASSERT_EQ(typed.Run(player.text).result.status, 0);

  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(OldSave(world, "Ann", "___"));
  RewritePrefs(world, [](TPrefs& prefs) {
    prefs.SetString("name", "   ", 0, false);
    prefs.SetString("savegame", "___", 0, false);
    prefs.SetString("name", "\xC2\xA0Zoe ", 1, false);
    prefs.SetInt("curuser", 0, -1, false);
  });

  Steps again;
  again.Park().Wait(10).Capture(world.File("greeting.png"));
  ClickOn(again, "profiles");
  again.Park().Wait(5).Capture(world.File("list.png"));
  ClickOn(again, "profile1");
  ClickOn(again, "back");
  Quit(again);
  HarnessRun run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(world.Log().find("Lua error"), std::string::npos) << world.Log();
  EXPECT_FALSE(Differs(Frame(typed.File("greeting.png")), Frame(world.File("greeting.png")), 0, kGreetingTop, 800,
                       kGreetingBottom));
  EXPECT_FALSE(Differs(Frame(typed.File("list.png")), Frame(world.File("list.png")), 96, 100, 396, 158));

  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "   ") << prefs;  // kept as it was stored
  EXPECT_EQ(PrefsValue(prefs, "user 0", "savegame"), "___") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "savegame"), "Zoe") << prefs;
  EXPECT_EQ(SaveValue(SaveOf(world, "___"), "money"), "n:4321");
  EXPECT_EQ(SaveValue(SaveOf(world, "Zoe"), "saveName"), "s:Zoe");
}

// Ada's save as the game wrote it before saves had a closing line (the format's first version,
// which loads as it always did), a line each (sorted): at Bean Harbour after a journey, with
// money and chocolates of her own.
const char* const kAdasSave[] = {
    "quill3 save 1",
    "factories.chocolate.current=s:truffle",
    "factories.chocolate.production=n:0",
    "factories.coffee.current=s:cappuccino",
    "factories.coffee.production=n:0",
    "factories.coffee.stall=b:true",
    "made.chocolate=n:7",
    "money=n:1234",
    "portName=s:bean_harbour",
    "portsAvailable.bean_harbour=s:open",
    "portsAvailable.cocoa_cove=s:factory",
    "portsAvailable.sugar_quay=s:open",
    "quest=s:first_steps",
    "questTitle=s:Truffles for Sugar Quay",
    "rank=n:1",
    "saveName=s:Ada",
    "supply.beans=n:4",
    "supply.caramel=n:2",
    "supply.cherry=n:0",
    "supply.chocolate=n:0",
    "supply.cinnamon=n:0",
    "supply.cocoa=n:8",
    "supply.cream=n:2",
    "supply.honey=n:0",
    "supply.milk=n:6",
    "supply.mint=n:0",
    "supply.nuts=n:2",
    "supply.sugar=n:6",
    "supply.vanilla=n:0",
    "time=n:1",
};

// A save's text with one of its lines replaced by another text.
std::string TextWith(const std::string& save, const std::string& line, const std::string& instead) {
  std::string text;
  for (const std::string& l : Lines(save)) text += (l == line ? instead : l) + "\n";
  return text;
}

// Ada's save with one of its lines replaced by another text.
std::string AdasSaveWith(const std::string& line, const std::string& instead) {
  std::string save;
  for (const char* l : kAdasSave) save += std::string(l) + "\n";
  return TextWith(save, line, instead);
}

// A start on Ada's save replaced by `text': the notice of a damaged save closed (when there is
// one), Play, a click on the pin of the home port (where the save should leave it), and back to
// the menu and out. Whether the notice was there, whether the port opened, the run's log and the
// save it left.
struct Played {
  bool told = false;
  bool portOpened = false;
  std::string notice;  // its text
  std::string log, saved;
};
Played PlayOnSave(GameWorld& world, const std::string& text, const int home[2]) {
  const std::string save = world.GameFolder() + "/ada.quill3";
  std::ofstream(save, std::ios::binary) << text;
  fs::remove(world.GameFolder() + "/ada.damaged");
  Steps steps;
  steps.Park().Wait(10).Locate("noticeok").Add("read noticetext");
  ClickOn(steps, "noticeok");
  ClickOn(steps, "play");
  steps.Press(home).Park().Wait(30);
  steps.Locate("portmap");
  ClickOn(steps, "portmap");
  ClickOn(steps, "mapmenu");
  Quit(steps);
  HarnessRun run = world.Run(steps.text);
  EXPECT_EQ(run.result.status, 0) << run.result.out << world.Log();
  Played played;
  std::vector<std::string> located = Located(run.report);
  played.told = !located.empty() && located[0] == "noticeok";
  played.portOpened = std::find(located.begin(), located.end(), "portmap") != located.end();
  played.notice = ReadText(run.report, "noticetext");
  played.log = world.Log();
  played.saved = ReadHostFile(save);
  return played;
}

// A world whose one player, Ada, keeps the save "Ada".
void AdasWorld(GameWorld& world) {
  Steps first = FirstStart("Ada");
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
}

constexpr int kCocoaCove[] = {170, 420};

// Ada's save cut at each of its line boundaries in turn (empty, the header alone, ... all but its
// last line), as a copy by hand, a full disk or a sync tool leaves it: each loads into a world
// whose home port opens (hers while the save still names it, else a new game's), the player is
// told in a notice at the start, the log says the save is incomplete, the save as it was is kept
// as ada.damaged (an empty one holds nothing to keep), and the game saved at the end holds every
// line the cut kept (Bean Harbour, visited, shown as the port of her idle coffee factory once the
// map opened) and every value a new game has. The whole save loads without a word.
TEST(ProfilesTest, ASaveCutAtAnyLineLoadsIntoAWorldWhoseHomePortOpens) {
  constexpr size_t kPortNameLine = 8;
  ASSERT_EQ(std::string(kAdasSave[kPortNameLine]).rfind("portName=", 0), 0u);
  GameWorld world;
  AdasWorld(world);
  const std::string damaged = world.GameFolder() + "/ada.damaged";
  const size_t lines = std::size(kAdasSave);
  for (size_t kept = 0; kept <= lines; kept++) {
    SCOPED_TRACE("lines kept: " + std::to_string(kept));
    std::string cut;
    for (size_t i = 0; i < kept; i++) cut += std::string(kAdasSave[i]) + "\n";
    Played played = PlayOnSave(world, cut, kept > kPortNameLine ? kBeanHarbour : kCocoaCove);
    EXPECT_TRUE(played.portOpened);
    EXPECT_EQ(played.told, kept != lines);
    if (kept == lines) {
      EXPECT_EQ(played.log.find("The save"), std::string::npos) << played.log;
      EXPECT_FALSE(fs::exists(damaged));
    } else if (kept == 0) {
      EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is empty; a new game starts"), std::string::npos) << played.log;
      EXPECT_FALSE(fs::exists(damaged));
    } else {
      EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is incomplete; kept as ada.damaged"), std::string::npos)
          << played.log;
      EXPECT_EQ(ReadHostFile(damaged), cut);
    }
    for (size_t i = 1; i < lines; i++) {  // its values (the game writes its own first line)
      std::string line = kAdasSave[i];
      if (line == "portsAvailable.bean_harbour=s:open") line = "portsAvailable.bean_harbour=s:factory_stall";
      if (i < kept) {
        EXPECT_NE(played.saved.find(line + "\n"), std::string::npos) << line << "\n" << played.saved;
      } else if (line.rfind("made.", 0) != 0) {  // a new game has made nothing: the count is gone with the cut
        EXPECT_NE(played.saved.find("\n" + line.substr(0, line.find('=') + 1)), std::string::npos)
            << line << "\n" << played.saved;
      }
    }
  }
}

// Ada's whole save with one line changed: a value of another kind than the game's, a number it
// cannot count with, a home port that is no port, a line that cannot be read. Each is said in
// the log with what it concerns, the save as it was is kept as ada.damaged, the new game's value
// takes the place of the bad one and the home port opens.
TEST(ProfilesTest, ASaveWithABadValueOrLineIsKeptAsideAndPlaysOn) {
  struct Case {
    const char* line;   // of Ada's save
    const char* bad;    // in its place
    const char* fault;  // as the log names it
    const char* after;  // in the save the game left, "" for nothing
  } cases[] = {
      {"money=n:1234", "money=s:lots", "money", "money=n:500"},
      {"money=n:1234", "money=n:1e999", "money", "money=n:500"},  // no finite number
      {"factories.coffee.stall=b:true", "factories.coffee.stall=s:yes", "factories.coffee.stall",
       "factories.coffee.stall=b:true"},
      {"portsAvailable.bean_harbour=s:open", "portsAvailable.bean_harbour=n:3", "portsAvailable.bean_harbour",
       "portsAvailable.bean_harbour=s:new"},
      {"portName=s:bean_harbour", "portName=s:atlantis", "portName", "portName=s:cocoa_cove"},
      // What the works made, by product, as a single number: an empty count; the week's count,
      // which this line took the place of, stays lacking as the save had it.
      {"factories.chocolate.production=n:0", "factories.chocolate.made=n:8", "factories.chocolate.made", ""},
      {"made.chocolate=n:7", "made.chocolate=x:7", "1 unreadable line(s)", ""},
  };
  GameWorld world;
  AdasWorld(world);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    std::string text = AdasSaveWith(c.line, c.bad);
    bool moved = std::string(c.line).rfind("portName=", 0) == 0;
    Played played = PlayOnSave(world, text, moved ? kCocoaCove : kBeanHarbour);
    EXPECT_TRUE(played.portOpened);
    EXPECT_TRUE(played.told);
    EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is incomplete; kept as ada.damaged, a new game's values stand in "
                              "for " + std::string(c.fault) + "\n"),
              std::string::npos)
        << played.log;
    EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), text);
    std::string key = std::string(c.line).substr(0, std::string(c.line).find('=') + 1);
    EXPECT_EQ(played.saved.find(c.bad), std::string::npos) << played.saved;
    if (*c.after)
      EXPECT_NE(played.saved.find("\n" + std::string(c.after) + "\n"), std::string::npos) << played.saved;
    else
      EXPECT_EQ(played.saved.find("\n" + key), std::string::npos) << played.saved;
  }
}

// Ada's save as a newer version of the game would write it (a later format, its first line
// naming it): told as written by a newer version, not as damaged; kept as it is as ada.damaged
// for that version, and a new game played and saved in its place.
TEST(ProfilesTest, ASaveOfANewerVersionIsToldAsSuchAndKept) {
  GameWorld world;
  AdasWorld(world);
  std::string text = "quill3 save 3\n";
  for (size_t i = 1; i < std::size(kAdasSave); i++) text += std::string(kAdasSave[i]) + "\n";
  text += "quill3 end\n";
  Played played = PlayOnSave(world, text, kCocoaCove);
  EXPECT_TRUE(played.told);
  EXPECT_TRUE(played.portOpened);
  ASSERT_FALSE(Label("save_newer").empty());
  EXPECT_NE(played.notice.find(Label("save_newer")), std::string::npos) << played.notice;
  EXPECT_EQ(played.notice.find(Label("save_not_a_save")), std::string::npos) << played.notice;
  EXPECT_NE(played.notice.find("ada.damaged"), std::string::npos) << played.notice;
  EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 was written by a newer version of the game (save format 3); kept as "
                            "ada.damaged, a new game starts"),
            std::string::npos)
      << played.log;
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), text);
  EXPECT_EQ(played.saved.rfind("quill3 save 2\n", 0), 0u) << played.saved;
  EXPECT_NE(played.saved.find("\ntime=n:0\n"), std::string::npos) << played.saved;
}

// Ada's save as the game writes it now, closed by its last line: her save above, twelve weeks on.
std::string AdasClosedSave() {
  std::string text = "quill3 save 2\n";
  for (size_t i = 1; i < std::size(kAdasSave); i++)
    text += std::string(kAdasSave[i]) == "time=n:1" ? "time=n:12\n" : std::string(kAdasSave[i]) + "\n";
  return text + "quill3 end\n";
}

// Ada's closed save cut short near its end, as a copy by hand or a sync tool leaves it: inside
// its last value (time=n:12 cut to time=n:1, no longer taken for a value), after it, inside the
// closing line. Each is said to be incomplete, kept as ada.damaged and played on; what the cut
// kept whole stays. The whole save loads without a word.
TEST(ProfilesTest, ASaveWhoseEndIsLostIsKnownForOne) {
  const std::string whole = AdasClosedSave();
  const size_t end = whole.size() - std::string("quill3 end\n").size();
  struct Case {
    const char* name;
    size_t keep;         // bytes of the whole save
    const char* log;     // "" for none
    const char* time;    // in the save the game left
  } cases[] = {
      {"inside its last value", end - 2, "incomplete (its end is missing); kept as ada.damaged, a new game's values "
                                         "stand in for time\n", "time=n:0"},
      {"after its last value", end, "incomplete (its end is missing); kept as ada.damaged\n", "time=n:12"},
      {"inside its closing line", end + 6, "incomplete (its end is missing); kept as ada.damaged\n", "time=n:12"},
      {"nowhere", whole.size(), "", "time=n:12"},
  };
  GameWorld world;
  AdasWorld(world);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = whole.substr(0, c.keep);
    Played played = PlayOnSave(world, text, kBeanHarbour);
    EXPECT_TRUE(played.portOpened);
    EXPECT_EQ(played.told, *c.log != 0);
    if (*c.log) {
      EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is " + std::string(c.log)), std::string::npos) << played.log;
      EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), text);
    } else {
      EXPECT_EQ(played.log.find("The save"), std::string::npos) << played.log;
      EXPECT_FALSE(fs::exists(world.GameFolder() + "/ada.damaged"));
    }
    EXPECT_NE(played.saved.find("\n" + std::string(c.time) + "\n"), std::string::npos) << played.saved;
    EXPECT_NE(played.saved.find("\nmoney=n:1234\n"), std::string::npos) << played.saved;
    EXPECT_EQ(played.saved.substr(played.saved.size() - 11), "quill3 end\n") << played.saved;
  }
}

// A save whose coffee factory has run (fourteen cappuccinos: no stall, as a factory that ran has
// none) and which lacks its rank: the rank alone is said and filled in; the coffee factory stays
// one that ran.
TEST(ProfilesTest, ASaveFilledInKeepsWhatItLackedOnPurpose) {
  std::string text;
  for (const char* line : kAdasSave) {
    std::string l = line;
    if (l == "factories.coffee.stall=b:true" || l == "rank=n:1") continue;
    text += (l == "factories.coffee.production=n:0" ? "factories.coffee.production=n:14" : l) + "\n";
  }
  GameWorld world;
  AdasWorld(world);
  Played played = PlayOnSave(world, text, kBeanHarbour);
  EXPECT_TRUE(played.portOpened);
  EXPECT_TRUE(played.told);
  EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is incomplete; kept as ada.damaged, a new game's values stand in "
                            "for rank\n"),
            std::string::npos)
      << played.log;
  EXPECT_NE(played.saved.find("\nrank=n:1\n"), std::string::npos) << played.saved;
  EXPECT_NE(played.saved.find("\nfactories.coffee.production=n:14\n"), std::string::npos) << played.saved;
  EXPECT_EQ(played.saved.find("factories.coffee.stall"), std::string::npos) << played.saved;
}

// Ada's whole save with a value the game cannot have written there: a week below 0 or between
// two, money below nothing or of cents, numbers past any the game counts to, a rank the ledger has
// no name for, a count below nothing, a port's state the map does not know, a product the game
// does not make, and, where a new game has no value, a count or a yes-or-no of another kind;
// reward plays below nothing or beyond what a game can win (the quest's three picks); a value
// given twice; a number written in another form than the game's, a NUL byte in a value; lines
// after the save's closing line (whose week is not taken). Each is said in the log by its path (or
// the lines), the save as it was is kept as ada.damaged, the player told (the week and money the
// game goes on with), and the game played on with the new game's value there (none where a new
// game has none); the home port opens.
TEST(ProfilesTest, ASaveWithAValueTheGameCannotHaveWrittenIsKeptAsideAndPlaysOn) {
  using namespace std::string_literals;
  struct Case {
    const char* line;    // of Ada's save
    std::string bad;     // in its place
    const char* fault;   // as the log names it
    const char* after;   // in the save the game left, "" for no value there
    const char* goesOn;  // the week and money the notice names
    bool closed = false;  // in her save as the game writes it now (AdasClosedSave) rather than her first
  } cases[] = {
      {"time=n:1", "time=n:-5", "time", "time=n:0", "week 0 with $1,234"},
      {"time=n:1", "time=n:1.5", "time", "time=n:0", "week 0 with $1,234"},
      {"time=n:1", "time=n:4294967296", "time", "time=n:0", "week 0 with $1,234"},
      {"money=n:1234", "money=n:-20", "money", "money=n:500", "week 1 with $500"},
      {"money=n:1234", "money=n:12.75", "money", "money=n:500", "week 1 with $500"},
      {"money=n:1234", "money=n:1e300", "money", "money=n:500", "week 1 with $500"},
      {"money=n:1234", "money=n:-1e999", "money", "money=n:500", "week 1 with $500"},
      {"rank=n:1", "rank=n:0", "rank", "rank=n:1", "week 1 with $1,234"},
      {"rank=n:1", "rank=n:7", "rank", "rank=n:1", "week 1 with $1,234"},
      {"supply.cocoa=n:8", "supply.cocoa=n:-3", "supply.cocoa", "supply.cocoa=n:8", "week 1 with $1,234"},
      {"factories.chocolate.production=n:0", "factories.chocolate.production=n:2.5", "factories.chocolate.production",
       "factories.chocolate.production=n:0", "week 1 with $1,234"},
      {"made.chocolate=n:7", "made.chocolate=n:-7", "made.chocolate", "", "week 1 with $1,234"},
      {"made.chocolate=n:7", "made.chocolate=s:seven", "made.chocolate", "", "week 1 with $1,234"},
      {"portsAvailable.sugar_quay=s:open", "portsAvailable.sugar_quay=s:ajar", "portsAvailable.sugar_quay",
       "portsAvailable.sugar_quay=s:open", "week 1 with $1,234"},
      {"factories.chocolate.current=s:truffle", "factories.chocolate.current=s:brick", "factories.chocolate.current",
       "factories.chocolate.current=s:truffle", "week 1 with $1,234"},
      {"quest=s:first_steps", "quest=s:first_steps\nquestDone=s:yes", "questDone", "", "week 1 with $1,234"},
      {kAdasSave[1], "awards.crates=n:-3\n"s + kAdasSave[1], "awards.crates", "", "week 1 with $1,234"},
      {kAdasSave[1], "awards.slots=n:-1\n"s + kAdasSave[1], "awards.slots", "", "week 1 with $1,234"},
      {kAdasSave[1], "awards.crates=n:4\n"s + kAdasSave[1], "awards.crates", "", "week 1 with $1,234"},
      {kAdasSave[1], "awards.crates=n:2147483647\n"s + kAdasSave[1], "awards.crates", "", "week 1 with $1,234"},
      {"time=n:1", "time=n:3\ntime=n:9", "time", "time=n:0", "week 0 with $1,234"},
      {"supply.cocoa=n:8", "supply.cocoa=n:3\nsupply.cocoa=n:5", "supply.cocoa", "supply.cocoa=n:8",
       "week 1 with $1,234"},
      {"time=n:1", "time=n:1e3", "time", "time=n:0", "week 0 with $1,234"},
      {"money=n:1234", "money=n:1234.0", "money", "money=n:500", "week 1 with $500"},
      {"rank=n:1", "rank=n:+2", "rank", "rank=n:1", "week 1 with $1,234"},
      {"supply.cocoa=n:8", "supply.cocoa=n: 3", "supply.cocoa", "supply.cocoa=n:8", "week 1 with $1,234"},
      {"made.chocolate=n:7", "made.chocolate=n:7.0", "made.chocolate", "", "week 1 with $1,234"},
      {"time=n:1", "time=n:1\0" "9"s, "time", "time=n:0", "week 0 with $1,234"},
      {"questTitle=s:Truffles for Sugar Quay", "questTitle=s:Truffles\0 for Sugar Quay"s, "questTitle",
       "questTitle=s:Truffles for Sugar Quay", "week 1 with $1,234"},
      // Already told as a line that cannot be read, as every number of a form the game does not read.
      {"money=n:1234", "money=n:0x4d2", "money, 1 unreadable line(s)", "money=n:500", "week 1 with $500"},
      {"quill3 end", "quill3 end\ntime=n:99", "1 line(s) after its end", "time=n:12", "week 12 with $1,234", true},
  };
  GameWorld world;
  AdasWorld(world);
  for (const Case& c : cases) {
    std::string shown = c.bad;
    std::replace(shown.begin(), shown.end(), '\0', '@');
    SCOPED_TRACE(shown);
    std::string text = c.closed ? TextWith(AdasClosedSave(), c.line, c.bad) : AdasSaveWith(c.line, c.bad);
    Played played = PlayOnSave(world, text, kBeanHarbour);
    EXPECT_TRUE(played.portOpened);
    EXPECT_TRUE(played.told);
    EXPECT_NE(played.notice.find(c.goesOn), std::string::npos) << played.notice;
    EXPECT_NE(played.log.find("The save " + world.GameFolder() + "/ada.quill3 is incomplete; kept as ada.damaged, a new game's values stand in "
                              "for " + std::string(c.fault) + "\n"),
              std::string::npos)
        << played.log;
    EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), text);
    EXPECT_EQ(played.saved.find(c.bad + "\n"), std::string::npos) << played.saved;
    if (*c.after)
      EXPECT_NE(played.saved.find("\n" + std::string(c.after) + "\n"), std::string::npos) << played.saved;
    else
      EXPECT_EQ(played.saved.find("\n" + std::string(c.fault) + "="), std::string::npos) << played.saved;
  }
}

// Ada's save with its lines ended as a Windows editor ends them (CR LF), all of them or every other
// one: read whole, without a word, with every value it holds.
TEST(ProfilesTest, ASaveWhoseLinesEndInCrLfLoadsWhole) {
  GameWorld world;
  AdasWorld(world);
  for (bool all : {true, false}) {
    SCOPED_TRACE(all ? "every line" : "every other line");
    std::string text;
    int n = 0;
    for (const std::string& line : Lines(AdasClosedSave())) text += line + (all || n++ % 2 ? "\r\n" : "\n");
    Played played = PlayOnSave(world, text, kBeanHarbour);
    EXPECT_TRUE(played.portOpened);
    EXPECT_FALSE(played.told) << played.notice;
    EXPECT_EQ(played.log.find("The save"), std::string::npos) << played.log;
    EXPECT_FALSE(fs::exists(world.GameFolder() + "/ada.damaged"));
    for (const std::string& line : Lines(AdasClosedSave())) {
      if (line.rfind("quill3 save", 0) == 0 || line == "portsAvailable.bean_harbour=s:open") continue;
      EXPECT_NE(played.saved.find(line + "\n"), std::string::npos) << line << "\n" << played.saved;
    }
    EXPECT_EQ(played.saved.find('\r'), std::string::npos) << played.saved;
  }
}

// A profile whose save is gone (deleted by hand) or is a folder (no save file either): the game
// notes it in the log and starts a new game under that name; a folder in the way is told to the
// player too, at the start, since the game cannot be saved while it is there.
TEST(ProfilesTest, AProfileWhoseSaveIsMissingSaysSo) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "gone");
    GameWorld world;
    AdasWorld(world);
    const std::string save = world.GameFolder() + "/ada.quill3";
    fs::remove(save);
    if (folder) fs::create_directory(save);
    Steps steps;
    steps.Park().Wait(10).Locate("noticeok");
    ClickOn(steps, "noticeok");
    Quit(steps);
    HarnessRun run = world.Run(steps.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    std::string log = world.Log();
    EXPECT_NE(log.find(folder ? "The save " + world.GameFolder() + "/ada.quill3 of Ada is a folder; a new game starts under that name"
                              : "The save " + world.GameFolder() + "/ada.quill3 of Ada is missing; a new game starts"),
              std::string::npos)
        << log;
    const std::vector<std::string> told{"noticeok"}, none{"-noticeok", "-noticeok"};
    EXPECT_EQ(Located(run.report), folder ? told : none) << run.report;
    // A note, not an error: nothing of it on standard error.
    EXPECT_EQ(run.result.out.find("The save"), std::string::npos) << run.result.out;
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
  }
}

// A switch refused because the game played cannot be saved (a folder stands where its save is
// first written), while the players could be: the notice says that the game could not be saved,
// why and where, and that the players have not been changed, never that the players could not be
// saved. Ada plays on, as the preferences say.
TEST(ProfilesTest, ASwitchRefusedForTheGamesSaveSaysItWasTheGame) {
  GameWorld world;
  Steps first = FirstStart("Ada");
  ClickOn(first, "profiles");
  NewProfile(first, "Bob");
  ClickOn(first, "profile0");
  ClickOn(first, "back");
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  const std::string inTheWay = world.GameFolder() + "/ada.quill3.tmp";
  fs::create_directories(inTheWay + "/inside");

  Steps s;
  s.Park().Wait(10);
  ClickOn(s, "profiles");
  ClickOn(s, "profile1").Locate("noticeok").Add("read noticetext").Add("read noticeplace");
  ClickOn(s, "noticeok");
  ClickOn(s, "back");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
  std::string told = Label("profiles_game_failed");
  ASSERT_NE(told.find("%1%"), std::string::npos) << told;
  told.replace(told.find("%1%"), 3, Label("save_reason_tmpfolder"));
  EXPECT_EQ(ReadText(run.report, "noticetext"), told);
  EXPECT_EQ(told.rfind("Your game could not be saved: a folder stands where the file is first written. ", 0), 0u)
      << told;
  EXPECT_EQ(ReadText(run.report, "noticeplace"), inTheWay);
  const std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "global", "curuser"), "0") << prefs;
  EXPECT_TRUE(fs::is_directory(inTheWay + "/inside"));
}

// A new player whose save was never written (a folder stands where it is first written), deleted:
// the deletion goes on, and nothing is said of a save to keep aside, since there is none, nor of
// the save that failed as the deletion began: that game went with its player.
TEST(ProfilesTest, APlayerWhoseSaveWasNeverWrittenIsDeletedWithoutAWordOfIt) {
  GameWorld world;
  Steps first = FirstStart("Ada");
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  fs::create_directories(world.GameFolder() + "/bob.quill3.tmp");

  Steps s;
  s.Park().Wait(10);
  ClickOn(s, "profiles");
  NewProfile(s, "Bob");
  DeleteCurrent(s).Locate("noticeok");
  ClickOn(s, "back");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"-noticeok"}) << run.report;
  const std::string log = world.Log();
  EXPECT_NE(log.find("Could not save " + world.GameFolder() + "/bob.quill3: a folder stands where its file is first "
                     "written"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Could not keep " + world.GameFolder() + "/bob.quill3 aside"), std::string::npos) << log;
  EXPECT_EQ(log.find("The save " + world.GameFolder() + "/bob.quill3 of a deleted player"), std::string::npos) << log;
  const std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Ada") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "") << prefs;
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/bob.quill3.deleted"));
}

// A player whose game cannot be saved (a folder stands where its save is first written), deleted
// while it plays: the save that failed as the deletion began is not told afterwards, whether a
// failure of that game's saves was told before or not, since the game went with its player. The
// next player's save that fails (a folder of its own in the way) is told, with its own place.
TEST(ProfilesTest, ADeletedPlayersFailedSaveIsNotToldAndTheNextPlayersIs) {
  const struct {
    const char* name;
    bool toldBefore;  // the deleted player's save failed and was told before the deletion
  } cases[] = {{"never told", false}, {"told before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameWorld world;
    Steps first = FirstStart("Ada");
    ClickOn(first, "profiles");
    NewProfile(first, "Bob");
    ClickOn(first, "back");
    Quit(first);
    ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
    const std::string bobs = world.GameFolder() + "/bob.quill3.tmp", adas = world.GameFolder() + "/ada.quill3.tmp";
    fs::create_directories(bobs);
    fs::create_directories(adas);

    Steps s;
    s.Park().Wait(10);
    // The rewards, left: the game is saved there.
    auto saveFromTheRewards = [&] {
      ClickOn(s, "rewards");
      s.Key(27).Wait(20).Locate("noticeok").Add("read noticeplace");
      ClickOn(s, "noticeok");
    };
    if (c.toldBefore) saveFromTheRewards();
    ClickOn(s, "profiles");
    DeleteCurrent(s).Locate("noticeok");
    ClickOn(s, "back");
    saveFromTheRewards();
    Quit(s);
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    const std::vector<std::string> told =
        c.toldBefore ? std::vector<std::string>{"noticeok", "-noticeok", "noticeok"}
                     : std::vector<std::string>{"-noticeok", "noticeok"};
    EXPECT_EQ(Located(run.report), told) << run.report;
    const std::vector<std::string> places = c.toldBefore ? std::vector<std::string>{bobs, adas}
                                                         : std::vector<std::string>{adas};
    EXPECT_EQ(ReadTexts(run.report, "noticeplace"), places) << run.report;
    const std::string prefs = world.Prefs();
    EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Ada") << prefs;
    EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "") << prefs;
  }
}

// Deleting a player whose game has a week in it, on a full disk: the preferences cannot be
// written, so nothing changes (the profile and its save stay, no copy set aside), the player is
// told, and a switch to another player is refused and told too (the game held could not be
// saved). Started again, the profile and its week are there; deleted with room, both go.
TEST(ProfilesTest, ADeletionOnAFullDiskChangesNothingAndWithRoomTakesBoth) {
  GameWorld world;
  Steps steps = FirstStart("a\\b");
  ClickOn(steps, "profiles");
  NewProfile(steps, "Bob");
  ClickOn(steps, "profile0");
  ClickOn(steps, "back");
  Journey(steps, kBeanHarbour, 200);
  ClickOn(steps, "profiles");
  steps.Add("diskfull on");
  DeleteCurrent(steps).Locate("noticeok");
  ClickOn(steps, "noticeok");
  ClickOn(steps, "profile1").Locate("noticeok");
  ClickOn(steps, "noticeok");
  steps.Add("diskfull off");
  ClickOn(steps, "back");
  Quit(steps);
  HarnessRun first = world.Run(steps.text);
  ASSERT_EQ(first.result.status, 0) << first.result.out << world.Log();
  EXPECT_EQ(Located(first.report), (std::vector<std::string>{"noticeok", "noticeok"})) << first.report;
  std::string prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "global", "curuser"), "0") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "a\\b") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 0", "savegame"), "a_b") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "Bob") << prefs;
  EXPECT_EQ(SaveValue(SaveOf(world, "a_b"), "time"), "n:1");
  EXPECT_FALSE(fs::exists(world.GameFolder() + "/a_b.quill3.deleted"));

  HarnessRun second = RunDeletingCurrent(world);
  ASSERT_EQ(second.result.status, 0) << second.result.out << world.Log();
  prefs = world.Prefs();
  EXPECT_EQ(PrefsValue(prefs, "user 0", "name"), "Bob") << prefs;
  EXPECT_EQ(PrefsValue(prefs, "user 1", "name"), "") << prefs;
  EXPECT_EQ(SaveOf(world, "a_b"), "");
  EXPECT_EQ(SaveValue(ReadHostFile(world.GameFolder() + "/a_b.quill3.deleted"), "time"), "n:1");
}

}  // namespace
