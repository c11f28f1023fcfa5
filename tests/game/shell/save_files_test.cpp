// Save strings, save files and configuration queries as the scripts call them: per-user save
// strings, files written whole or not at all (a full disk, a kill in the middle of a save), the
// save-file listing, files renamed, the configuration words and the local score list.
#include "game/shell/save_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/base/file.h"
#include "core/base/asset_file_list.h"
#include "core/base/hiscore.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "game/shell/game_library.h"
#include "game/shell/save_failures.h"
#include "game/shell/user_manager.h"
#include "platform/test_control.h"
#include "tests/game/shell/game_script_fixture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/full_disk.h"
#include "tests/support/host_file.h"
#include "tests/support/killed_child.h"
#include "tests/support/no_free_files.h"
#include "tests/support/temp_folder.h"

namespace {

class SaveFilesTest : public game_test::GameScriptFixture {
 protected:
  void SetUp() override {
    GameScriptFixture::SetUp();
    SetSetting("encryptionkey", "Rk47vbnwJAAA");
    SetDataFolders(user.Path().c_str(), common.Path().c_str(), TStr());
    RegisterGameLibrary();
    UserManager::Create();
  }
  void TearDown() override {
    UserManager::Destroy();
    // Forget the folder's keys and the listing's place in them.
    for (auto it = GetFileMap().begin(); it != GetFileMap().end();)
      it = strncmp(it->first.c_str(), "user:", 5) == 0 ? GetFileMap().erase(it) : std::next(it);
    while (!NextSaveFileName().IsEmpty()) {
    }
    SetDataFolders(TStr(), TStr(), TStr());
    GameScriptFixture::TearDown();
  }
  std::string Eval(const std::string& expression) {
    Run("gValue = " + expression);
    return GlobalString("gValue");
  }
  std::string HostFile(const std::string& name) { return ReadHostFile(user.Path() + "/" + name); }

  TempFolder user, common;
};

}  // namespace

TEST_F(SaveFilesTest, SaveStringsBelongToTheCurrentUser) {
  Run("CreateNewUser('Ann') CreateNewUser('Bob') CreateNewUser('Cy')");
  Run("SetCurrentUser(1) SaveGameString('bob: week 3')");
  Run("SetCurrentUser(2) SaveGameString('cy: week 9')");
  EXPECT_EQ(Eval("LoadGameString()"), "cy: week 9");
  Run("SetCurrentUser(1)");
  EXPECT_EQ(Eval("LoadGameString()"), "bob: week 3");  // user 2's save left user 1's alone
  Run("SetCurrentUser(0)");
  EXPECT_EQ(Eval("LoadGameString()"), "");

  // Any user's save string, without changing who plays; none for users that do not exist.
  EXPECT_EQ(Eval("LoadUserGameString(1) .. '|' .. LoadUserGameString(2) .. '|' .. LoadUserGameString(0)"),
            "bob: week 3|cy: week 9|");
  EXPECT_EQ(Eval("LoadUserGameString(-1) .. LoadUserGameString(3) .. LoadUserGameString(1e300)"), "");
  EXPECT_EQ(Eval("GetCurrentUser()"), "0");

  Run("SetCurrentUser(-1) SaveGameString('nobody')");
  EXPECT_EQ(Eval("LoadGameString()"), "");  // even though others have saves
  // Saved at once: a new manager reads them back from the file.
  UserManager::Create();
  Run("SetCurrentUser(2)");
  EXPECT_EQ(Eval("LoadGameString()"), "cy: week 9");
}

