// End to end: the player's folder wherever the system puts it, and the program's own folder left
// alone. The program runs from a folder the test made (a copy of it, read-only: it may be shared
// or write-protected), started from another working folder. With the per-user folder 230, 300 and
// some 3,000 characters deep, a first start keeps the player there and a second start finds her
// and her save again. Where that folder cannot be had (XDG_DATA_HOME a plain file, or a file a
// level above it; a path longer than the system allows, the folder's or its files'; a folder
// above it that may not be written to; a HOME that is not there or a link to nothing, where the
// place is where the folder would be in it), the game says so on standard error with the place and
// why, tells the player in a notice with the place, plays on and saves nothing. In every case
// nothing is written beside the program, nor in the folder it was started from. Without HOME the
// home folder is the user database's (one of the test's own); with none there, nothing is
// written anywhere, the folders all users share included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"
#include "tests/support/other_user.h"
#include "tests/support/run_tool.h"
#include "tests/support/shared_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
constexpr int kEscape = 27;
const char kGameFolder[] = "Kestrune/quillomer-lorvane-design";

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }
Steps& Quit(Steps& s) { return ClickOn(s, "quit").Wait(20).Add("quit 3"); }

// Everything below a folder, folders too, links not followed.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(folder))
    names.insert(e.path().lexically_relative(folder).string());
  return names;
}

// A folder path of exactly `length' characters below `base' (names of at most 100 characters).
std::string DeepPath(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    size_t name = std::min<size_t>(100, length - path.size() - 1);
    if (name == 0) {  // one character left: lengthen the last name instead
      path.insert(path.size() - 1, "d");
      break;
    }
    path += "/" + std::string(name, 'd');
  }
  return path;
}

// The program in a folder of its own: a copy of it (the program's folder is where the file
// itself lies), the harness and the assets linked beside it; read-only while the game runs.
// Started from a working folder of its own, empty. For runs as the other user (OpenTo) it comes
// from the build installed where that user can reach it, its libraries linked where that
// program looks for them.
class ProgramFolder {
 public:
  explicit ProgramFolder(ProgramFrom from = ProgramFrom::kBuild)
      : mBin(mRoot.File("bin")), mStart(mRoot.File("start")) {
    fs::create_directories(mBin);
    fs::create_directories(mStart);
    fs::copy_file(ProgramPath(from, "quillomer-lorvane"), mBin + "/quillomer-lorvane");
    fs::create_symlink(ProgramPath(from, "ksHarness.so"), mBin + "/ksHarness.so");
    fs::create_directory_symlink(ProgramPath(from, "assets"), mBin + "/assets");
    if (from == ProgramFrom::kOtherUserCopy) fs::create_directory_symlink(OtherUserCopy() + "/lib", mRoot.File("lib"));
    chmod(mBin.c_str(), 0555);
    mBefore = Listing(mBin);
  }
  ~ProgramFolder() { chmod(mBin.c_str(), 0755); }

  // One run under the harness: `environment' sets (or, with -u, unsets) the variables that
  // name the data folders; `runner' runs the program as another user (AsOtherUser). The
  // harness's script and report are kept apart.
  HarnessRun Run(const std::string& environment, const std::string& steps, const std::string& runner = "") {
    std::string script = mRoot.File("harness/script.txt"), report = mRoot.File("harness/report.txt");
    std::ofstream(script) << steps;
    fs::remove(report);
    HarnessRun run;
    run.result = RunCommand("cd " + mStart + " && env -u ORVELLA_APPDATA_DIR -u ORVELLA_COMMON_APPDATA_DIR -u " +
                            "ORVELLA_DESKTOP_DIR -u XDG_DATA_HOME " + environment + " ORVELLA_HARNESS_SCRIPT=" +
                            script + " ORVELLA_HARNESS_REPORT=" + report + " ORVELLA_HARNESS_MANUAL_CLOCK=5000:20 " +
                            runner + " " + mBin + "/quillomer-lorvane --multiple 2>&1",
                            PlayedMs(steps));
    run.report = ReadHostFile(report);
    return run;
  }

  // The folders another user needs to run it: the way in, where it starts, the harness's files.
  void OpenTo(unsigned user) {
    chmod(mRoot.Path().c_str(), 0755);
    for (const char* folder : {"harness", "home"}) fs::create_directories(mRoot.File(folder));
    GiveFolders({mStart, mRoot.File("harness"), mRoot.File("home")}, user);
  }

