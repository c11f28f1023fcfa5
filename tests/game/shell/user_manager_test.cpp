// The player profiles inside the real platform: the current user's rules, new and deleted
// players, the sound-off switch and what it does to the framework's master volume, a damaged
// stored user, the full-screen choice and the way back to the main menu; preferences cut at a
// chunk boundary (which read as whole) kept aside before they are saved over, and preferences of
// an older version read without being taken for damaged. Script functions are
// called from the window script, as the game's scripts call them.
#include "game/shell/user_manager.h"

#include <filesystem>
#include <fstream>

#include "core/base/file.h"
#include "core/base/file_bounds.h"
#include "core/base/game_state.h"
#include "core/base/hiscore.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "core/graphics/sound/sound_manager.h"
#include "core/script/lua_function.h"
#include "core/windows/message.h"
#include "game/shell/save_failures.h"
#include "platform/test_control.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/support/host_file.h"

namespace {

class UserManagerTest : public ShellFixture {
 protected:
  // A manager over preferences that start empty (or as `seed' leaves them).
  static UserManager* Fresh(void (*seed)(TPrefs&) = nullptr) {
    UserManager::Destroy();
    std::filesystem::remove(std::string(GetUserFolder().c_str()) + "/prefs.dat");
    if (seed) {
      TPrefs prefs(true);
      seed(prefs);
    }
    UserManager::Create();
    return UserManager::Get();
  }
  static int Number(const std::string& expression) {
    Run("gNumber = " + expression);
    return std::stoi(Global("gNumber"));
  }
  static void AddUsers(std::initializer_list<const char*> names) {
    for (const char* name : names) Run(std::string("CreateNewUser('") + name + "')");
  }
};

TEST_F(UserManagerTest, OnlyNoUserOrAnExistingOneBecomesCurrent) {
  struct Case {
    const char* argument;
    int current;  // after SetCurrentUser(argument), from current user 1 of 2
  };
  const Case cases[] = {
      {"0", 0}, {"1", 1}, {"-1", -1}, {"2", 1}, {"-5", 1}, {"0.7", 0}, {"1e300", 1}, {"-1e300", 1}, {"0/0", 0},
  };
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    // No users: 0 is no user either, and the name operations read user 0.
    Run("SetCurrentUser(0)");
    EXPECT_EQ(Number("GetCurrentUser()"), -1);
    EXPECT_EQ(Global("GetCurrentUserName"), "function");
    Run("gName = GetCurrentUserName()");
    EXPECT_EQ(Global("gName"), "");
    AddUsers({"Ada", "Bob"});
    for (const Case& c : cases) {
      Run("SetCurrentUser(1)");
      Run(std::string("SetCurrentUser(") + c.argument + ")");
      EXPECT_EQ(Number("GetCurrentUser()"), c.current) << c.argument;
      EXPECT_EQ(users->GetPrefs()->GetInt("curuser", 99, -1), c.current) << c.argument;
    }
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, ANewUserBecomesCurrentWithTheLevelsOfTheOnePlaying) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    AddUsers({"Ada"});
    EXPECT_EQ(Number("GetCurrentUser()"), 0);
    // The first takes the defaults, as the global section reads them.
    for (auto [key, value] : {std::pair{"soundlevel", 750}, {"musiclevel", 650}, {"ambientlevel", 500}, {"soundoff", 0}})
      EXPECT_EQ(users->GetUserInt(key, -7, 0), value) << key;
    users->SetUserInt("soundlevel", 300, 0);
    users->SetUserInt("soundoff", 1, 0);
    AddUsers({"Bob"});
    EXPECT_EQ(Number("GetCurrentUser()"), 1);
    EXPECT_EQ(users->GetUserInt("soundlevel", -7, 1), 300);
    EXPECT_EQ(users->GetUserInt("soundoff", -7, 1), 1);
    Run("gName = GetCurrentUserName()");
    EXPECT_EQ(Global("gName"), "Bob");
    Run("gInUse = tostring(IsNameInUse('Ada')) .. tostring(IsNameInUse('ada'))");
    EXPECT_EQ(Global("gInUse"), "truefalse");
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, DeletingAUserLeavesAnExistingCurrentUserOrNone) {
  struct Case {
    int users;      // named U0, U1, ...
    int current;    // before
    const char* deleted;
    int count;      // after
    int nowCurrent;
    const char* currentName;
  };
  const Case cases[] = {
      {3, 2, "0", 2, 1, "U2"},   // the new last user
      {3, 2, "2", 2, 1, "U1"},   // the one before it
      {3, 0, "1", 2, 0, "U0"},
      {1, 0, "0", 0, -1, ""},    // the only one: none is current
      {3, 1, "3", 3, 1, "U1"},   // no such user: nothing changes
      {3, 1, "-1", 3, 1, "U1"},
      {3, 1, "0/0", 2, 1, "U2"},  // NaN counts as 0
  };
  RunPlatform("", [&](TPlatform*) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.deleted);
      UserManager* users = Fresh();
      for (int i = 0; i < c.users; i++) AddUsers({("U" + std::to_string(i)).c_str()});
      users->SetCurrentUser(c.current);
      Run(std::string("DeleteUser(") + c.deleted + ")");
      EXPECT_EQ(Number("GetNumUsers()"), c.count);
      EXPECT_EQ(Number("GetCurrentUser()"), c.nowCurrent);
      EXPECT_EQ(users->GetCurrentUserName(), TStr(c.currentName));
      // Stored at once.
      UserManager::Destroy();
      TPrefs reread(true);
      EXPECT_EQ(reread.GetUserCount(), c.count);
      EXPECT_EQ(reread.GetInt("curuser", 99, -1), c.nowCurrent);
    }
  });
}