TEST_F(SaveFilesTest, FilesComeBackExactlyAsWritten) {
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += (char)c;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty.quill3", ""},
      {"plain.quill3", "Player = { money = 1200 }"},
      {"lines.txt", "one\ntwo\r\nthree\n"},
      {"nul.quill3", std::string("before\0after the NUL", 20)},
      {"bytes.quill3", everyByte},
      {"big.quill3", std::string(300000, 'x') + "end"},
  };
  for (const Case& c : cases) {
    lua_State* L = this->L();
    lua_pushstring(L, "gText");
    lua_pushlstring(L, c.text.data(), c.text.size());
    lua_settable(L, LUA_GLOBALSINDEX);
    Run(std::string("gOk = WriteToFile('") + c.name + "', gText) gBack = ReadFromFile('" + c.name + "')");
    EXPECT_EQ(GlobalString("gOk"), "true") << c.name;
    lua_pushstring(L, "gBack");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), c.text) << c.name;
    lua_pop(L, 1);
    EXPECT_EQ(HostFile(c.name), c.text) << c.name;
  }
  EXPECT_EQ(Eval("ReadFromFile('missing.quill3')"), "");
  // The per-user folder is the limit: a name that climbs out of it writes nothing.
  EXPECT_EQ(Eval("WriteToFile('../outside.quill3', 'x')"), "false");
}

TEST_F(SaveFilesTest, AFailedSaveKeepsThePreviousFileAndSaysSo) {
  ASSERT_TRUE(WriteToFile("slot.quill3", "the good save"));
  // On a full disk the new text does not fit; the script hears of it and the old file stays.
  EXPECT_TRUE(InFullDiskChild(4096, [] { return !WriteToFile("slot.quill3", std::string(100000, 'n')); }));
  EXPECT_EQ(HostFile("slot.quill3"), "the good save");

  // Killed in the middle of saving: the file is the old save or the new one, never a mix. The
  // kill comes once a quarter of the new save has reached the folder, wherever it is written.
  const std::string newText(32 << 20, 'N');
  const std::string folder = user.Path();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(WriteToFile("slot.quill3", "the good save"));
    EXPECT_TRUE(KillChildAtReady([&](const std::function<void()>& ready) {
      std::thread watcher([&] {
        for (;;) {
          std::error_code error;
          uintmax_t bytes = 0;
          for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error)) bytes += entry.file_size(error);
          if (bytes >= newText.size() / 4) break;
        }
        ready();
      });
      WriteToFile("slot.quill3", newText);
      watcher.join();
    }));
    EXPECT_EQ(HostFile("slot.quill3"), "the good save") << "round " << round;
  }
  ASSERT_TRUE(WriteToFile("slot.quill3", newText));
  EXPECT_EQ(HostFile("slot.quill3").size(), newText.size());
}

// What the player is told of the game's saves that could not be written: once for a run of
// failures (not at every later save), again after a save that worked; the worst reason of the run
// (a full disk before a folder in the file's place, before a folder that may not be written, before
// a limit on the size of files, before anything else); a run already told, for the answer to a
// change the player asked for.
TEST_F(SaveFilesTest, AFailedWriteIsToldOnceForARunOfFailures) {
  ForgetSaveFailures();
  Run("CreateNewUser('Ann')");
  auto take = [&](bool evenTold) { return Eval(std::string("TakeSaveFailure(") + (evenTold ? "true" : "false") + ")"); };
  auto write = [&](DWORD error) {
    TestControl::FailFileWrites(error);
    std::string written = Eval("WriteToFile('ann.quill3', 'week')");
    TestControl::FailFileWrites(ERROR_SUCCESS);
    return written;
  };
  EXPECT_EQ(take(false), "");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "");
  EXPECT_EQ(write(ERROR_ACCESS_DENIED), "false");
  EXPECT_EQ(write(ERROR_DISK_FULL), "false");
  EXPECT_EQ(write(ERROR_WRITE_FAULT), "false");
  EXPECT_EQ(take(false), "full");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "game");
  write(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "");         // told already
  EXPECT_EQ(Eval("FailedSaveFiles()"), "");
  EXPECT_EQ(take(true), "full");      // but still failing
  EXPECT_EQ(write(ERROR_SUCCESS), "true");  // a save that worked ends the run
  EXPECT_EQ(take(true), "");
  write(ERROR_ACCESS_DENIED);
  EXPECT_EQ(take(false), "denied");
  EXPECT_EQ(write(ERROR_SUCCESS), "true");
  write(ERROR_WRITE_FAULT);
  write(ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(take(false), "limit");
  write(ERROR_ACCESS_DENIED);
  EXPECT_EQ(take(true), "denied");
  // Too many files open: said as such, not as a disk that would not take the file.
  EXPECT_EQ(write(ERROR_SUCCESS), "true");
  write(ERROR_WRITE_FAULT);
  write(ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(take(false), "toomany");
  // A folder where the save goes: said as such, not as a folder that may not be written to; and
  // no other name is tried meanwhile.
  EXPECT_EQ(write(ERROR_SUCCESS), "true");
  ASSERT_TRUE(std::filesystem::remove(user.File("ann.quill3")));
  std::filesystem::create_directory(user.File("ann.quill3"));
  EXPECT_EQ(Eval("WriteToFile('ann.quill3', 'week')"), "false");
  EXPECT_EQ(take(false), "folder");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "game");
  EXPECT_FALSE(std::filesystem::exists(user.File("ann.quill3.tmp")));
  EXPECT_NE(Log().find("Could not save " + user.File("ann.quill3") + ": a folder stands in its place"), std::string::npos) << Log();
  ForgetSaveFailures();
}