  // Nothing was written beside the program, nor where it was started.
  void ExpectUntouched() const {
    EXPECT_EQ(Listing(mBin), mBefore);
    EXPECT_EQ(Listing(mStart), std::set<std::string>{});
  }

  std::string File(const std::string& name) const { return mRoot.File(name); }
  const std::string& Root() const { return mRoot.Path(); }

 private:
  TempFolder mRoot;
  std::string mBin, mStart;
  std::set<std::string> mBefore;
};

// The per-user folder deep down: the first start keeps Ada, her save and the log there; her save
// is then brought to week 12 and $1,234; the second start goes straight to the menu with her, and
// the save it writes at its end is still her week 12 (a game not found would have been a new one).
TEST(DataFolderTest, ADeepFolderKeepsThePlayersForTheNextStart) {
  for (size_t depth : {230u, 300u, 3000u}) {
    SCOPED_TRACE(depth);
    ProgramFolder program;
    const std::string appdata = DeepPath(program.File("data"), depth);
    ASSERT_EQ(appdata.size(), depth);
    fs::create_directories(appdata);
    const std::string game = appdata + "/" + kGameFolder;
    const std::string environment = "ORVELLA_APPDATA_DIR=" + appdata + " ORVELLA_COMMON_APPDATA_DIR=" +
                                    program.File("common") + " HOME=" + program.File("home");

    Steps first;
    first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
    Quit(first);
    HarnessRun run = program.Run(environment, first.text);
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
    EXPECT_EQ(run.result.out, "");
    EXPECT_NE(ReadHostFile(game + "/logfile.txt").find("version"), std::string::npos);
    std::string save = ReadHostFile(game + "/ada.quill3");
    ASSERT_NE(save.find("\ntime=n:0\n"), std::string::npos) << save;
    save.replace(save.find("\ntime=n:0\n"), 10, "\ntime=n:12\n");
    save.replace(save.find("\nmoney=n:500\n"), 13, "\nmoney=n:1234\n");
    std::ofstream(game + "/ada.quill3", std::ios::binary) << save;

    Steps second;
    second.Park().Wait(10).Locate("play");
    Quit(second);
    run = program.Run(environment, second.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
    EXPECT_EQ(run.result.out, "");
    save = ReadHostFile(game + "/ada.quill3");
    EXPECT_NE(save.find("\ntime=n:12\n"), std::string::npos) << save;
    EXPECT_NE(save.find("\nmoney=n:1234\n"), std::string::npos) << save;
    EXPECT_NE(RunTool("prefsdump", "Rk47vbnwJAAA " + game + "/prefs.dat 2>&1").out.find("Ada"), std::string::npos);
    program.ExpectUntouched();
  }
}

// A per-user folder that cannot be had, at a first start: said on standard error with the place
// and why, and told in a notice after the name is given (the players could not be saved), with
// the place under its text; the game plays on (the menu, a screen opened and left, which saves the
// game and fails too, told once as the game that could not be saved) and ends as always. Each
// file that could not be saved is said once on standard error, in one line, however often it was
// saved. Nothing of the player's is anywhere: not beside the program, not where it was started,
// not in a file in the way (left as it was).
TEST(DataFolderTest, AFolderThatCannotBeHadIsToldAndNothingIsWrittenElsewhere) {
  struct Case {
    const char* name;
    // Laid out in the test's folder: the variables, the place said on standard error and shown.
    std::string (*lay)(const ProgramFolder& p, std::string* place);
    const char* said;    // on standard error, before the place
    const char* reason;  // the notice's reason, a label
    bool placeShown;
    std::vector<const char*> also = {};  // said on standard error too
  };
  const Case cases[] = {
      {"the game's folder a plain file",
       [](const ProgramFolder& p, std::string* place) {
         *place = p.File("home/.local/share/") + kGameFolder;
         fs::create_directories(fs::path(*place).parent_path());
         std::ofstream(*place) << "someone's notes";
         return std::string();
       },
       "A file stands where the game's folder goes (", "save_reason_blocked", true},
      {"XDG_DATA_HOME a plain file",
       [](const ProgramFolder& p, std::string* place) {
         *place = p.File("home/.local/share");
         std::ofstream(*place) << "someone's notes";
         return "XDG_DATA_HOME=" + *place;
       },
       "A file stands where a folder on the way to the game's folder goes (", "save_reason_blocked_above", true},
      {"a file a level above XDG_DATA_HOME",
       [](const ProgramFolder& p, std::string* place) {
         *place = p.File("home/data");
         std::ofstream(*place) << "someone's notes";
         return "XDG_DATA_HOME=" + *place + "/share";
       },
       "A file stands where a folder on the way to the game's folder goes (", "save_reason_blocked_above", true},
      {"the game's folder longer than the system allows",
       [](const ProgramFolder& p, std::string* place) {
         std::string appdata = DeepPath(p.File("data"), 4080);
         fs::create_directories(appdata);
         *place = appdata + "/" + kGameFolder;
         return "ORVELLA_APPDATA_DIR=" + appdata;
       },
       "The game's folder cannot be made: its path is longer than the system allows (", "save_reason_long", true},
      {"the game's folder there, its files' paths longer than the system allows",
       [](const ProgramFolder& p, std::string* place) {
         std::string data = DeepPath(p.File("data"), 4056);
         fs::create_directories(data);
         *place = data + "/" + kGameFolder;
         return "XDG_DATA_HOME=" + data;
       },
       "The game's folder is there, but the paths of its files would be longer than the system allows (",
       "save_reason_filelong", true,
       {"No log is kept: its path is longer than the system allows (",
        "/quillomer-lorvane-design/prefs.dat: its path is longer than the system allows ("}},
      {"the per-user folder longer than the system allows",
       [](const ProgramFolder& p, std::string* place) {
         const std::string appdata = DeepPath(p.File("data"), 5000);
         *place = appdata + "/" + kGameFolder;
         return "ORVELLA_APPDATA_DIR=" + appdata;
       },
       "The system gives the game no folder for its files (its path is longer than the system allows)",
       "save_reason_nofolder", true},
      // The place shown is where the game's folder would be in that home.
      {"HOME naming a folder that is not there",
       [](const ProgramFolder& p, std::string* place) {
         *place = p.Root() + "/gone/home/.local/share/" + kGameFolder;
         return "HOME=" + p.Root() + "/gone/home";
       },
       "The system gives the game no folder for its files (the user has no home folder: HOME names ",
       "save_reason_nofolder", true, {"/gone/home, which is not there)"}},
      {"HOME a link to nothing",
       [](const ProgramFolder& p, std::string* place) {
         fs::create_symlink(p.File("nowhere"), p.File("home-link"));
         *place = p.File("home-link") + "/.local/share/" + kGameFolder;
         return "HOME=" + p.File("home-link");
       },
       "The system gives the game no folder for its files (the user has no home folder: HOME names ",
       "save_reason_nofolder", true, {"/home-link, which is a link to nothing, leading to ", "/nowhere): the game plays on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder program;
    std::string place;
    // A case's own HOME, after the test's, is the one taken.
    const std::string environment = "HOME=" + program.File("home") + " " + c.lay(program, &place);
    std::error_code ec;
    const std::string notes = fs::is_regular_file(place, ec) ? ReadHostFile(place) : "";
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
    s.Add("read noticetext");
    if (c.placeShown) s.Add("read noticeplace");
    s.Capture(program.File("notice.png"));
    ClickOn(s, "noticeok").Locate("play");
    // The rewards, left: the game is saved there, and cannot be; told, then not again.
    ClickOn(s, "rewards");
    s.Key(kEscape).Wait(20).Locate("noticeok").Add("read noticetext");
    ClickOn(s, "noticeok").Locate("play");
    ClickOn(s, "rewards");
    s.Key(kEscape).Wait(20).Locate("play");
    Quit(s);
    HarnessRun run = program.Run(environment, s.text);
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "play", "noticeok", "play", "play"}))
        << run.report;
    const std::string said = c.placeShown && std::string(c.said).back() == '(' && place.size() < 300
                                 ? c.said + place + ")"
                                 : c.said;
    EXPECT_NE(run.result.out.find(said), std::string::npos) << run.result.out;
    if (c.placeShown) {
      EXPECT_NE(run.result.out.find(place), std::string::npos) << run.result.out;
    }
    for (const char* also : c.also) EXPECT_NE(run.result.out.find(also), std::string::npos) << run.result.out;
    const std::vector<std::string> told = ReadTexts(run.report, "noticetext");
    ASSERT_EQ(told.size(), 2u) << run.report;
    ASSERT_FALSE(Label(c.reason).empty());
    EXPECT_EQ(told[0].rfind("Your players and settings could not be saved: ", 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("Your game could not be saved: ", 0), 0u) << told[1];
    // Each notice says what the game does: without a folder from the system, that nothing of the
    // run can be saved; else that it saves again when it can.
    const bool noFolder = std::string(c.reason) == "save_reason_nofolder";
    auto text = [&](const std::string& label) {
      std::string words = Label(label + (noFolder ? "_nofolder" : ""));
      if (size_t at = words.find("%1%"); at != std::string::npos) words.replace(at, 3, Label(c.reason));
      return words;
    };
    EXPECT_EQ(told[0], text("prefs_save_failed"));
    EXPECT_EQ(told[1], text("save_failed"));
    if (noFolder) {
      // Where the folder would be, on standard error; the files named there as they would be made.
      EXPECT_NE(run.result.out.find("(its folder would be " + place + ")\n"), std::string::npos) << run.result.out;
      for (const char* file : {"prefs.dat", "ada.quill3"}) {
        const std::string line = "Could not save " + place + "/" + file + ": the game has no folder for its files\n";
        EXPECT_NE(run.result.out.find(line), std::string::npos) << run.result.out;
      }
    }
    // Each file that could not be saved said once, in one line: the preferences (written at the
    // start, as each screen is left and at the end) and the game's save (twice and at the end).
    std::vector<std::string> failed;
    std::istringstream lines(run.result.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Could not save ", 0) == 0) failed.push_back(line);
    for (const char* file : {"/prefs.dat", "/ada.quill3"}) {
      EXPECT_EQ(std::count_if(failed.begin(), failed.end(),
                              [&](const std::string& line) { return line.find(file) != std::string::npos; }),
                1)
          << file << "\n" << run.result.out;
    }
    EXPECT_EQ(run.result.out.find("WriteToFile:"), std::string::npos) << run.result.out;
    // A place too long for the notice's four lines keeps its first 44 characters and its end.
    const std::string shown =
        place.size() <= 175 ? place : place.substr(0, 44) + "\u2026" + place.substr(place.size() - 131);
    EXPECT_EQ(ReadText(run.report, "noticeplace"), c.placeShown ? shown : "") << run.report;
    if (!notes.empty()) {
      EXPECT_EQ(ReadHostFile(place), notes);
    }
  }
}

// A folder that cannot be made: XDG_DATA_HOME below a folder the player may not write to (root's;
// the game run as the user nobody): said on standard error with that folder and the game's, told
// in a notice with the game's folder as the place; nothing beside the program.
TEST(DataFolderTest, AFolderThatCannotBeMadeIsToldWithItsPlace) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  ProgramFolder program(ProgramFrom::kOtherUserCopy);
  const std::string locked = program.File("locked");
  fs::create_directories(locked);
  const std::string game = locked + "/share/" + kGameFolder;
  program.OpenTo(kOtherUserId);
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
  s.Add("read noticetext").Add("read noticeplace");
  ClickOn(s, "noticeok").Locate("play");
  Quit(s);
  HarnessRun run = program.Run("XDG_DATA_HOME=" + locked + "/share HOME=" + program.File("home"), s.text,
                               AsOtherUser());
  GiveFolders({program.File("home"), program.File("harness"), program.File("start")}, 0);
  program.ExpectUntouched();
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "play"})) << run.report;
  EXPECT_NE(run.result.out.find("The game's folder cannot be made: " + locked + " may not be written to (" + game + ")"),
            std::string::npos)
      << run.result.out;
  EXPECT_NE(ReadText(run.report, "noticetext").find(Label("save_reason_unmade")), std::string::npos) << run.report;
  EXPECT_EQ(ReadText(run.report, "noticeplace"), game) << run.report;
  EXPECT_FALSE(fs::exists(locked + "/share"));
}

