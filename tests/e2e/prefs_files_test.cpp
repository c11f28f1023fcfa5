// End to end: preferences that could not be read whole are never replaced by less. A file the
// player may not read (another user owns it, as a run under sudo leaves it): the game, run as
// that player (setpriv), tells at start what could not be read and where, goes on without the
// players, and writes nothing over it or over the saves. A file cut at a chunk boundary (it reads
// as whole, one player short): kept as "prefs.dat.damaged" before the start saves over it, and
// said in the log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/other_user.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

Steps FirstStart(const std::string& name) {
  Steps s;
  s.Park().Wait(10).Type(name).Key(kReturn).Wait(10);
  return s;
}

Steps& Quit(Steps& s) { return ClickOn(s, "quit").Wait(20).Add("quit 3"); }

// Where the chunk holding a player's section begins ("USER" with the index player + 1).
size_t UserChunk(const std::string& file, int player) {
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; i++) length |= (uint32_t)(uint8_t)file[at + 4 + i] << (8 * i);
    if (file.compare(at, 4, "USER") == 0 && length == 2 && (uint8_t)file[at + 8] == player + 1) return at;
    at += 8 + length;
  }
  return std::string::npos;
}

TEST(PrefsFilesTest, UnreadablePreferencesAreToldAndLeftAlone) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  GameWorld world(ProgramFrom::kOtherUserCopy);
  Steps first = FirstStart("Ada");
  Quit(first);
  HarnessRun made = world.Run(first.text);
  ASSERT_EQ(made.result.status, 0) << made.result.out;
  const std::string prefsPath = world.GameFolder() + "/prefs.dat", savePath = world.GameFolder() + "/ada.quill3";
  const std::string prefs = ReadHostFile(prefsPath), save = ReadHostFile(savePath);
  ASSERT_FALSE(prefs.empty());
  ASSERT_FALSE(save.empty());

  // The player owns the folders; the preferences are root's, mode 600.
  GiveFolders(world.Folders(), kOtherUserId);
  ASSERT_EQ(chown(prefsPath.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(prefsPath.c_str(), 0600), 0);
  Steps s;
  s.Park().Wait(10).Locate("prefstitle", "prefspath", "prefsok").Capture(world.File("unreadable.png"));
  ClickOn(s, "prefsok");
  s.Locate("nameentry").Type("Ada").Key(kReturn).Wait(10);
  s.Locate("profiles");
  Quit(s);
  HarnessRun run = world.RunAsOtherUser(s.text);
  GiveFolders(world.Folders(), 0);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();

  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"prefstitle", "prefspath", "prefsok", "nameentry", "profiles"}))
      << run.report;
  // Nothing written over the file or the save; no copy of what could not be read.
  EXPECT_EQ(ReadHostFile(prefsPath), prefs);
  EXPECT_EQ(ReadHostFile(savePath), save);
  EXPECT_FALSE(fs::exists(prefsPath + ".damaged"));
  EXPECT_FALSE(fs::exists(prefsPath + ".tmp"));
  std::string log = world.Log();
  EXPECT_NE(log.find("Prefs: " + prefsPath + " is there but cannot be read"), std::string::npos) << log;
  EXPECT_NE(log.find("Prefs: not saved: " + prefsPath + " is left as it is"), std::string::npos) << log;
  // The new player's game went to a save of its own.
  EXPECT_TRUE(fs::exists(world.GameFolder() + "/ada_2.quill3")) << log;

  // Readable again, it holds Ada as she was, and no word of it is said.
  Steps again;
  again.Park().Wait(10).Locate("prefsok", "profiles");
  Quit(again);
  HarnessRun back = world.Run(again.text);
  ASSERT_EQ(back.result.status, 0) << back.result.out;
  EXPECT_EQ(Located(back.report), (std::vector<std::string>{"-prefsok", "profiles"})) << back.report;
  EXPECT_EQ(world.Log().find("cannot be read"), std::string::npos) << world.Log();
}