// The game's save and the preferences are each told of their own: a run of one file's failures
// told never silences the other's, nor does a write of one that works end the other's run; both
// due at once are taken one after the other (the game's first), or together when they failed
// alike; an answer to a change the player asked for names the worst of both. A game dropped with
// its player drops its own run alone.
TEST_F(SaveFilesTest, TheGameAndThePreferencesAreEachToldOfTheirOwn) {
  ForgetSaveFailures();
  Run("CreateNewUser('Ann')");
  auto take = [&](bool evenTold) {
    std::string reason = Eval(std::string("TakeSaveFailure(") + (evenTold ? "true" : "false") + ")");
    return reason.empty() ? reason : reason + " " + Eval("FailedSaveFiles()");
  };
  auto write = [&](const char* call, DWORD error) {
    TestControl::FailFileWrites(error);
    std::string written = Eval(call);
    TestControl::FailFileWrites(ERROR_SUCCESS);
    return written;
  };
  auto game = [&](DWORD error) { return write("WriteToFile('ann.quill3', 'week')", error); };
  auto prefs = [&](DWORD error) { return write("SaveGameString('ann')", error); };
  EXPECT_EQ(prefs(ERROR_FILE_TOO_LARGE), "false");
  EXPECT_EQ(take(false), "limit prefs");
  EXPECT_EQ(game(ERROR_FILE_TOO_LARGE), "false");
  EXPECT_EQ(take(false), "limit game");  // the preferences told, the game still is
  game(ERROR_FILE_TOO_LARGE);
  prefs(ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(take(false), "");  // each once
  EXPECT_EQ(prefs(ERROR_SUCCESS), "true");  // ends the preferences' run, not the game's
  game(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "");
  prefs(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "full prefs");
  EXPECT_EQ(game(ERROR_SUCCESS), "true");
  prefs(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "");  // the preferences' run goes on, told
  // Due at once: alike, one notice; not alike, one after the other.
  EXPECT_EQ(prefs(ERROR_SUCCESS), "true");
  game(ERROR_DISK_FULL);
  prefs(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "full both");
  EXPECT_EQ(take(false), "");
  EXPECT_EQ(game(ERROR_SUCCESS), "true");
  EXPECT_EQ(prefs(ERROR_SUCCESS), "true");
  prefs(ERROR_DISK_FULL);
  game(ERROR_ACCESS_DENIED);
  EXPECT_EQ(take(false), "denied game");
  EXPECT_EQ(take(false), "full prefs");
  EXPECT_EQ(take(false), "");
  EXPECT_EQ(take(true), "full both");
  // A game that went with its deleted player takes its run with it, told or not; the
  // preferences' run stays, and the next game's failure is told as new.
  Run("ForgetGameSaveFailure()");
  EXPECT_EQ(take(true), "full prefs");
  game(ERROR_DISK_FULL);
  EXPECT_EQ(take(false), "full game");
  ForgetSaveFailures();
}

// A folder standing where a file is first written, before it takes its name: told as that, with
// the folder's place, not as a folder that may not be written to. The game's and the preferences'
// folders, each at its own place, are told one after the other, each with its place; an answer
// to a change the player asked for names the game's.
TEST_F(SaveFilesTest, AFolderWhereAFileIsFirstWrittenIsToldWithItsPlace) {
  ForgetSaveFailures();
  Run("CreateNewUser('Ann')");
  const std::string game = user.File("ann.quill3.tmp"), prefs = user.File("prefs.dat.tmp");
  std::filesystem::create_directories(game + "/inside");
  EXPECT_EQ(Eval("WriteToFile('ann.quill3', 'week')"), "false");
  EXPECT_EQ(Eval("TakeSaveFailure(false)"), "tmpfolder");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "game");
  EXPECT_EQ(Eval("SaveFailurePlace('tmpfolder')"), game);
  std::filesystem::create_directories(prefs);
  EXPECT_EQ(Eval("SaveGameString('ann')"), "false");
  EXPECT_EQ(Eval("WriteToFile('ann.quill3', 'week')"), "false");
  EXPECT_EQ(Eval("TakeSaveFailure(false)"), "tmpfolder");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "prefs");
  EXPECT_EQ(Eval("SaveFailurePlace('tmpfolder')"), prefs);
  EXPECT_EQ(Eval("TakeSaveFailure(true)"), "tmpfolder");
  EXPECT_EQ(Eval("FailedSaveFiles()"), "both");
  EXPECT_EQ(Eval("SaveFailurePlace('tmpfolder')"), game);
  EXPECT_TRUE(std::filesystem::is_directory(game + "/inside"));
  EXPECT_NE(Log().find("Could not save " + user.File("prefs.dat") + ": a folder stands where its file is first written (" +
                       prefs + ")"),
            std::string::npos)
      << Log();
  ForgetSaveFailures();
}