// A start makes nothing outside the game's own folder. With a home folder fresh but for the
// user's user-dirs.dirs (naming a desktop of its own), a first start keeps Ada, her save and the
// log in the game's folder and makes no desktop, neither the one named nor ~/Desktop, and no
// common folder (nothing is written to either). With HOME naming a folder that is not there, the
// game says that the user has no home folder, tells the player that nothing can be saved, plays
// on, and makes no home folder.
TEST(DataFolderTest, AStartMakesNothingOutsideTheGamesOwnFolder) {
  {
    SCOPED_TRACE("a fresh home");
    ProgramFolder program;
    const std::string home = program.File("home"), runtime = program.File("runtime");
    fs::create_directories(home + "/.config");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);  // the user's alone, as a runtime folder is
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
    Quit(s);
    HarnessRun run = program.Run("-u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR HOME=" + home + " XDG_RUNTIME_DIR=" + runtime,
                                 s.text);
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
    EXPECT_EQ(run.result.out, "");
    const std::string game = std::string(".local/share/") + kGameFolder;
    EXPECT_NE(ReadHostFile(home + "/" + game + "/ada.quill3").find("\ntime=n:0\n"), std::string::npos);
    std::set<std::string> outside;
    for (const std::string& name : Listing(home))
      if (name.rfind(game + "/", 0) != 0) outside.insert(name);
    EXPECT_EQ(outside, (std::set<std::string>{".config", ".config/user-dirs.dirs", ".local", ".local/share",
                                              ".local/share/Kestrune", game}));
  }
  {
    SCOPED_TRACE("HOME naming a folder that is not there");
    ProgramFolder program;
    const std::string home = program.Root() + "/gone/home", runtime = program.File("runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);  // the user's alone, as a runtime folder is
    const std::set<std::string> before = Listing(program.Root());
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
    s.Add("read noticetext");
    ClickOn(s, "noticeok").Locate("play");
    Quit(s);
    HarnessRun run = program.Run("-u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR HOME=" + home + " XDG_RUNTIME_DIR=" + runtime,
                                 s.text);
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "play"})) << run.report;
    EXPECT_NE(run.result.out.find("The system gives the game no folder for its files (the user has no home folder: "
                                  "HOME names " + home + ", which is not there)"),
              std::string::npos)
        << run.result.out;
    EXPECT_NE(ReadText(run.report, "noticetext").find(Label("save_reason_nofolder")), std::string::npos)
        << run.report;
    EXPECT_FALSE(fs::exists(program.Root() + "/gone"));
    std::set<std::string> made;
    for (const std::string& name : Listing(program.Root()))
      if (!before.count(name) && name.rfind("harness", 0) != 0 && name.rfind("runtime", 0) != 0) made.insert(name);
    EXPECT_EQ(made, std::set<std::string>{});
  }
}