// A deletion the preferences file cannot take (a full disk) changes nothing, in the file or in
// memory: every user's entries (users with keys of their own among them) and the current user
// are as before, and the failure waits to be told. With room, the same deletion is made.
TEST_F(UserManagerTest, ADeletionTheFileCannotTakeChangesNothing) {
  RunPlatform("", [&](TPlatform*) {
    for (int deleted = 0; deleted < 3; deleted++) {
      SCOPED_TRACE(deleted);
      UserManager* users = Fresh();
      AddUsers({"U0", "U1", "U2"});
      TPrefs* prefs = users->GetPrefs();
      prefs->SetString("savegame", "u1", 1, true);
      prefs->SetString("_anonusername", "anon", 2, true);
      users->SetCurrentUser(1);
      auto sections = [&] {
        std::vector<std::vector<std::pair<TStr, TStr>>> all;
        for (int i = 0; i <= prefs->GetUserCount(); i++) all.push_back(prefs->GetSectionEntries(prefs->GetInstallKey(), i));
        return all;
      };
      const auto before = sections();
      const std::string file = std::string(GetUserFolder().c_str()) + "/prefs.dat", stored = ReadHostFile(file);
      ForgetSaveFailures();

      TestControl::FailFileWrites(ERROR_DISK_FULL);
      Run("gDeleted = DeleteUser(" + std::to_string(deleted) + ")");
      TestControl::FailFileWrites(ERROR_SUCCESS);
      EXPECT_EQ(Global("gDeleted"), "false");
      EXPECT_EQ(sections(), before);
      EXPECT_EQ(Number("GetCurrentUser()"), 1);
      EXPECT_EQ(ReadHostFile(file), stored);
      EXPECT_EQ(TakeSaveFailure(false), TStr("full"));

      Run("gDeleted = DeleteUser(" + std::to_string(deleted) + ")");
      EXPECT_EQ(Global("gDeleted"), "true");
      EXPECT_EQ(Number("GetNumUsers()"), 2);
      EXPECT_NE(ReadHostFile(file), stored);
      EXPECT_EQ(TakeSaveFailure(false), TStr(""));
    }
    UserManager::Destroy();
  });
}

