// Safe replacing writes: on a disk that fills up (a file-size limit in a child process), every
// saver keeps the previous file whole, leaves no temporary file and says why in the log. Renames
// that the file map follows. Copies kept aside, never written over. Checked reads that tell a
// missing file from one that cannot be read and from a link to nothing, and why it cannot (too
// many files open among the reasons), without waiting on a pipe.
#include "core/base/whole_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/file.h"
#include "core/base/hiscore.h"
#include "core/base/log.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "platform/test_control.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/full_disk.h"
#include "tests/support/host_file.h"
#include "tests/support/no_free_files.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettingsForTest();
    SetSetting("encryptionkey", "Rk47vbnwJAAA");
    ClearFileMap();
    SetDataFolders(folder.Path().c_str(), "", "");
    SetLogPath(logs.Path().c_str());
  }
  void TearDown() override {
    SetLogPath(nullptr);
    ClearFileMap();
  }
  std::string Log() const { return ReadHostFile(logs.Path() + "/logfile.txt"); }
  TempFolder folder;
  TempFolder logs;
};

TEST_F(WholeFileTest, WritesReplaceAndReadBack) {
  std::string path = folder.Path() + "/sub/folder/data.bin";  // folders are made on the way
  ASSERT_TRUE(WriteFileReplacing("user:sub/folder/data.bin", "first", 5));
  EXPECT_EQ(ReadHostFile(path), "first");
  ASSERT_TRUE(WriteFileReplacing("user:sub/folder/data.bin", "", 0));
  EXPECT_EQ(ReadHostFile(path), "");
  ASSERT_TRUE(WriteFileReplacing("user:sub/folder/data.bin", "second", 6));
  std::vector<char> back;
  ASSERT_EQ(ReadBoundedFile("user:sub/folder/data.bin", 1 << 20, "Data file", &back), TBoundedRead::kRead);
  EXPECT_EQ(std::string(back.begin(), back.end()), "second");
  EXPECT_EQ(ReadBoundedFile("user:absent.bin", 1 << 20, "Data file", &back), TBoundedRead::kNotOpened);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Each saver writes a good file, then tries to save something larger on a full disk. The new
// content stays below the size a buffered writer keeps in memory, so a writer that checks only
// its write calls would not notice and would rename a truncated file over the good one.
TEST_F(WholeFileTest, FullDiskKeepsThePreviousFile) {
  const std::string big(1500, 'x');
  const struct {
    const char* what;
    const char* file;
    std::function<void()> saveGood;
    std::function<void()> saveBig;
  } cases[] = {
      {"helper", "data.bin", [] { WriteFileReplacing("user:data.bin", "good", 4); },
       [&] { WriteFileReplacing("user:data.bin", big.data(), big.size()); }},
      {"preferences", "prefs.dat", [] { TPrefs(true).SetString("name", "Ann", 0, true); },
       [&] { TPrefs(true).SetString("name", TStr(big.c_str()), 0, true); }},
      {"high scores", "hiscore.dat",
       [] {
         TKsHiscores h;
         h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
         h.SetParameter(TKsHiscores::kParamGameMode, "story");
         h.AddLocalScore(10, false, "", "");
       },
       [&] {
         TKsHiscores h;
         h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
         h.SetParameter(TKsHiscores::kParamGameMode, "story");
         h.AddLocalScore(20, false, big.c_str(), "");
       }},
  };
  for (const auto& c : cases) {
    std::string path = folder.Path() + "/" + c.file;
    c.saveGood();
    std::string good = ReadHostFile(path);
    ASSERT_FALSE(good.empty()) << c.what;
    ASSERT_LT(good.size() + 64, 1000u) << c.what;
    SetLogPath(nullptr);  // the child starts its own log, which must fit under the limit too
    ASSERT_TRUE(InFullDiskChild(1000, [&] {
      SetLogPath(logs.Path().c_str());
      c.saveBig();
      SetLogPath(nullptr);
      return true;
    })) << c.what;
    EXPECT_NE(Log().find("the previous file is kept"), std::string::npos) << c.what;
    SetLogPath(logs.Path().c_str());
    EXPECT_EQ(ReadHostFile(path), good) << c.what;
    EXPECT_FALSE(fs::exists(path + ".tmp")) << c.what;
    // With room again the same save goes through.
    c.saveBig();
    EXPECT_GE(ReadHostFile(path).size(), big.size()) << c.what;
  }
}

// What a process killed while saving leaves behind is removed by the next save, whatever it has
// become since: never written through to another file.
TEST_F(WholeFileTest, AStaleTemporaryFileIsRemovedByTheNextSave) {
  std::string path = folder.Path() + "/prefs.dat", temp = path + ".tmp";
  std::string other = folder.Path() + "/other.dat";
  const struct {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"cut-off save", [&] { std::ofstream(temp, std::ios::binary) << std::string(5000, 'z'); }},
      {"hard link", [&] { fs::create_hard_link(other, temp); }},
      {"symbolic link", [&] { fs::create_symlink(other, temp); }},
  };
  for (const auto& c : cases) {
    std::ofstream(other, std::ios::binary) << "someone else's";
    c.leave();
    ASSERT_TRUE(WriteFileReplacing("user:prefs.dat", "fresh", 5)) << c.what;
    EXPECT_EQ(ReadHostFile(path), "fresh") << c.what;
    EXPECT_FALSE(fs::is_symlink(path)) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << c.what;
    EXPECT_EQ(ReadHostFile(other), "someone else's") << c.what;
  }
}