// A user database of the test's own, bound over the machine's for the runs: root's and nobody's
// home folders as given.
std::string UserDatabase(const ProgramFolder& p, const std::string& rootHome, const std::string& nobodyHome) {
  const std::string file = p.File("passwd");
  std::ofstream(file) << "root:x:0:0:root:" << rootHome << ":/bin/sh\n"
                      << "nobody:x:65534:65534:nobody:" << nobodyHome << ":/usr/sbin/nologin\n";
  return file;
}

// Without HOME (unset, empty or a relative path) and without XDG_DATA_HOME, the player's folder
// lies in the home folder the user database gives, as with HOME: the first start keeps Ada, her
// save and the log there, says nothing on standard error, and leaves nothing in the folders all
// users share (where another user could have made the folder first, or put a link in its place).
TEST(DataFolderTest, WithoutHomeTheUserDatabaseGivesTheHomeFolder) {
  for (const char* home : {"-u HOME", "HOME=", "HOME=home"}) {
    SCOPED_TRACE(home);
    ProgramFolder program;
    FreshSharedFolders shared(program.Root());
    if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
    ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
    const std::string userHome = program.File("home");
    fs::create_directories(userHome);
    ASSERT_TRUE(shared.BindOver(UserDatabase(program, userHome, "/nonexistent"), "/etc/passwd"));
    const std::string runtime = program.File("runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);  // the user's alone, as a runtime folder is
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
    Quit(s);
    HarnessRun run = program.Run(std::string(home) + " XDG_RUNTIME_DIR=" + runtime, s.text,
                                 shared.Prefix(program.File("start")));
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
    EXPECT_EQ(run.result.out, "");
    const std::string game = userHome + "/.local/share/" + kGameFolder;
    EXPECT_NE(ReadHostFile(game + "/logfile.txt").find("version"), std::string::npos);
    EXPECT_NE(ReadHostFile(game + "/ada.quill3").find("\ntime=n:0\n"), std::string::npos);
    EXPECT_NE(RunTool("prefsdump", "Rk47vbnwJAAA " + game + "/prefs.dat 2>&1").out.find("Ada"), std::string::npos);
    EXPECT_EQ(shared.Left(), std::vector<std::string>{});
  }
}

// No usable home folder at all (the user nobody, whose entry in the user database names none that
// is there, and no HOME that names one): the game says on standard error that the system gives it
// no folder, and why; tells the player, after the name is given, that the players could not be
// saved, with where the game's folder would be in the home the database names (no place where it
// names none); plays on and ends as always. Nothing is written anywhere: not in the folders all users
// share, not in the test's home folder, not beside the program nor where it was started.
TEST(DataFolderTest, WithNoHomeFolderAtAllNothingIsWrittenAnywhere) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  struct Case {
    const char* home;  // HOME, as env sets it
    std::string (*databaseHome)(const ProgramFolder& p);
    std::string (*why)(const ProgramFolder& p);
  };
  // The notice's place: where the game's folder would be in the home the database names, if any.
  auto placeIn = [](const std::string& home) {
    return home.empty() ? home : home + "/.local/share/" + kGameFolder;
  };
  const Case cases[] = {
      {"-u HOME", [](const ProgramFolder&) { return std::string("/nonexistent"); },
       [](const ProgramFolder&) {
         return std::string("HOME is not set, and the user database gives /nonexistent, which is not there");
       }},
      {"HOME=", [](const ProgramFolder&) { return std::string(); },
       [](const ProgramFolder&) { return std::string("HOME is empty, and the user database gives none"); }},
      {"HOME=home",
       [](const ProgramFolder& p) {
         std::ofstream(p.File("notes")) << "someone's notes";
         return p.File("notes");
       },
       [](const ProgramFolder& p) {
         return "HOME is not an absolute path (home), and the user database gives " + p.File("notes") +
                ", which is not a folder";
       }},
      {"-u HOME",
       [](const ProgramFolder& p) {
         fs::create_symlink("loop", p.File("loop"));
         return p.File("loop");
       },
       [](const ProgramFolder& p) {
         return "HOME is not set, and the user database gives " + p.File("loop") +
                ", whose links lead round in a loop";
       }},
      {"-u HOME",
       [](const ProgramFolder& p) {
         fs::create_symlink(p.File("gone"), p.File("nowhere"));
         return p.File("nowhere");
       },
       [](const ProgramFolder& p) {
         return "HOME is not set, and the user database gives " + p.File("nowhere") +
                ", which is a link to nothing, leading to " + p.File("gone");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    ProgramFolder program(ProgramFrom::kOtherUserCopy);
    FreshSharedFolders shared(program.Root());
    if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
    ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
    const std::string databaseHome = c.databaseHome(program);
    ASSERT_TRUE(shared.BindOver(UserDatabase(program, "/root", databaseHome), "/etc/passwd"));
    const std::string runtime = program.File("runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);  // the user's alone, as a runtime folder is
    program.OpenTo(kOtherUserId);
    GiveFolders({runtime}, kOtherUserId);
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
    s.Add("read noticetext").Add("read noticeplace");
    ClickOn(s, "noticeok").Locate("play");
    Quit(s);
    HarnessRun run = program.Run(std::string(c.home) + " XDG_RUNTIME_DIR=" + runtime, s.text,
                                 shared.Prefix(program.File("start")) + " " + AsOtherUser());
    GiveFolders({program.File("home"), program.File("harness"), program.File("start"), runtime}, 0);
    program.ExpectUntouched();
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    const std::string place = placeIn(databaseHome);
    const std::vector<std::string> shown{"noticeok", "play"}, none{"noticeok", "-noticeplace", "play"};
    EXPECT_EQ(Located(run.report), place.empty() ? none : shown) << run.report;
    EXPECT_EQ(ReadText(run.report, "noticeplace"), place) << run.report;
    EXPECT_NE(run.result.out.find("The system gives the game no folder for its files (the user has no home folder: " +
                                  c.why(program) + ")"),
              std::string::npos)
        << run.result.out;
    EXPECT_NE(ReadText(run.report, "noticetext").find(Label("save_reason_nofolder")), std::string::npos)
        << run.report;
    EXPECT_EQ(shared.Left(), std::vector<std::string>{});
    EXPECT_EQ(Listing(program.File("home")), std::set<std::string>{});
  }
}

}  // namespace