// The deletion's write names the deleted user's save (none for a user without one), until it is
// taken: then the file holds it no more, and it is taken once.
TEST_F(UserManagerTest, ADeletionNamesItsSaveInTheFileUntilItIsTaken) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    AddUsers({"U0", "U1"});
    users->GetPrefs()->SetString("savegame", "u1", 1, true);
    auto stored = [] {
      TPrefs reread(true);
      return reread.HasValue("deletedsave", -1) ? std::string(reread.GetString("deletedsave", "", -1).c_str())
                                                : std::string("(none)");
    };
    Run("DeleteUser(0)");
    EXPECT_EQ(stored(), "(none)");
    Run("DeleteUser(0)");
    EXPECT_EQ(stored(), "u1");
    Run("gTaken = TakeDeletedSave()");
    EXPECT_EQ(Global("gTaken"), "u1");
    EXPECT_EQ(stored(), "(none)");
    Run("gTaken = TakeDeletedSave()");
    EXPECT_EQ(Global("gTaken"), "");
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, TheSoundOffSwitchFollowsTheProfileBothWays) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    TSoundManager* sounds = TSoundManager::GetInstance();
    ASSERT_NE(sounds, nullptr);
    AddUsers({"Quiet", "Loud"});
    users->SetCurrentUser(0);
    Run("ToggleSoundMute()");
    EXPECT_EQ(users->GetUserInt("soundoff", -7, 0), 1);
    EXPECT_EQ(TGameState::GetInstance()->GetState("mute"), TStr("1"));
    EXPECT_FLOAT_EQ(sounds->GetVolume(-1), 0.0f);
    // Switching to a player whose sound is on brings the master volume back.
    Engine().events.clear();
    Run("SetCurrentUser(1)");
    EXPECT_FLOAT_EQ(sounds->GetVolume(-1), 1.0f);
    EXPECT_EQ(Engine().events,
              (std::vector<std::string>{"Sfx Volume=0.750", "Music Volume=0.650", "Environments Volume=0.500"}));
    // And back to the quiet one: off again.
    Run("SetCurrentUser(0)");
    EXPECT_FLOAT_EQ(sounds->GetVolume(-1), 0.0f);
    // Twice toggled is as before.
    Run("ToggleSoundMute()");
    EXPECT_EQ(users->GetUserInt("soundoff", -7, 0), 0);
    EXPECT_FLOAT_EQ(sounds->GetVolume(-1), 1.0f);
    EXPECT_FLOAT_EQ(sounds->GetVolume(1000), 0.75f);
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, AStoredUserThatDoesNotExistIsNotCurrent) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh([](TPrefs& prefs) {
      prefs.SetString("name", "Ada", 0, false);
      prefs.SetInt("curuser", 7, -1, true);
    });
    EXPECT_EQ(users->GetCurrentUser(), -1);
    users = Fresh([](TPrefs& prefs) {
      prefs.SetString("name", "Ada", 0, false);
      prefs.SetInt("curuser", 0, -1, true);
    });
    EXPECT_EQ(users->GetCurrentUser(), 0);
    UserManager::Destroy();
  });
}

// Names typed in any script come back exactly; a name a byte-mode version stored (Latin-1 bytes,
// not UTF-8) is read as Latin-1, so it shows and compares as the letters it was typed with.
TEST_F(UserManagerTest, NamesComeBackInUtf8AndOldByteNamesAsLatin1) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh([](TPrefs& prefs) {
      prefs.SetString("name", "Zo\xEB", 0, false);       // Zoë, one byte a letter
      prefs.SetString("name", "J\xF6rg \xC5", 1, false);  // Jörg Å
      prefs.SetInt("curuser", 0, -1, true);
    });
    EXPECT_STREQ(users->GetCurrentUserName().c_str(), "Zo\xC3\xAB");
    EXPECT_STREQ(users->GetUserName(1).c_str(), "J\xC3\xB6rg \xC3\x85");
    Run("gInUse = IsNameInUse('Zo\\195\\171')");
    EXPECT_EQ(Global("gInUse"), "true");
    AddUsers({"Zo\xC3\xAB \xC5\x81ukasz", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0"});
    EXPECT_STREQ(users->GetUserName(2).c_str(), "Zo\xC3\xAB \xC5\x81ukasz");
    EXPECT_STREQ(users->GetUserName(3).c_str(), "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");
    Run("gName = GetCurrentUserName()");
    EXPECT_EQ(Global("gName"), "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0");
    // A rename stores UTF-8, which reads back as it is.
    Run("SetCurrentUser(0) ChangeCurrentUserName('Zo\\195\\171')");
    EXPECT_STREQ(users->GetPrefs()->GetString("name", "", 0).c_str(), "Zo\xC3\xAB");
    EXPECT_STREQ(users->GetCurrentUserName().c_str(), "Zo\xC3\xAB");
    UserManager::Destroy();
  });
}