// A player's folder that cannot be had: the failed writes say why that folder cannot be had,
// whatever the write's own error, and the notice names the place: the file in the way (where the
// game's folder or its maker's goes, or on the way to them), the game's folder that could not be
// made or whose path is too long; no place when the system gives no folder at all.
TEST_F(SaveFilesTest, AFolderThatCannotBeHadIsToldWithWhyAndWhere) {
  ForgetSaveFailures();
  Run("CreateNewUser('Ann')");
  const std::string root = user.Path();
  std::ofstream(root + "/maker") << "notes";
  std::ofstream(root + "/file") << "notes";
  std::string tooLong = root;
  while (tooLong.size() < MAX_PATH + 100) tooLong += "/" + std::string(99, 'd');
  const struct {
    std::string folder;  // the player's folder
    const char* reason;
    std::string place;
  } cases[] = {
      {root + "/maker/game", "blocked", root + "/maker"},
      {root + "/file", "blocked", root + "/file"},
      {root + "/file/share/maker/game", "blocked_above", root + "/file"},
      {"/proc/no folder/maker/game", "unmade", "/proc/no folder/maker/game"},
      {tooLong, "long", tooLong},
      {"", "nofolder", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    for (auto it = GetFileMap().begin(); it != GetFileMap().end();)
      it = strncmp(it->first.c_str(), "user:", 5) == 0 ? GetFileMap().erase(it) : std::next(it);
    SetDataFolders(c.folder.c_str(), common.Path().c_str(), TStr());
    EXPECT_EQ(Eval("SaveGameString('ann')"), "false");
    EXPECT_EQ(Eval("WriteToFile('ann.quill3', 'week')"), "false");
    EXPECT_EQ(Eval("TakeSaveFailure(true)"), c.reason);
    EXPECT_EQ(Eval("FailedSaveFiles()"), "both");
    EXPECT_EQ(Eval(std::string("SaveFailurePlace('") + c.reason + "')"), c.place);
    ForgetSaveFailures();
  }
  EXPECT_EQ(ReadHostFile(root + "/maker"), "notes");
  EXPECT_EQ(ReadHostFile(root + "/file"), "notes");
  SetDataFolders(user.Path().c_str(), common.Path().c_str(), TStr());
}

TEST_F(SaveFilesTest, SaveFilesAreListedOneByOneThenAgain) {
  for (const char* name : {"a.quill3", "b.txt", "c.quill3", "x.QUILL3", "d.quill3.bak"}) WriteToFile(name, "x");
  // Names on disk that the folder scan maps too.
  std::ofstream(user.File("sub/e.quill3")) << "x";
  std::ofstream(user.File("f.quill3")) << "x";
  ScanFolder(user.Path().c_str(), "user:");
  // The file map's keys are lower case: "x.QUILL3" comes back as "x" (the file layer decides).
  const char* expected[] = {"a", "c", "f", "x", "", "a"};
  for (const char* name : expected) EXPECT_EQ(Eval("NextSaveFileName()"), name);
}

// A save kept aside: the old name is gone from the disk and from the listing, the copy holds the
// text; a copy is never written over, whatever the case of either name and whatever stands at a
// copy's name (a link to nothing too): the next takes the next free number. Nothing moves for a
// file that is not there or a name that climbs out of the folder.
TEST_F(SaveFilesTest, AFileKeptAsideLeavesTheListingAndNeverReplacesACopy) {
  WriteToFile("Bob.quill3", "bob's first game");
  WriteToFile("keep.quill3", "kept");
  EXPECT_EQ(Eval("KeepAside('Bob.quill3', 'Bob.quill3.deleted')"), "bob.quill3.deleted");
  EXPECT_FALSE(std::filesystem::exists(user.File("Bob.quill3")));
  EXPECT_FALSE(std::filesystem::exists(user.File("bob.quill3")));
  EXPECT_EQ(HostFile("bob.quill3.deleted"), "bob's first game");
  EXPECT_EQ(Eval("ReadFromFile('Bob.quill3')"), "");
  EXPECT_EQ(Eval("NextSaveFileName()"), "keep");
  EXPECT_EQ(Eval("NextSaveFileName()"), "");

  // A file the folder scan found, kept aside under the name the first took, in other case; then a
  // third, with a link to nothing standing at the next name.
  std::ofstream(user.File("bob.quill3")) << "bob's second game";
  ScanFolder(user.Path().c_str(), "user:");
  EXPECT_EQ(Eval("KeepAside('bob.quill3', 'BOB.quill3.deleted')"), "bob.quill3.deleted.2");
  std::filesystem::create_symlink(user.File("nowhere"), user.File("bob.quill3.deleted.3"));
  WriteToFile("bob.quill3", "bob's third game");
  EXPECT_EQ(Eval("KeepAside('bob.quill3', 'bob.quill3.deleted')"), "bob.quill3.deleted.4");
  EXPECT_EQ(HostFile("bob.quill3.deleted"), "bob's first game");
  EXPECT_EQ(HostFile("bob.quill3.deleted.2"), "bob's second game");
  EXPECT_TRUE(std::filesystem::is_symlink(user.File("bob.quill3.deleted.3")));
  EXPECT_EQ(HostFile("bob.quill3.deleted.4"), "bob's third game");
  EXPECT_FALSE(std::filesystem::exists(user.File("bob.quill3")));

  // Text kept as a copy: the same numbering.
  EXPECT_EQ(Eval("KeepCopy('Ann.damaged', 'cut')"), "ann.damaged");
  EXPECT_EQ(Eval("KeepCopy('ann.damaged', 'cut again')"), "ann.damaged.2");
  EXPECT_EQ(HostFile("ann.damaged"), "cut");
  EXPECT_EQ(HostFile("ann.damaged.2"), "cut again");

  EXPECT_EQ(Eval("KeepAside('Bob.quill3', 'x')"), "");  // gone already
  EXPECT_EQ(Eval("KeepAside('keep.quill3', '../outside')"), "");
  EXPECT_EQ(Eval("KeepCopy('../outside', 'x')"), "");
  EXPECT_EQ(HostFile("keep.quill3"), "kept");
  EXPECT_NE(Log().find("Could not keep " + user.File("bob.quill3") + " aside: there is no such file"), std::string::npos)
      << Log();
}

// The log names a file the scripts gave by its name ("BIG.quill3") by its path on the disk: as it
// stands there, in its own case, or as a new one would be made, in lower case. A save too large to
// read, one kept aside while the folder's flush fails, one that could not be written (the previous
// file said to be kept only where there was one), a copy without the game's folder.
TEST_F(SaveFilesTest, LogLinesNameAFileByItsPathOnTheDisk) {
  const std::string root = user.Path();
  const struct {
    const char* what;
    std::function<void()> setUp;
    const char* call;
    std::vector<std::string> lines;  // whole lines of the log
  } cases[] = {
      {"a save too large to read",
       [&] {
         std::ofstream(root + "/Big.quill3") << "x";
         std::filesystem::resize_file(root + "/Big.quill3", kMaxSaveFileBytes + 1);
       },
       "ReadFromFile('BIG.quill3')",
       {"Save file \"" + root + "/Big.quill3\" (67108865 bytes) is larger than 67108864 bytes; it is not read"}},
      {"a save kept aside, the folder's flush failing",
       [&] {
         std::ofstream(root + "/Ada.quill3") << "cut";
         TestControl::FailFolderFlush(true);
       },
       "KeepAside('ada.QUILL3', 'Ada.damaged')",
       {"Kept " + root + "/Ada.quill3 aside as " + root + "/ada.damaged, but flushing its folder failed, the disk "
        "failed to write it (error 29); the rename may not survive a power loss"}},
      {"a new save not written", [] { TestControl::FailFileWrites(ERROR_DISK_FULL); }, "WriteToFile('New.quill3', 'x')",
       {"Could not save " + root + "/new.quill3: the write failed, the disk is full (error 112)"}},
      {"a save not written over the previous one",
       [&] {
         std::ofstream(root + "/Old.quill3") << "week 3";
         TestControl::FailFileWrites(ERROR_DISK_FULL);
       },
       "WriteToFile('old.QUILL3', 'x')",
       {"Could not save " + root + "/Old.quill3: the write failed, the disk is full (error 112); the previous file is "
        "kept"}},
      {"a copy without the game's folder", [&] { SetDataFolders(TStr(), common.Path().c_str(), TStr()); },
       "KeepCopy('Ann.damaged', 'cut')", {"Could not keep ann.damaged: the game has no folder for its files"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    Run(std::string("gValue = ") + c.call);
    TestControl::FailFolderFlush(false);
    TestControl::FailFileWrites(ERROR_SUCCESS);
    SetDataFolders(root.c_str(), common.Path().c_str(), TStr());
    const std::string log = Log();
    for (const std::string& line : c.lines) EXPECT_NE(log.find(": " + line + "\n"), std::string::npos) << log;
  }
  // A save that was not written is said in that one line, not again in the script's words.
  EXPECT_EQ(Log().find("WriteToFile:"), std::string::npos) << Log();
  EXPECT_EQ(HostFile("Old.quill3"), "week 3");
  EXPECT_EQ(HostFile("ada.damaged"), "cut");
}

// Why a save cannot be read, found without reading it: a pipe in its place answers at once.
TEST_F(SaveFilesTest, WhyASaveCannotBeRead) {
  WriteToFile("good.quill3", "quill3 save 2\n");
  WriteToFile("empty.quill3", "");
  std::filesystem::create_directories(user.File("folder.quill3"));
  ASSERT_EQ(mkfifo(user.File("pipe.quill3").c_str(), 0600), 0);
  std::filesystem::create_symlink(user.File("gone.quill3"), user.File("link.quill3"));
  std::filesystem::create_symlink(user.File("good.quill3"), user.File("goodlink.quill3"));
  std::ofstream(user.File("large.quill3")) << "x";
  std::filesystem::resize_file(user.File("large.quill3"), kMaxSaveFileBytes + 1);
  ScanFolder(user.Path().c_str(), "user:");
  struct Case {
    const char* name;
    const char* trouble;
  } cases[] = {{"good.quill3", ""},          {"goodlink.quill3", ""},      {"missing.quill3", "missing"},
               {"empty.quill3", "empty"},    {"folder.quill3", "folder"},  {"pipe.quill3", "notfile"},
               {"link.quill3", "link"},      {"large.quill3", "large"}};
  const std::string pipe = user.File("pipe.quill3");
  for (const Case& c : cases) {
    std::string trouble = "?";
    EXPECT_TRUE(ReturnsWithoutWaiting(pipe, [&] { trouble = FileTrouble(c.name).c_str(); })) << c.name;
    EXPECT_EQ(trouble, c.trouble) << c.name;
  }
  // A game that has used up its open files cannot read a save that is there, and says why.
  if (!kSanitizerNeedsFreeFiles) {
    EXPECT_TRUE(InChildWithoutFreeFiles([] { return FileTrouble("good.quill3") == TStr("toomany"); }));
  }
  // Read, the pipe gives nothing at once.
  std::string read = "?";
  EXPECT_TRUE(ReturnsWithoutWaiting(pipe, [&] { read = ReadFromFile("pipe.quill3"); }));
  EXPECT_EQ(read, "");
}

TEST_F(SaveFilesTest, ConfigurationWordsAndLocalScores) {
  SetSetting("hiscorelocal", "1");
  SetSetting("hiscoreanon", "0");
  SetSetting("cheatmode", "2");
  AddFile("xsell/xsell.lua", "");
  struct Case {
    const char* key;
    const char* answer;
  } cases[] = {{"local", "true"},    {"Local", "false"}, {"anonymous", "false"}, {"earlyview", "false"},
               {"xsell", "true"},    {"dev", "true"},    {"", "false"},          {"cheatmode", "false"}};
  for (const Case& c : cases) EXPECT_EQ(Eval(std::string("CheckConfig('") + c.key + "')"), c.answer) << c.key;

  Run("CreateNewUser('Ann') LogScore(1234.9, 'week 12', 'server')");
  TKsHiscores* scores = UserManager::Get()->GetHiscores();
  ASSERT_EQ(scores->GetScoreCount(true), 1);
}

// The line of a game saved before games had keys: the player's one line that is no other game's.
// One line of the player's, or one beside another game's (its key given), is taken; of two that
// could be it, neither (the log says so); none without a line, nor a line whose id is no key.
TEST_F(SaveFilesTest, TheLineOfAGameFromBeforeKeys) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  const std::string kOld = "0123456789abcdef0123456789abcdef", kOther = "fedcba9876543210fedcba9876543210";
  auto row = [](const std::string& name, const std::string& guid) {
    return "<row rank=\"1\" score=\"5\" submit=\"0\" guid=\"" + guid + "\" name=\"" + name + "\"/>";
  };
  const std::string text = "<?xml version=\"1.0\"?>\n<score name=\"quillomer-lorvane-design_storymode\">" +
                           row("Ada", kOld) + row("Bob", kOld) + row("Bob", kOther) + row("Cy", kOld) +
                           row("Cy", kOther) + row("Bea", kOld) + row("Eve", "not a key") + "</score>\n";
  TKsHiscores* scores = UserManager::Get()->GetHiscores();
  scores->ReadLocalText(text.c_str(), (int)text.size());
  struct Case {
    const char* player;
    std::string otherGames;
    std::string line;
  } cases[] = {{"Ada", "", kOld},  {"Bob", kOther + " " + kOld.substr(1), kOld}, {"Cy", "", ""},
               {"Dee", kOther, ""}, {"Eve", "", ""}};
  for (const Case& c : cases) {
    Run(std::string("CreateNewUser('") + c.player + "')");
    EXPECT_EQ(Eval("LineBeforeKeys('" + c.otherGames + "')"), c.line) << c.player;
  }
  EXPECT_EQ(scores->GetScoreCount(true), 7);
  const std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("High scores: 2 lines of Cy could be the line of a game saved before games had keys; none is "
                     "taken over"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("lines of Bob"), std::string::npos) << log;
  SetLogPath(nullptr);
}