TEST(PrefsFilesTest, PreferencesCutAtAChunkBoundaryAreKeptBeforeTheStartSavesOverThem) {
  GameWorld world;
  Steps three = FirstStart("Ada");
  ClickOn(three, "profiles");
  for (const char* name : {"Bea", "Cid"}) ClickOn(three, "newprofile").Type(name).Key(kReturn).Wait(5);
  ClickOn(three, "profile0");
  ClickOn(three, "back");
  Quit(three);
  HarnessRun made = world.Run(three.text);
  ASSERT_EQ(made.result.status, 0) << made.result.out;
  const std::string prefsPath = world.GameFolder() + "/prefs.dat";
  const std::string whole = ReadHostFile(prefsPath);
  ASSERT_NE(world.Prefs().find("name = Cid"), std::string::npos) << world.Prefs();

  // Cut before Cid's section: Ada, the current player, and Bea are read whole; Cid is gone.
  size_t cut = UserChunk(whole, 2);
  ASSERT_NE(cut, std::string::npos);
  std::ofstream(prefsPath, std::ios::binary) << whole.substr(0, cut);
  Steps s;
  s.Park().Wait(10).Locate("prefsok");
  ClickOn(s, "prefsok");
  s.Locate("profiles");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"prefsok", "profiles"})) << run.report;
  EXPECT_TRUE(ReadHostFile(prefsPath + ".damaged") == whole.substr(0, cut));
  std::string log = world.Log();
  EXPECT_NE(log.find("Prefs: " + prefsPath + " is incomplete (1 of its 3 players are missing); what it holds is read"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Prefs: the damaged file is kept as " + prefsPath + ".damaged"), std::string::npos) << log;
  // Cid's save is where it was.
  EXPECT_TRUE(fs::exists(world.GameFolder() + "/cid.quill3"));
}

// Three players, Cid (the last) current, each with a save; the preferences cut inside Cid's section
// before his name, inside the global section, inside Cid's last entry, and emptied. Each start
// tells the player the file was damaged (with the copy kept, but for the empty one) and goes on
// as a first start does with what is left: the players left offered (Ada chosen), or a name
// asked (Dee), or Cid's game as it was. Never a player without a name, in the game or in the file
// it writes; the saves of the players lost stay as they were, and none is taken by another name.
TEST(PrefsFilesTest, PreferencesCutAnywhereStartAsAFirstStartDoesWithWhatIsLeft) {
  GameWorld world;
  Steps three = FirstStart("Ada");
  ClickOn(three, "profiles");
  for (const char* name : {"Bea", "Cid"}) ClickOn(three, "newprofile").Type(name).Key(kReturn).Wait(5);
  ClickOn(three, "back");
  Quit(three);
  ASSERT_EQ(world.Run(three.text).result.status, 0);
  const std::string folder = world.GameFolder(), prefsPath = folder + "/prefs.dat";
  const std::string whole = ReadHostFile(prefsPath);
  ASSERT_NE(world.Prefs().find("curuser = 2"), std::string::npos) << world.Prefs();
  std::map<std::string, std::string> saves;
  for (const char* name : {"ada", "bea", "cid"}) saves[name] = ReadHostFile(folder + "/" + name + ".quill3");
  ASSERT_FALSE(saves["cid"].empty());
  const size_t cid = UserChunk(whole, 2), global = UserChunk(whole, -1);
  ASSERT_NE(cid, std::string::npos);
  ASSERT_NE(global, std::string::npos);
  struct Case {
    const char* name;
    size_t keep;
    const char* next;  // the window after the notice
    std::vector<std::string> players;
    const char* current;
  } cases[] = {
      // USER (10 bytes), then the first entry, the save's name, cut inside.
      {"inside the current player's section", cid + 10 + 12, "profile0", {"Ada", "Bea"}, "Ada"},
      {"inside the global section", global + 10 + 12, "nameentry", {"Dee"}, "Dee"},
      {"inside the last entry", whole.size() - 4, "play", {"Ada", "Bea", "Cid"}, "Cid"},
      {"empty", 0, "nameentry", {"Dee"}, "Dee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "logfile.txt") fs::remove(e.path());
    for (const auto& [name, save] : saves) std::ofstream(folder + "/" + name + ".quill3", std::ios::binary) << save;
    const std::string cut = whole.substr(0, c.keep);
    std::ofstream(prefsPath, std::ios::binary) << cut;
    Steps s;
    s.Park().Wait(10).Locate("prefsok");
    ClickOn(s, "prefsok");
    s.Locate(c.next);
    if (std::string(c.next) == "profile0") ClickOn(s, "profile0");
    if (std::string(c.next) == "nameentry") s.Type("Dee").Key(kReturn).Wait(10);
    s.Locate("play");
    Quit(s);
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    EXPECT_EQ(Located(run.report), (std::vector<std::string>{"prefsok", c.next, "play"})) << run.report;
    if (c.keep > 0) {
      EXPECT_TRUE(ReadHostFile(prefsPath + ".damaged") == cut);
    } else {
      EXPECT_FALSE(fs::exists(prefsPath + ".damaged"));
      EXPECT_NE(world.Log().find("Prefs: " + prefsPath + " is empty"), std::string::npos) << world.Log();
    }
    // The players as the game wrote them back, each with a name, the one playing current.
    std::string prefs = world.Prefs();
    for (size_t u = 0; u < c.players.size(); u++) {
      EXPECT_NE(prefs.find("[user " + std::to_string(u) + "]\n    ambientlevel = 500\n    musiclevel = 650\n"
                           "    name = " + c.players[u] + "\n"),
                std::string::npos)
          << prefs;
      if (c.players[u] == c.current) {
        EXPECT_NE(prefs.find("curuser = " + std::to_string(u) + "\n"), std::string::npos) << prefs;
      }
    }
    EXPECT_EQ(prefs.find("[user " + std::to_string(c.players.size()) + "]"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("name = \n"), std::string::npos) << prefs;
    // The saves of the players the file lost stay as they were; a new name has one of its own.
    for (const auto& [name, save] : saves) EXPECT_EQ(ReadHostFile(folder + "/" + name + ".quill3"), save) << name;
    if (std::string(c.current) == "Dee") {
      EXPECT_TRUE(fs::exists(folder + "/dee.quill3"));
    }
  }
}

}  // namespace