// A rename reaches the high scores at once: the game's line logged after it is under the new
// name (the same line: there is one a game), and so is what the player sends.
TEST_F(UserManagerTest, ARenamedPlayersScoresGoUnderTheNewName) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    AddUsers({"Ada", "Bob"});
    Run("SetCurrentUser(0)");
    TKsHiscores* scores = users->GetHiscores();
    const char kGame[] = "0123456789abcdef0123456789abcdef";
    scores->SetLocalGameScore(kGame, 500, "1-1-500", "");
    Run("ChangeCurrentUserName('\\208\\145\\208\\190\\209\\128\\208\\184\\209\\129')");
    scores->SetLocalGameScore(kGame, 500, "1-1-500", "");
    ASSERT_EQ(scores->GetScoreCount(true), 1);
    char name[32] = "";
    ASSERT_TRUE(scores->GetScoreEntry(true, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(name, "\xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81");
    EXPECT_TRUE(scores->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, TheFullScreenChoiceIsStoredOnlyWhenTheSwitchWorked) {
  RunPlatform("", [&](TPlatform* p) {
    UserManager* users = Fresh();
    p->SetDisplayMode(800, 600, false);
    Run("gSwitched = ToggleFullScreen()");
    EXPECT_EQ(Global("gSwitched"), "true");
    EXPECT_TRUE(p->IsFullScreen());
    EXPECT_EQ(users->GetUserInt("fullscreen", -7, -1), 1);
    Run("gSwitched = ToggleFullScreen()");
    EXPECT_FALSE(p->IsFullScreen());
    EXPECT_EQ(users->GetUserInt("fullscreen", -7, -1), 0);
    // The platform's own switch (Alt+Enter) is recorded by the loop.
    p->SetFullScreen(true);
    UserManager::RecordFullScreen();
    EXPECT_EQ(users->GetUserInt("fullscreen", -7, -1), 1);
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, QuitToMainMenuClosesEveryModalWindowAboveTheScreen) {
  RunPlatform("", [&](TPlatform* p) {
    Fresh();
    p->SetDisplayMode(800, 600, false);
    TWindowManager* manager = TWindowManager::Get();
    size_t base = manager->GetModalCount();
    Run("PushModal('one') PushModal('two') PushModal('three')");
    EXPECT_EQ(manager->GetModalCount(), base + 3);
    Run("QuitToMainMenu()");
    EXPECT_EQ(manager->GetModalCount(), base);
    Run("QuitToMainMenu()");  // nothing above the screen: nothing happens
    EXPECT_EQ(manager->GetModalCount(), base);
    UserManager::Destroy();
  });
}

// The game's shape: the menu comes back whenever it closes; a world opened from it and a
// factory opened from the world each wait inside a command for their screen to close. From the
// factory, the way to the main menu ends every wait innermost first, each caller going on past
// its screen, and the script lives on for the new menu.
TEST_F(UserManagerTest, QuitToMainMenuEndsEveryWaitingScreenInnermostFirst) {
  RunPlatform("", [&](TPlatform* p) {
    Fresh();
    p->SetDisplayMode(800, 600, false);
    TWindowManager* manager = TWindowManager::Get();
    size_t base = manager->GetModalCount();
    Script()->DoLuaString("return function() gOrder = '' while true do gMenus = (gMenus or 0) + 1 "
                          "WaitForCloseMessage(PushModal('menu')) end end",
                          -1, 1);
    auto command = [&](const std::string& body) {
      Run("gCommand = function() " + body + " end");
      lua_pushliteral(State(), "gCommand");
      lua_gettable(State(), LUA_GLOBALSINDEX);
      TLuaFunction function(State());
      Script()->DeliverMessage(new TMessage(kCommandOnly, "LuaAction:x"), &function);
    };
    auto idle = [&] {
      TPlatformEvent idle;
      idle.type = kEventIdle;
      for (int i = 0; i < 4; i++) manager->HandleEvent(idle);
    };
    command("WaitForCloseMessage(PushModal('world')) gOrder = gOrder .. 'world '");
    command("WaitForCloseMessage(PushModal('factory')) gOrder = gOrder .. 'factory '");
    ASSERT_EQ(manager->GetModalCount(), base + 3);
    command("QuitToMainMenu() gOrder = gOrder .. 'quit '");
    idle();
    EXPECT_EQ(Global("gOrder"), "quit factory world ");
    EXPECT_EQ(Global("gMenus"), "2");
    ASSERT_EQ(manager->GetModalCount(), base + 1);
    EXPECT_EQ(manager->GetTopModal()->GetName(), TStr("menu"));
    command("gOrder = gOrder .. 'alive'");
    EXPECT_EQ(Global("gOrder"), "quit factory world alive");
    UserManager::Destroy();
  });
}

TEST_F(UserManagerTest, ItsScriptFunctionsGoWithIt) {
  RunPlatform("", [&](TPlatform*) {
    Fresh();
    EXPECT_EQ(Global("CreateNewUser"), "function");
    UserManager::Destroy();
    EXPECT_EQ(Global("CreateNewUser"), "nil");
  });
}

// The chunks' ends of a preferences file (tag, 32-bit length, data).
std::vector<size_t> ChunkEnds(const std::string& file) {
  std::vector<size_t> ends;
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; i++) length |= (uint32_t)(uint8_t)file[at + 4 + i] << (8 * i);
    at += 8 + length;
    ends.push_back(at);
  }
  return ends;
}

// Eight players, the second current: the file cut at each chunk's end reads as whole, and loses
// something each time but the last (a later player, a player's name or levels, the current user).
// Each is kept aside as it was, said in the log, before the game saves over it.
TEST_F(UserManagerTest, PreferencesCutAtAChunkBoundaryAreKeptBeforeTheyAreSavedOver) {
  RunPlatform("", [&](TPlatform*) {
    Fresh();
    AddUsers({"Ada", "Bea", "Cid", "Dee", "Eve", "Fay", "Gus", "Hal"});
    Run("SetCurrentUser(1)");
    UserManager::Destroy();
    const std::string path = std::string(GetUserFolder().c_str()) + "/prefs.dat", kept = path + ".damaged";
    const std::string whole = ReadHostFile(path);
    std::vector<size_t> ends = ChunkEnds(whole);
    ASSERT_EQ(ends.back(), whole.size());
    ASSERT_GT(ends.size(), 50u);
    for (size_t end : ends) {
      SCOPED_TRACE("cut at " + std::to_string(end) + " of " + std::to_string(whole.size()));
      std::filesystem::remove(kept);
      std::string cut = whole.substr(0, end);
      std::ofstream(path, std::ios::binary) << cut;
      SetLogPath(nullptr);
      SetLogPath(std::string(GetUserFolder().c_str()).c_str());
      UserManager::Create();
      int users = UserManager::Get()->GetNumUsers();
      UserManager::Destroy();  // saves
      if (end == whole.size()) {
        EXPECT_EQ(users, 8);
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(LogText().find("prefs.dat is incomplete"), std::string::npos) << LogText();
      } else {
        EXPECT_TRUE(ReadHostFile(kept) == cut);
        EXPECT_NE(LogText().find("Prefs: " + path + " is incomplete ("), std::string::npos) << LogText();
        EXPECT_NE(LogText().find("Prefs: the damaged file is kept as " + kept), std::string::npos) << LogText();
      }
    }
    // What was left of the cut is whole from then on: the next start finds nothing missing.
    std::ofstream(path, std::ios::binary) << whole.substr(0, ends[ends.size() / 2]);
    UserManager::Create();
    UserManager::Destroy();
    std::filesystem::remove(kept);
    SetLogPath(nullptr);
    SetLogPath(std::string(GetUserFolder().c_str()).c_str());
    UserManager::Create();
    UserManager::Destroy();
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_EQ(LogText().find("incomplete"), std::string::npos) << LogText();
  });
}

// Three players with their saves, the second current, the file cut anywhere (a copy by hand, a
// sync tool, a full disk of an older version; in each chunk: inside its header, inside its data
// and at its end): never a player without a name, made or
// written back; a player whose name was kept kept the name of its save too; the current player is
// one of those read, or none (a start that then offers the players left, or asks a name). Every
// cut is told (damaged, or empty), and what the start writes back reads whole.
TEST_F(UserManagerTest, PreferencesCutAnywhereNeverLeaveAPlayerWithoutAName) {
  RunPlatform("", [&](TPlatform*) {
    UserManager* users = Fresh();
    AddUsers({"Ada", "Bea", "Cid"});
    for (int u = 0; u < 3; u++) users->GetPrefs()->SetString("savegame", users->GetUserName(u) + "_save", u, true);
    Run("SetCurrentUser(1)");
    UserManager::Destroy();
    const std::string folder = GetUserFolder().c_str(), path = folder + "/prefs.dat";
    const std::string whole = ReadHostFile(path);
    ASSERT_GT(whole.size(), 400u);
    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      UserManager* now = UserManager::Get();
      int count = now->GetNumUsers(), current = now->GetCurrentUserIndex();
      EXPECT_TRUE(current >= -1 && current < count) << current;
      for (int u = 0; u < count; u++) {
        std::string name = now->GetUserName(u).c_str();
        EXPECT_TRUE(name == "Ada" || name == "Bea" || name == "Cid") << u << " '" << name << "'";
        EXPECT_EQ(now->GetPrefs()->GetString("savegame", "", u).c_str(), name + "_save");
      }
      if (current >= 0) {
        EXPECT_STREQ(now->GetCurrentUserName().c_str(), "Bea");
      }
    };
    std::vector<size_t> cuts = {0};
    size_t start = 0;
    for (size_t end : ChunkEnds(whole)) {
      for (size_t n : {start + 4, start + 9, end}) cuts.push_back(n);
      start = end;
    }
    ASSERT_EQ(cuts.back(), whole.size());
    for (size_t n : cuts) {
      SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(whole.size()));
      for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("prefs.dat.damaged", 0) == 0) std::filesystem::remove(e.path());
      std::ofstream(path, std::ios::binary) << whole.substr(0, n);
      UserManager::Create();
      check("as read");
      EXPECT_STREQ(UserManager::Get()->GetPrefsTrouble().c_str(), n == whole.size() ? "" : n == 0 ? "empty" : "damaged");
      UserManager::Destroy();  // saves
      UserManager::Create();
      check("written back");
      EXPECT_STREQ(UserManager::Get()->GetPrefsTrouble().c_str(), "");
      UserManager::Destroy();
    }
  });
}