// The folder's flush comes after the rename: when it fails the new file is in place, and the
// log and the answer say so.
TEST_F(WholeFileTest, AFailedFolderFlushAfterTheRenameKeepsTheNewFile) {
  std::string path = folder.Path() + "/data.bin";
  ASSERT_TRUE(WriteFileReplacing("user:data.bin", "old", 3));
  TestControl::FailFolderFlush(true);
  EXPECT_TRUE(WriteFileReplacing("user:data.bin", "new", 3));
  TestControl::FailFolderFlush(false);
  EXPECT_EQ(ReadHostFile(path), "new");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  std::string log = Log();
  EXPECT_NE(log.find("Saved " + path + ", but flushing its folder failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("the previous file is kept"), std::string::npos) << log;
}

// A save that fails says why in words, with the Windows code the platform layer gives after them,
// never the code alone, naming the file by its path on the disk (its name there, in whatever case
// it has, or lower-cased for a new one); and what stands in the way is named: a folder where the
// file is first written, a path too long measured on the file's own path (the temporary name it
// is first written under is longer); the previous file is said to be kept only where there is one,
// however the save failed (its temporary file not made too, also for want of open files, which the
// look for the previous file must not need).
TEST_F(WholeFileTest, AFailedSaveSaysWhyInWords) {
  const std::string root = folder.Path();
  // A folder path of `length' characters below the test's folder.
  auto deep = [&](size_t length) {
    std::string path = root;
    while (path.size() < length) {
      size_t left = length - path.size(), name = std::min<size_t>(100, left - 1);
      if (left - name - 1 == 1) name--;  // never a last name of nothing
      path += "/" + std::string(name, 'd');
    }
    fs::create_directories(path);
    return path.substr(root.size() + 1);
  };
  const std::string fits = deep(MAX_PATH - 1 - 9) + "/data.bin", over = deep(MAX_PATH - 9) + "/data.bin";
  const std::string fitsKept = fits.substr(0, fits.size() - 8) + "kept.bin";
  const std::string longName = std::string(NAME_MAX - 3, 'n');  // ".tmp" makes it one too long
  struct Case {
    const char* what;
    DWORD failWrites;              // every write of a file's bytes fails so (ERROR_SUCCESS: none)
    std::function<void()> setUp;
    std::string path;              // the file saved, below the user's folder
    std::string line;              // what the log says
    bool withoutFreeFiles = false;  // saved by a process that has used up its open files
  };
  const Case cases[] = {
      {"a limit on the size of files", ERROR_FILE_TOO_LARGE, [] {}, "data.bin",
       "Could not save " + root + "/data.bin: the write failed, the system allows no file that large (error 223)"},
      {"a full disk", ERROR_DISK_FULL, [] {}, "data.bin",
       "Could not save " + root + "/data.bin: the write failed, the disk is full (error 112)"},
      {"a name in other case than the file's on the disk", ERROR_DISK_FULL,
       [&] { std::ofstream(root + "/mixed.bin") << "old"; }, "Mixed.BIN",
       "Could not save " + root + "/mixed.bin: the write failed, the disk is full (error 112); the previous file is "
       "kept"},
      {"a new file's name with capitals", ERROR_DISK_FULL, [] {}, "New.BIN",
       "Could not save " + root + "/new.bin: the write failed, the disk is full (error 112)"},
      {"too many files open", ERROR_TOO_MANY_OPEN_FILES, [] {}, "data.bin",
       "Could not save " + root + "/data.bin: the write failed, too many files are open (error 4)"},
      {"access denied", ERROR_ACCESS_DENIED, [] {}, "data.bin",
       "Could not save " + root + "/data.bin: the write failed, the game may not write there (error 5)"},
      {"a folder that is a link to nothing", ERROR_SUCCESS,
       [&] { fs::create_symlink(root + "/gone", root + "/gone.d"); }, "gone.d/data.bin",
       "Could not save " + root + "/gone.d/data.bin: cannot create " + root + "/gone.d/data.bin.tmp: its folder is "
       "not there (error 3)"},
      {"a folder that is a link that loops", ERROR_SUCCESS, [&] { fs::create_symlink("loop.d", root + "/loop.d"); },
       "loop.d/data.bin",
       "Could not save " + root + "/loop.d/data.bin: cannot create " + root + "/loop.d/data.bin.tmp: its links lead "
       "round in a loop (error 1921)"},
      {"a folder where the file is first written", ERROR_SUCCESS,
       [&] { fs::create_directories(root + "/data.bin.tmp/inside"); }, "data.bin",
       "Could not save " + root + "/data.bin: a folder stands where its file is first written (" + root +
           "/data.bin.tmp)"},
      {"a folder where the file is first written, the previous file there", ERROR_SUCCESS,
       [&] {
         std::ofstream(root + "/held.bin") << "old";
         fs::create_directories(root + "/held.bin.tmp/inside");
       },
       "held.bin",
       "Could not save " + root + "/held.bin: a folder stands where its file is first written (" + root +
           "/held.bin.tmp); the previous file is kept"},
      {"no file left to open, the previous file there", ERROR_SUCCESS,
       [&] { std::ofstream(root + "/open.bin") << "old"; }, "open.bin",
       "Could not save " + root + "/open.bin: cannot create " + root + "/open.bin.tmp: too many files are open "
       "(error 4); the previous file is kept",
       true},
      {"a path that fits, its temporary name not", ERROR_SUCCESS, [] {}, fits,
       "Could not save " + root + "/" + fits + ": its path fits in what the system allows (4095 characters, at most "
       "4095), but not with the \".tmp\" of the name it is first written under"},
      {"a path that fits, its temporary name not, the previous file there", ERROR_SUCCESS,
       [&] { std::ofstream(root + "/" + fitsKept) << "old"; }, fitsKept,
       "Could not save " + root + "/" + fitsKept + ": its path fits in what the system allows (4095 characters, at "
       "most 4095), but not with the \".tmp\" of the name it is first written under; the previous file is kept"},
      {"a name that fits, its temporary name not, the previous file there", ERROR_SUCCESS,
       [&] { std::ofstream(root + "/" + longName) << "old"; }, longName,
       "Could not save " + root + "/" + longName + ": a name on the path it is first written under is longer than "
       "the system allows: " + root + "/" + longName + ".tmp; the previous file is kept"},
      {"a path too long", ERROR_SUCCESS, [] {}, over,
       "Could not save " + root + "/" + over + ": its path is longer than the system allows (4096 characters, at "
       "most 4095)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.withoutFreeFiles && kSanitizerNeedsFreeFiles) continue;
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    c.setUp();
    const std::string target = root + "/" + c.path;
    std::error_code ec;
    const bool before = fs::exists(fs::symlink_status(target, ec));
    const std::string previous = before ? ReadHostFile(target) : "";
    TestControl::FailFileWrites(c.failWrites);
    auto save = [&] { return !WriteFileReplacing(("user:" + c.path).c_str(), "x", 1); };
    EXPECT_TRUE(c.withoutFreeFiles ? InChildWithoutFreeFiles(save) : save());
    TestControl::FailFileWrites(ERROR_SUCCESS);
    const std::string log = Log();
    // The whole line: a previous file is said to be kept only where there was one.
    EXPECT_NE(log.find(c.line + "\n"), std::string::npos) << log;
    EXPECT_EQ(fs::exists(fs::symlink_status(target, ec)), before) << log;
    if (before) {
      EXPECT_EQ(ReadHostFile(target), previous);
    }
  }
}

// A file whose saves fail alike (a full disk at every week) is said once, not at every save, until
// a write of it works: its next failure is said again then. A failure of another cause is said as
// it comes, never hidden behind the first; another file's failures are its own.
TEST_F(WholeFileTest, AFailedSaveIsSaidOnceUntilAWriteOfItWorks) {
  const std::string data = folder.Path() + "/data.bin", other = folder.Path() + "/other.bin";
  std::ofstream(data) << "old";
  const std::string full = "Could not save " + data + ": the write failed, the disk is full (error 112); the "
                           "previous file is kept\n";
  const std::string denied = "Could not save " + data + ": the write failed, the game may not write there (error "
                             "5); the previous file is kept\n";
  const std::string otherFull = "Could not save " + other + ": the write failed, the disk is full (error 112)\n";
  auto count = [&](const std::string& line) {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
    return n;
  };
  const struct {
    const char* what;
    DWORD failWrites;  // ERROR_SUCCESS: the write works
    const char* file;
    int full, denied, otherFull;  // the lines said so far
  } steps[] = {
      {"the disk full", ERROR_DISK_FULL, "user:data.bin", 1, 0, 0},
      {"full again", ERROR_DISK_FULL, "user:data.bin", 1, 0, 0},
      {"full at another file", ERROR_DISK_FULL, "user:other.bin", 1, 0, 1},
      {"refused", ERROR_ACCESS_DENIED, "user:data.bin", 1, 1, 1},
      {"full once more", ERROR_DISK_FULL, "user:data.bin", 1, 1, 1},
      {"a write that works", ERROR_SUCCESS, "user:data.bin", 1, 1, 1},
      {"full after it", ERROR_DISK_FULL, "user:data.bin", 2, 1, 1},
      {"full after it again", ERROR_DISK_FULL, "user:data.bin", 2, 1, 1},
      {"the other file full still", ERROR_DISK_FULL, "user:other.bin", 2, 1, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    TestControl::FailFileWrites(step.failWrites);
    EXPECT_EQ(WriteFileReplacing(step.file, "new", 3), step.failWrites == ERROR_SUCCESS);
    TestControl::FailFileWrites(ERROR_SUCCESS);
    EXPECT_EQ(count(full), step.full) << Log();
    EXPECT_EQ(count(denied), step.denied) << Log();
    EXPECT_EQ(count(otherFull), step.otherFull) << Log();
  }
}

TEST_F(WholeFileTest, TargetsThatCannotBeReplacedFail) {
  GetFileMap()["member.txt"] = "@0:0,10";
  EXPECT_FALSE(WriteFileReplacing("member.txt", "x", 1));
  EXPECT_NE(Log().find("Could not save member.txt: not a disk file"), std::string::npos) << Log();
  // A data folder the system gave the game none of (the fixture's common folder) is said as such;
  // with no place named for it, the file is named as it would be there.
  // Every save there fails alike for the whole run: said once for each file, and again once the
  // folders are given anew.
  const std::string noFolder = "Could not save display.xml: the game has no folder for its files\n";
  auto count = [](const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
    return n;
  };
  for (int i = 0; i < 3; i++) EXPECT_FALSE(WriteFileReplacing(i == 1 ? "common:display.xml" : "common:Display.xml", "x", 1));
  EXPECT_FALSE(WriteFileReplacing("common:other.xml", "x", 1));
  EXPECT_EQ(count(Log(), noFolder), 1) << Log();
  EXPECT_EQ(count(Log(), "Could not save other.xml: the game has no folder for its files\n"), 1) << Log();
  SetDataFolders(GetUserFolder(), TStr(), TStr());
  EXPECT_FALSE(WriteFileReplacing("common:Display.xml", "x", 1));
  EXPECT_EQ(count(Log(), noFolder), 2) << Log();
  // A folder in the way of the temporary file.
  fs::create_directories(folder.Path() + "/blocked.dat.tmp/inside");
  EXPECT_FALSE(WriteFileReplacing("user:blocked.dat", "x", 1));
  EXPECT_FALSE(fs::exists(folder.Path() + "/blocked.dat"));
  EXPECT_NE(Log().find("Could not save " + folder.Path() + "/blocked.dat: a folder stands where"), std::string::npos)
      << Log();
}

// A save that fails because a file stands where its folder goes says so in the words the start
// says it in, naming which of the game's folders that is: the player's, or the common one (the
// display's settings), also where the file stands on the way to it.
TEST_F(WholeFileTest, AFileWhereTheGamesFolderGoesIsSaidOfTheFolderItKeeps) {
  const std::string root = folder.Path(), user = root + "/user/game", common = root + "/common/game",
                    deep = root + "/deep/maker/game";
  const struct {
    const char* what;
    std::string folder;  // the game's, given to the file layer
    const char* file;    // its label
    std::string blocked;  // where a plain file stands
    std::string said;
  } cases[] = {
      {"the player's folder", user, "user:prefs.dat", user,
       "Could not save " + user + "/prefs.dat: a file stands where the game's folder goes (" + user +
           "): the game can save nothing there until that file is moved away or renamed\n"},
      {"the common folder", common, "common:display.xml", common,
       "Could not save " + common + "/display.xml: a file stands where the game's common folder goes (" + common +
           "): the game can save nothing there until that file is moved away or renamed\n"},
      {"a folder on the way to the common folder", deep, "common:display.xml", root + "/deep",
       "Could not save " + deep + "/display.xml: a file stands where a folder on the way to the game's common folder "
       "goes (" + root + "/deep), so that its folder (" + deep + ") cannot be made: the game can save nothing until "
       "that file is moved away or renamed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool isCommon = std::string(c.file).rfind("common:", 0) == 0;
    SetDataFolders((isCommon ? root + "/player" : c.folder).c_str(), isCommon ? c.folder.c_str() : "", "");
    ClearFileMap();  // the labels' places found before
    fs::create_directories(fs::path(c.blocked).parent_path());
    std::ofstream(c.blocked) << "notes";
    EXPECT_FALSE(WriteFileReplacing(c.file, "x", 1));
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
    EXPECT_EQ(ReadHostFile(c.blocked), "notes");
  }
}

// A rename: the file goes to its new name (replacing one there) and the file map follows, also
// when the folder's flush fails after the rename; what cannot be renamed stays where it was.
TEST_F(WholeFileTest, ARenameMovesTheFileAndTheMapFollows) {
  const std::string from = folder.Path() + "/save.bin", to = folder.Path() + "/save.bin.old";
  for (bool failFlush : {false, true}) {
    SCOPED_TRACE(failFlush ? "the folder's flush fails" : "all goes well");
    ASSERT_TRUE(WriteFileReplacing("user:save.bin", "game", 4));
    TestControl::FailFolderFlush(failFlush);
    EXPECT_TRUE(RenameFileReplacing("user:save.bin", "user:save.bin.old"));
    TestControl::FailFolderFlush(false);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadHostFile(to), "game");
    EXPECT_FALSE(FileExists("user:save.bin"));
    EXPECT_TRUE(FileExists("user:save.bin.old"));
    EXPECT_EQ(Log().find("it is kept as it was"), std::string::npos) << Log();
  }
  EXPECT_NE(Log().find("Renamed " + from + " to " + to + ", but flushing its folder failed"),
            std::string::npos)
      << Log();

  EXPECT_FALSE(RenameFileReplacing("user:save.bin", "user:other"));  // moved already
  GetFileMap()["member.txt"] = "@0:0,10";
  EXPECT_FALSE(RenameFileReplacing("member.txt", "user:member.txt"));
  fs::create_directories(folder.Path() + "/blocked/inside");
  EXPECT_FALSE(RenameFileReplacing("user:save.bin.old", "user:blocked"));
  EXPECT_EQ(ReadHostFile(to), "game");
  EXPECT_NE(Log().find("Could not rename " + to + " to " + folder.Path() + "/blocked: a folder stands at that name"),
            std::string::npos)
      << Log();
}

// Copies kept aside take the first free name of copy, copy.2, copy.3, ...: whatever stands at a
// name stays (a copy kept before, a folder, a link to nothing). A file moved aside leaves the
// file map; what cannot be read (a pipe, a link to nothing) moves as it is. Nothing is kept of a
// path that names nothing, or where the copy's name leads out of the folder.
TEST_F(WholeFileTest, CopiesKeptAsideAreNeverWrittenOver) {
  EXPECT_STREQ(WriteAside("user:save.damaged", "one", 3).c_str(), "save.damaged");
  EXPECT_STREQ(WriteAside("user:save.damaged", "two", 3).c_str(), "save.damaged.2");
  fs::create_directories(folder.Path() + "/save.damaged.3");
  fs::create_symlink(folder.Path() + "/nowhere", folder.Path() + "/save.damaged.4");
  ASSERT_TRUE(WriteFileReplacing("user:save.bin", "game", 4));
  EXPECT_STREQ(MoveAside("user:save.bin", "user:save.damaged").c_str(), "save.damaged.5");
  EXPECT_EQ(ReadHostFile(folder.Path() + "/save.damaged"), "one");
  EXPECT_EQ(ReadHostFile(folder.Path() + "/save.damaged.2"), "two");
  EXPECT_TRUE(fs::is_directory(folder.Path() + "/save.damaged.3"));
  EXPECT_TRUE(fs::is_symlink(folder.Path() + "/save.damaged.4"));
  EXPECT_EQ(ReadHostFile(folder.Path() + "/save.damaged.5"), "game");
  EXPECT_FALSE(fs::exists(folder.Path() + "/save.bin"));
  EXPECT_FALSE(FileExists("user:save.bin"));
  EXPECT_TRUE(FileExists("user:save.damaged.5"));

  ASSERT_EQ(mkfifo((folder.Path() + "/pipe.bin").c_str(), 0600), 0);
  fs::create_symlink(folder.Path() + "/gone", folder.Path() + "/link.bin");
  EXPECT_STREQ(MoveAside("user:pipe.bin", "user:pipe.damaged").c_str(), "pipe.damaged");
  EXPECT_STREQ(MoveAside("user:link.bin", "user:link.damaged").c_str(), "link.damaged");
  EXPECT_TRUE(fs::is_fifo(folder.Path() + "/pipe.damaged"));
  EXPECT_EQ(fs::read_symlink(folder.Path() + "/link.damaged"), folder.Path() + "/gone");

  EXPECT_STREQ(MoveAside("user:save.bin", "user:x").c_str(), "");
  EXPECT_NE(Log().find("Could not keep " + folder.Path() + "/save.bin aside: there is no such file"),
            std::string::npos)
      << Log();
  ASSERT_TRUE(WriteFileReplacing("user:keep.bin", "kept", 4));
  EXPECT_STREQ(MoveAside("user:keep.bin", "user:../outside").c_str(), "");
  EXPECT_STREQ(WriteAside("user:../outside", "x", 1).c_str(), "");
  EXPECT_EQ(ReadHostFile(folder.Path() + "/keep.bin"), "kept");
  EXPECT_FALSE(fs::exists(folder.Path() + "/../outside"));
}

// Why what stands at a path cannot be read, found without reading it: a pipe answers at once.
TEST_F(WholeFileTest, WhyAFileCannotBeRead) {
  std::ofstream(folder.Path() + "/plain.bin") << "x";
  fs::create_directories(folder.Path() + "/folder.bin");
  ASSERT_EQ(mkfifo((folder.Path() + "/pipe.bin").c_str(), 0600), 0);
  fs::create_symlink(folder.Path() + "/gone", folder.Path() + "/link.bin");
  fs::create_symlink(folder.Path() + "/plain.bin", folder.Path() + "/goodlink.bin");
  fs::create_symlink("loop.bin", folder.Path() + "/loop.bin");
  fs::create_symlink("loop.bin", folder.Path() + "/toloop.bin");
  struct Case {
    const char* path;
    TFileTrouble trouble;
  } cases[] = {{"user:plain.bin", TFileTrouble::kNone},     {"user:goodlink.bin", TFileTrouble::kNone},
               {"user:absent.bin", TFileTrouble::kMissing}, {"user:folder.bin", TFileTrouble::kFolder},
               {"user:pipe.bin", TFileTrouble::kNotAFile},  {"user:link.bin", TFileTrouble::kLinkToNothing},
               {"user:loop.bin", TFileTrouble::kLinkLoop},  {"user:toloop.bin", TFileTrouble::kLinkLoop}};
  for (const Case& c : cases) {
    TFileTrouble found = TFileTrouble::kError;
    EXPECT_TRUE(ReturnsWithoutWaiting(folder.Path() + "/pipe.bin", [&] { found = FindFileTrouble(c.path); }));
    EXPECT_EQ(found, c.trouble) << c.path;
  }
  // Read, the pipe is there and cannot be read, at once.
  std::vector<char> out;
  TFileRead read = TFileRead::kRead;
  EXPECT_TRUE(ReturnsWithoutWaiting(folder.Path() + "/pipe.bin",
                                    [&] { read = ReadWholeFileChecked("user:pipe.bin", &out, 1 << 20); }));
  EXPECT_EQ(read, TFileRead::kUnreadable);
  EXPECT_STREQ(FileTroubleWords(TFileTrouble::kNotAFile), "it is not a file but a pipe, a device or a socket");
  EXPECT_STREQ(FileTroubleWords(TFileTrouble::kLinkLoop), "it is a link that loops");

  std::string locked = folder.Path() + "/locked.bin";
  std::ofstream(locked, std::ios::binary) << "secret";
  OtherUserRun run = WithUnreadableFiles({folder.Path(), logs.Path()}, {locked},
                                         [] { return FindFileTrouble("user:locked.bin") == TFileTrouble::kDenied; });
  if (run == OtherUserRun::kSkipped) GTEST_SKIP() << "the user nobody cannot reach " << folder.Path();
  EXPECT_EQ(run, OtherUserRun::kPassed);
}

// A process that has used up its open files cannot read a file that is there: the checked read
// takes it for one that cannot be read, not for one missing, and says why.
TEST_F(WholeFileTest, TooManyFilesOpenIsWhyAFileCannotBeRead) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  std::ofstream(folder.Path() + "/plain.bin") << "x";
  EXPECT_STREQ(FileTroubleWords(TFileTrouble::kTooManyFiles), "too many files are open");
  EXPECT_TRUE(InChildWithoutFreeFiles([] {
    std::vector<char> out;
    return ReadWholeFileChecked("user:plain.bin", &out, 1 << 20) == TFileRead::kUnreadable &&
           FindFileTrouble("user:plain.bin") == TFileTrouble::kTooManyFiles &&
           ReadWholeFileChecked("user:absent.bin", &out, 1 << 20) == TFileRead::kMissing &&
           FindFileTrouble("user:absent.bin") == TFileTrouble::kTooManyFiles;  // its folder cannot be listed
  }));
}

// A checked read tells a file that is not there from one that is there and cannot be read, and
// leaves no map entry for a path that names no file.
TEST_F(WholeFileTest, ACheckedReadTellsMissingFromUnreadable) {
  std::ofstream(folder.Path() + "/data.bin", std::ios::binary) << "0123456789";
  fs::create_directories(folder.Path() + "/folder.bin");
  std::string big(200000, 'b');  // more than one piece of the read
  std::ofstream(folder.Path() + "/big.bin", std::ios::binary) << big;
  fs::create_symlink(folder.Path() + "/gone", folder.Path() + "/link.bin");
  fs::create_symlink("loop.bin", folder.Path() + "/loop.bin");
  struct Case {
    const char* path;
    size_t maxBytes;
    TFileRead result;
    std::string bytes;
  };
  const Case cases[] = {
      {"user:data.bin", 100, TFileRead::kRead, "0123456789"},
      {"user:data.bin", 4, TFileRead::kRead, "0123"},
      {"user:big.bin", 1u << 20, TFileRead::kRead, big},
      {"user:absent.bin", 100, TFileRead::kMissing, ""},
      {"user:absent/deeper.bin", 100, TFileRead::kMissing, ""},
      {"user:folder.bin", 100, TFileRead::kUnreadable, ""},
      {"user:link.bin", 100, TFileRead::kLinkToNothing, ""},
      {"user:loop.bin", 100, TFileRead::kLinkLoop, ""},
      {"nowhere.bin", 100, TFileRead::kMissing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<char> out;
    EXPECT_EQ(ReadWholeFileChecked(c.path, &out, c.maxBytes), c.result);
    EXPECT_TRUE(std::string(out.begin(), out.end()) == c.bytes);
  }
  EXPECT_EQ(GetFileMap().count("user:absent.bin"), 0u);

  std::string locked = folder.Path() + "/locked.bin";
  std::ofstream(locked, std::ios::binary) << "secret";
  OtherUserRun run = WithUnreadableFiles({folder.Path(), logs.Path()}, {locked}, [] {
    std::vector<char> out;
    return ReadWholeFileChecked("user:locked.bin", &out, 1 << 20) == TFileRead::kUnreadable && out.empty() &&
           ReadWholeFileChecked("user:data.bin", &out, 1 << 20) == TFileRead::kRead &&
           ReadWholeFileChecked("user:absent.bin", &out, 1 << 20) == TFileRead::kMissing;
  });
  if (run == OtherUserRun::kSkipped) GTEST_SKIP() << "the user nobody cannot reach " << folder.Path();
  EXPECT_EQ(run, OtherUserRun::kPassed);
}

}  // namespace