// A whole file that another install of the game (the program run from another folder) wrote last
// holds none of this install's players: a first start here, with no copy and no word of damage;
// the other install's players stay in it, whole for that install too.
TEST_F(UserManagerTest, AnotherInstallsFileIsNoDamage) {
  RunPlatform("", [&](TPlatform*) {
    const TStr here = GetSetting("installkey");
    const std::string folder = GetUserFolder().c_str();
    SetSetting("installkey", "/elsewhere/bin/quillomer-lorvane");
    Fresh();
    AddUsers({"Ada", "Bea"});
    UserManager::Destroy();
    SetSetting("installkey", here);
    for (int start = 0; start < 2; start++) {
      SetLogPath(nullptr);
      SetLogPath(folder.c_str());
      UserManager::Create();
      EXPECT_EQ(UserManager::Get()->GetNumUsers(), start);
      EXPECT_STREQ(UserManager::Get()->GetPrefsTrouble().c_str(), "");
      if (start == 0) AddUsers({"Cid"});
      UserManager::Destroy();
      EXPECT_FALSE(std::filesystem::exists(folder + "/prefs.dat.damaged"));
      EXPECT_EQ(LogText().find("Prefs:"), std::string::npos) << LogText();
    }
    SetSetting("installkey", "/elsewhere/bin/quillomer-lorvane");
    UserManager::Create();
    EXPECT_EQ(UserManager::Get()->GetNumUsers(), 2);
    EXPECT_STREQ(UserManager::Get()->GetCurrentUserName().c_str(), "Bea");
    EXPECT_STREQ(UserManager::Get()->GetPrefsTrouble().c_str(), "");
    UserManager::Destroy();
    SetSetting("installkey", here);
  });
}

// Preferences past their bound are told as too large, not as damaged: what lies within the bound
// is read (Ada, current), and the whole file moved aside, or, when no copy can be kept (a block of
// memory is mapped where it goes), left where it is.
TEST_F(UserManagerTest, PreferencesPastTheirBoundAreToldAsTooLarge) {
  RunPlatform("", [&](TPlatform*) {
    Fresh();
    AddUsers({"Ada"});
    UserManager::Destroy();
    const std::string path = std::string(GetUserFolder().c_str()) + "/prefs.dat", kept = path + ".damaged";
    const std::string whole = ReadHostFile(path);
    for (bool keep : {true, false}) {
      SCOPED_TRACE(keep ? "kept aside" : "no copy kept");
      std::filesystem::remove(kept);
      std::ofstream(path, std::ios::binary) << whole;
      std::filesystem::resize_file(path, kPrefsMaxFileSize + 1);
      if (!keep) GetFileMap()["user:prefs.dat.damaged"] = TStr("&1,1");
      UserManager::Create();
      UserManager* users = UserManager::Get();
      EXPECT_STREQ(users->GetPrefsTrouble().c_str(), keep ? "large" : "large_notkept");
      EXPECT_STREQ(users->GetPrefsCopy().c_str(), keep ? kept.c_str() : "");
      EXPECT_STREQ(users->GetCurrentUserName().c_str(), "Ada");
      UserManager::Destroy();
      GetFileMap().erase(TStr("user:prefs.dat.damaged"));
    }
  });
}

// Preferences an older version wrote are whole: read with no copy and no line, at this start and
// the next. The game of before this store kept a player count wrote fixtures/older_prefs.dat
// (three players, Bea current with her effects at 296 and the sound off; filed under the install
// key of the program that wrote it); a version before that stored names alone.
TEST_F(UserManagerTest, OlderPreferencesAreNotTakenForDamaged) {
  RunPlatform("", [&](TPlatform*) {
    const std::string folder = GetUserFolder().c_str(), prefs = folder + "/prefs.dat", kept = prefs + ".damaged";
    struct Case {
      const char* name;
      void (*write)(const std::string& prefs);
      const char* current;
      int effects;  // Bea's
      int soundOff;
    };
    const Case cases[] = {
        {"written by the game",
         [](const std::string& prefs) {
           SetSetting("installkey", "/work/main/build/bin/quillomer-lorvane");
           std::filesystem::copy_file(std::string(getenv("ORVELLA_SOURCE_DIR")) +
                                          "/tests/game/shell/fixtures/older_prefs.dat",
                                      prefs, std::filesystem::copy_options::overwrite_existing);
         },
         "Bea", 296, 1},
        {"names alone",
         [](const std::string& prefs) {
           std::filesystem::remove(prefs);
           TPrefs store(true);
           for (const char* name : {"Ada", "Bea", "Cid"}) store.SetString("name", name, store.GetUserCount(), false);
           store.SetInt("curuser", 0, -1, false);
         },
         "Ada", 750, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      c.write(prefs);
      for (int start = 0; start < 2; start++) {
        SetLogPath(nullptr);
        SetLogPath(folder.c_str());
        UserManager::Create();
        UserManager* users = UserManager::Get();
        EXPECT_EQ(users->GetNumUsers(), 3);
        EXPECT_STREQ(users->GetCurrentUserName().c_str(), c.current);
        EXPECT_STREQ(users->GetUserName(2).c_str(), "Cid");
        EXPECT_EQ(users->GetUserInt("soundlevel", -7, 1), c.effects);
        EXPECT_EQ(users->GetUserInt("soundoff", -7, 1), c.soundOff);
        EXPECT_EQ(users->GetUserInt("musiclevel", -7, 2), 650);
        UserManager::Destroy();
        EXPECT_FALSE(std::filesystem::exists(kept)) << start;
        EXPECT_EQ(LogText().find("Prefs:"), std::string::npos) << LogText();
      }
    }
  });
}

}  // namespace
