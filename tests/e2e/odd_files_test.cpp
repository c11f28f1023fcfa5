// End to end: what stands where the player's files go is not always the file the game wrote. A
// pipe (FIFO) in place of the preferences, the save or the saved scores never holds up the start:
// each is refused at once with its reason, the preferences and the scores left alone, the save
// moved aside. A save cut short, a save or preferences that are a link to a file that is not
// there, and a save the player may not read are told at the start in a notice that says what was
// wrong, what was kept and where, and what the game goes on with. A folder that may not be written
// to is told for what could not be written (the players, at a first start), and a folder standing
// where the save goes for what it is. A file, a link to nothing or a link that loops standing
// where the game's folder goes, and a folder, a pipe or a link to nothing where its log goes, are
// said on standard error as what they are, with their places; the first told to the player too.
// What is no file where a string file or the display file goes is passed over and said. The
// game's folder removed or moved aside while it runs comes back, with a log that begins clean.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/file_bounds.h"
#include "tests/e2e/game_run.h"
#include "tests/support/bound_cases.h"
#include "tests/support/host_file.h"
#include "tests/support/other_user.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
constexpr int kBeanHarbour[] = {420, 300};

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }
Steps& Quit(Steps& s) { return ClickOn(s, "quit").Wait(20).Add("quit 3"); }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A world whose one player, Ada, has played twelve weeks to $1,234 (her save edited so), with a
// table of saved scores.
void AdasWorld(GameWorld& world) {
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  const std::string path = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(path);
  ASSERT_NE(save.find("\ntime=n:0\n"), std::string::npos) << save;
  save.replace(save.find("\ntime=n:0\n"), 10, "\ntime=n:12\n");
  save.replace(save.find("\nmoney=n:500\n"), 13, "\nmoney=n:1234\n");
  std::ofstream(path, std::ios::binary) << save;
  std::ofstream(world.GameFolder() + "/hiscore.dat", std::ios::binary) << "kept as it is";
}

// A pipe in place of each of the player's files: the start goes on at once (a run that waited on
// one would meet the guard), says why in the log, and leaves the preferences' and the scores' pipe
// where it is (nothing is written over them); the save's pipe is moved aside as it is, told in a
// notice, and a new game saved in its place.
TEST(OddFilesTest, APipeWhereAFileGoesNeverHoldsUpTheStart) {
  struct Case {
    const char* file;
    const char* window;  // the first on the screen
    const char* line;    // in the log; "@" stands for the game's folder
  } cases[] = {
      {"prefs.dat", "prefsok",
       "Prefs: @/prefs.dat is there but cannot be read (it is not a file but a pipe, a device or a socket)"},
      {"ada.quill3", "noticeok",
       "The save @/ada.quill3 cannot be read (it is a pipe or a device, not a file); kept as ada.damaged, a new game "
       "starts"},
      {"hiscore.dat", "play",
       "HiScores: @/hiscore.dat is there but cannot be read (it is not a file but a pipe, a device or a socket)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GameWorld world;
    ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
    const std::string path = world.GameFolder() + "/" + c.file;
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    Steps s;
    s.Park().Wait(10).Locate(c.window);
    if (std::string(c.window) != "play") ClickOn(s, c.window);
    // Without the players, a first start: a name.
    if (std::string(c.file) == "prefs.dat") s.Locate("nameentry").Type("Bea").Key(kReturn).Wait(10);
    Quit(s);
    std::unique_ptr<RunningTool> game = world.Start(s.text);
    ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
    std::vector<std::string> located = Located(game->Out());
    ASSERT_FALSE(located.empty()) << game->Out();
    EXPECT_EQ(located[0], c.window) << game->Out();
    std::string log = world.Log(), line = c.line;
    if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, world.GameFolder());
    EXPECT_NE(log.find(line), std::string::npos) << log;
    if (std::string(c.file) == "ada.quill3") {
      EXPECT_TRUE(fs::is_fifo(world.GameFolder() + "/ada.damaged"));
      EXPECT_EQ(ReadHostFile(path).rfind("quill3 save 2\n", 0), 0u);
    } else {
      EXPECT_TRUE(fs::is_fifo(path));
    }
  }
}

// A pipe where the music pack's symbol table goes: the music engine's start goes on at once (a run
// that waited on it would meet the guard) without the table, says so in the log, and the game plays.
TEST(OddFilesTest, APipeWhereTheMusicsSymbolTableGoesNeverHoldsUpTheStart) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
  world.SetAsset("vexa/Game.VEX.symboltable.xml", "");
  const std::string path = world.Folders()[0] + "/assets/vexa/Game.VEX.symboltable.xml";
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  Steps s;
  s.Park().Wait(10).Locate("play");
  Quit(s);
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  std::vector<std::string> located = Located(game->Out());
  ASSERT_FALSE(located.empty()) << game->Out();
  EXPECT_EQ(located[0], "play") << game->Out();
  EXPECT_NE(world.Log().find("The file " + path +
                             " cannot be opened: it is no plain file (error 222); the engine goes on without it"),
            std::string::npos)
      << world.Log();
  EXPECT_TRUE(fs::is_fifo(path));
}

// What is no file where a string file goes, in the player's folder or the common one (a pipe, a
// folder, a link to nothing, a link that loops), or where the display file goes (a pipe): the
// start goes on at once (a run that waited on a pipe would meet the guard), each is said as passed
// over, with what stands there and where, on standard error and in the log, and the game plays on.
TEST(OddFilesTest, WhatIsNoFileWhereAStringOrTheDisplayFileGoesIsPassedOverAndSaid) {
  GameWorld world;
  const std::string user = world.GameFolder(), common = world.File("common/Kestrune/quillomer-lorvane-design");
  fs::create_directories(user);
  fs::create_directories(common);
  ASSERT_EQ(mkfifo((user + "/strings_pipe.xml").c_str(), 0644), 0);
  std::ofstream(world.File("appdata/Kestrune/quillomer-lorvane-design/strings_folder.xml/notes.txt")) << "kept";
  fs::create_symlink(user + "/gone.xml", user + "/strings_nowhere.xml");
  fs::create_symlink(user + "/strings_loop.xml", user + "/strings_loop.xml");
  ASSERT_EQ(mkfifo((common + "/strings_pipe.xml").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((common + "/display.xml").c_str(), 0644), 0);
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
  Quit(s);
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  EXPECT_EQ(Located(game->Out()), std::vector<std::string>{"play"}) << game->Out();
  const std::string pipe = "it is not a file but a pipe, a device or a socket";
  const std::string said[] = {
      "String file \"" + user + "/strings_pipe.xml\" is passed over: " + pipe + "\n",
      "String file \"" + user + "/strings_folder.xml\" is passed over: a folder stands in its place\n",
      "String file \"" + user + "/strings_nowhere.xml\" is passed over: it is a link to a file that is not there\n",
      "String file \"" + user + "/strings_loop.xml\" is passed over: it is a link that loops\n",
      "String file \"" + common + "/strings_pipe.xml\" is passed over: " + pipe + "\n",
      "Display settings file \"" + common + "/display.xml\" is passed over: " + pipe + "\n",
  };
  const std::string log = world.Log();
  for (const std::string& line : said) {
    EXPECT_NE(game->Out().find(line), std::string::npos) << line << "\n" << game->Out();
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_TRUE(fs::is_fifo(common + "/display.xml"));
  EXPECT_EQ(ReadHostFile(user + "/strings_folder.xml/notes.txt"), "kept");
  EXPECT_NE(ReadHostFile(user + "/ada.quill3").find("\ntime=n:0\n"), std::string::npos);
}

// A string file of 5 GB in the player's folder and a display file of 5 GB in the common one (sparse,
// so quick to make): neither is read, each is said once on standard error and in the log with its
// place and size, and the game starts as it would without them, under a limit on its address space
// far below either (not under the sanitizers, whose own address space is beyond any limit): its
// first frame asks the first name as a start without them does, and SIGTERM ends it there with
// status 0, as at any other moment. Reading one of them (a gigabyte at a time) could not be done
// within the limit.
TEST(OddFilesTest, FilesOfGigabytesAreNotReadAndTheStartGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit;
#else
  const std::string limit = "prlimit --as=" + std::to_string(768u << 20) + " --";
#endif
  const uint64_t kHuge = 5ull << 30;
  std::vector<uint32_t> without;  // the first frame of a start without them
  for (int with = 0; with < 2; with++) {
    SCOPED_TRACE(with ? "with the files" : "without them");
    GameWorld world;
    const std::string user = world.GameFolder(), common = world.File("common/Kestrune/quillomer-lorvane-design");
    const std::string strings = user + "/string_x.xml", display = common + "/display.xml";
    if (with) {
      fs::create_directories(user);
      fs::create_directories(common);
      WriteSized(strings, "<Workbook>", kHuge);
      WriteSized(display, "<Settings LowMemoryVideo=\"1\"/>", kHuge);
    }
    const std::string frame = world.File("first.png"), go = world.File("go");
    Steps s;
    s.Park().Wait(10).Add("await window nameentry").Capture(frame).Add("stall file " + go);
    std::unique_ptr<RunningTool> game = world.Start(s.text, "", "5000:20", limit);
    ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out() << world.Log();
    ASSERT_EQ(kill(game->Pid(), SIGTERM), 0);
    std::ofstream(go) << "go";
    ASSERT_EQ(game->Finish(kStepMs), 0) << game->Out() << world.Log();
    const std::string out = game->Out(), log = world.Log();
    EXPECT_NE(log.find("The system asked the game to end (SIGTERM): the game ends"), std::string::npos) << log;
    EXPECT_EQ(log.find("Low memory video card setting enabled!"), std::string::npos) << log;
    if (!with) {
      without = Frame(frame);
      continue;
    }
    for (const std::string& line : {TooLargeLine("String file", strings, kHuge, kMaxStringFileBytes),
                                    TooLargeLine("Display settings file", display, kHuge, kMaxSettingsFileBytes)}) {
      EXPECT_EQ(Count(out, line), 1u) << line << "\n" << out;
      EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
    }
    EXPECT_EQ(fs::file_size(strings), kHuge);
    EXPECT_EQ(fs::file_size(display), kHuge);
    EXPECT_FALSE(Differs(without, Frame(frame), 0, 0, 800, 600));
  }
}

// Ada's save cut short inside the lines after its week and money: the start tells her, over the
// menu, that it was cut, where the copy is and that her game goes on at week 12 with $1,234
// (golden); cut again, the second copy takes a name of its own. A save that is a link to a file
// that is not there, or a link that loops, is told as what it is, and the link itself kept aside.
TEST(OddFilesTest, ADamagedSaveIsToldAtTheStartThatFindsIt) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
  const std::string path = world.GameFolder() + "/ada.quill3";
  const std::string whole = ReadHostFile(path);
  std::vector<std::string> cuts;
  for (size_t at : {whole.find("\nsupply."), whole.find("\nportsAvailable.") + 9}) {
    ASSERT_NE(at, std::string::npos) << whole;
    cuts.push_back(whole.substr(0, at));
    std::ofstream(path, std::ios::binary) << cuts.back();
    Steps s;
    s.Park().Wait(10).Locate("noticeok").Capture(world.File("cut.png"));
    ClickOn(s, "noticeok");
    Quit(s);
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
    std::string saved = ReadHostFile(path);
    EXPECT_NE(saved.find("\ntime=n:12\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nmoney=n:1234\n"), std::string::npos) << saved;
  }
  EXPECT_FALSE(Differs(Frame(world.File("cut.png")), GoldenFrame("odd_files_save_cut.png"), 200, 190, 600, 410));
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), cuts[0]);
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged.2"), cuts[1]);
  EXPECT_NE(world.Log().find("The save " + world.GameFolder() + "/ada.quill3 is incomplete (its end is missing); kept as ada.damaged.2"),
            std::string::npos)
      << world.Log();

  const struct {
    const char* target;
    const char* copy;
    const char* words;  // in the log
    const char* label;  // what the notice says it is
  } links[] = {
      {"/nowhere/ada.quill3", "ada.damaged.3", "a link to a file that is not there", "save_link"},
      {"ada.quill3", "ada.damaged.4", "a link that loops", "save_loop"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.words);
    fs::remove(path);
    fs::create_symlink(link.target, path);
    Steps s;
    s.Park().Wait(10).Locate("noticeok").Add("read noticetext");
    ClickOn(s, "noticeok");
    Quit(s);
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
    EXPECT_EQ(ReadText(run.report, "noticetext").rfind(Label(link.label) + " ", 0), 0u) << run.report;
    EXPECT_NE(world.Log().find(std::string("The save " + world.GameFolder() + "/ada.quill3 is ") + link.words + "; the link is kept as " +
                               link.copy + ", a new game starts"),
              std::string::npos)
        << world.Log();
    EXPECT_EQ(fs::read_symlink(world.GameFolder() + "/" + link.copy), link.target);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_NE(ReadHostFile(path).find("\ntime=n:0\n"), std::string::npos);
    // Notes, not errors: nothing of them on standard error.
    EXPECT_EQ(run.result.out.find("The save"), std::string::npos) << run.result.out;
  }
}

// Preferences and saved scores that are links leading where `target' says (from a file's name),
// at Ada's world: a first start after the notice, which names the link by `label' (and the log by
// `words'), and a journey's week.
void PreferencesThatAreALink(const std::function<std::string(const std::string&)>& target, const char* label,
                             const char* words) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
  const std::string folder = world.GameFolder(), prefs = folder + "/prefs.dat", scores = folder + "/hiscore.dat";
  const std::string save = ReadHostFile(folder + "/ada.quill3");
  fs::remove(prefs);
  fs::remove(scores);
  fs::create_symlink(target("prefs.dat"), prefs);
  fs::create_symlink(target("hiscore.dat"), scores);
  Steps s;
  s.Park().Wait(10).Locate("prefsok").Add("read prefstitle").Add("read prefstext").Add("read prefspath");
  s.Capture(world.File("link.png"));
  ClickOn(s, "prefsok");
  s.Locate("nameentry").Type("Bea").Key(kReturn).Wait(10);
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(230);
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"prefsok", "nameentry"})) << run.report;
  EXPECT_NE(run.report.find("click mapmenu at"), std::string::npos) << run.report;
  EXPECT_EQ(ReadText(run.report, "prefstitle"), Label("prefs_unreadable_title"));
  std::string told = ReadText(run.report, "prefstext"), link = Label(label);
  ASSERT_NE(link.find("%1%"), std::string::npos);
  link.replace(link.find("%1%"), 3, "prefs.dat.damaged");
  EXPECT_EQ(told, link + " " + Label("prefs_goes_on_name")) << told;
  EXPECT_EQ(ReadText(run.report, "prefspath"), prefs + ".damaged");

  for (const std::string& path : {prefs, scores}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(fs::is_symlink(path + ".damaged"));
    EXPECT_EQ(fs::read_symlink(path + ".damaged"), target(fs::path(path).filename().string()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  }
  EXPECT_NE(world.Prefs().find("name = Bea"), std::string::npos) << world.Prefs();
  EXPECT_EQ(ReadHostFile(folder + "/ada.quill3"), save);
  std::string log = world.Log();
  EXPECT_NE(log.find("Prefs: " + prefs + " is " + words + "; the link is kept as " + prefs +
                     ".damaged, and the players start empty"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("HiScores: " + scores + " is " + words + ";"), std::string::npos) << log;
  EXPECT_NE(log.find("HiScores: the damaged file is kept as " + scores + ".damaged"), std::string::npos) << log;
}

// Preferences that are a link to a file that is not there (their target on a drive not mounted,
// say), or a link that loops: told at the start as the player's file that could not be read, as
// what it is, with the link kept aside as it stands and its place; then a first start, whose
// player is saved in a file of its own. Ada's save stays as it was. Saved scores that are such a
// link are kept aside as well, before the first scores are saved (a journey's week).
TEST(OddFilesTest, PreferencesThatAreALinkAreToldAndTheLinkKeptAside) {
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> target;  // where the link at a file leads
    const char* label;                                        // the notice's words for it
    const char* words;                                        // the log's
  } links[] = {
      {"to nothing", [](const std::string& file) { return "/nowhere/" + file; }, "prefs_link",
       "a link to a file that is not there"},
      {"that loops", [](const std::string& file) { return file; }, "prefs_loop", "a link that loops"},
  };
  for (const auto& c : links) {
    SCOPED_TRACE(c.what);
    PreferencesThatAreALink(c.target, c.label, c.words);
  }
}


// The game's folder removed, or moved aside, while the game waits at the menu (the player
// clearing it by hand, say), then a journey: the log is made again at once, its folder with it,
// and begins clean (no run of NUL bytes where the lines lost with it were) with a line saying it
// was moved or removed, then what is logged from then on; the save and the preferences are
// written again, with the week and the player. A folder moved aside keeps its log as it was.
TEST(OddFilesTest, TheGamesFolderTakenAwayWhileItRunsComesBackWithACleanLog) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved aside" : "removed");
    GameWorld world;
    const std::string go = world.File("go");
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
    s.Add("stall file " + go);
    ClickOn(s, "play");
    s.Press(kBeanHarbour).Park().Wait(230);
    ClickOn(s, "portmap");
    ClickOn(s, "mapmenu");
    Quit(s);
    std::unique_ptr<RunningTool> game = world.Start(s.text, "options=verbosedebug=1");
    ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
    std::string before = world.Log();
    ASSERT_NE(before.find("Sound event"), std::string::npos) << before;
    const std::string maker = fs::path(world.GameFolder()).parent_path().string();
    const std::string aside = maker + ".aside";
    if (moved)
      fs::rename(maker, aside);
    else
      fs::remove_all(maker);
    std::ofstream(go) << "go";
    ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();

    std::string log = world.Log();
    EXPECT_EQ(log.find('\0'), std::string::npos) << log.substr(0, 200);
    // Each entry is the date and time (24 characters), ": " and the message.
    const std::string remade =
        ": The log file was gone (moved or removed while the game ran): it is made again, and holds what is logged "
        "from here on\n";
    EXPECT_EQ(log.compare(24, remade.size(), remade), 0) << log.substr(0, 200);
    // What came after: the journey's sound; nothing of before (the start's first line).
    EXPECT_NE(log.find("Sound event", remade.size()), std::string::npos) << log;
    const std::string start = before.substr(26, before.find('\n') - 26);
    EXPECT_EQ(log.find(start), std::string::npos) << start << "\n" << log;
    std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
    EXPECT_NE(save.find("\ntime=n:1\n"), std::string::npos) << save;
    EXPECT_NE(world.Prefs().find("name = Ada"), std::string::npos) << world.Prefs();
    if (moved) {
      const std::string kept = ReadHostFile(aside + "/quillomer-lorvane-design/logfile.txt");
      EXPECT_EQ(kept.compare(0, before.size(), before), 0) << kept.substr(0, 200);
    }
  }
}

// The game's folder replaced by a plain file while the game waits at the menu, then a journey:
// the save that fails, and the log that can no longer be written, say what stands where its folder
// goes in the words a start says it in, with the place, and the player is told the same reason.
TEST(OddFilesTest, AFileWhereTheGamesFolderWentWhileItRunsIsSaidAsAStartSaysIt) {
  GameWorld world;
  const std::string go = world.File("go"), game = world.GameFolder();
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
  s.Add("stall file " + go);
  ClickOn(s, "play");
  s.Press(kBeanHarbour).Park().Wait(230).Locate("noticeok").Add("read noticetext");
  ClickOn(s, "noticeok");
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu");
  Quit(s);
  std::unique_ptr<RunningTool> running = world.Start(s.text);
  ASSERT_TRUE(running->WaitForOutput("stall " + go, PlayedMs(s.text))) << running->Out();
  fs::remove_all(game);
  std::ofstream(game) << "someone's notes";
  std::ofstream(go) << "go";
  ASSERT_EQ(running->Finish(PlayedMs(s.text)), 0) << running->Out();

  const std::string words = "file stands where the game's folder goes (" + game +
                            "): the game can save nothing there until that file is moved away or renamed";
  EXPECT_NE(running->Out().find("Could not save " + game + "/ada.quill3: a " + words + "\n"), std::string::npos)
      << running->Out();
  EXPECT_EQ(running->Out().find("its folder is not there"), std::string::npos) << running->Out();
  const std::string inTheLogsWay = "a file stands where its folder goes (" + game + ").\n";
  EXPECT_NE(running->Out().find("The log cannot be written: " + inTheLogsWay), std::string::npos) << running->Out();
  const std::string told = ReadText(running->Out(), "noticetext");
  EXPECT_NE(told.find(Label("save_reason_blocked")), std::string::npos) << told;

  // A start on it says the same.
  Steps start;
  start.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
  ClickOn(start, "noticeok");
  Quit(start);
  HarnessRun run = world.Run(start.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_NE(run.result.out.find("A " + words + "\n"), std::string::npos) << run.result.out;
  EXPECT_NE(run.result.out.find("No log is kept: " + inTheLogsWay), std::string::npos) << run.result.out;
  EXPECT_EQ(ReadHostFile(game), "someone's notes");
}

// A save the player may not read (root's, mode 600; the game run as the user nobody): told at the
// start, moved aside as it is, a new game saved in its place.
TEST(OddFilesTest, ASaveThePlayerMayNotReadIsToldAndMovedAsideAsItIs) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  GameWorld world(ProgramFrom::kOtherUserCopy);
  ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
  const std::string path = world.GameFolder() + "/ada.quill3";
  const std::string save = ReadHostFile(path);
  GiveFolders(world.Folders(), kOtherUserId);
  ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  Steps s;
  s.Park().Wait(10).Locate("noticeok");
  ClickOn(s, "noticeok");
  Quit(s);
  HarnessRun run = world.RunAsOtherUser(s.text);
  GiveFolders(world.Folders(), 0);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
  EXPECT_NE(world.Log().find("The save " + world.GameFolder() + "/ada.quill3 cannot be read (the game may not read it); kept as ada.damaged, "
                             "a new game starts"),
            std::string::npos)
      << world.Log();
  EXPECT_EQ(ReadHostFile(world.GameFolder() + "/ada.damaged"), save);
  EXPECT_NE(ReadHostFile(path).find("\ntime=n:0\n"), std::string::npos);
}

// A first start in a folder the player may not write to (root's; the game run as the user
// nobody): the notice over the menu says that the players and settings could not be saved, and
// why (golden). A folder standing where the save goes: told at the start, and the notice of the
// save that failed says so.
TEST(OddFilesTest, WhatCouldNotBeSavedIsToldInItsOwnWords) {
  if (CanRunAsOtherUser()) {
    GameWorld world(ProgramFrom::kOtherUserCopy);
    const std::string game = world.GameFolder();
    fs::create_directories(game);
    GiveFolders(world.Folders(), kOtherUserId);
    GiveFolders({game}, 0);  // the game's own folder stays root's
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok").Capture(world.File("readonly.png"));
    ClickOn(s, "noticeok");
    Quit(s);
    HarnessRun run = world.RunAsOtherUser(s.text);
    GiveFolders(world.Folders(), 0);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
    EXPECT_FALSE(Differs(Frame(world.File("readonly.png")), GoldenFrame("odd_files_prefs_denied.png"), 200, 190, 600,
                         410));
  }

  GameWorld folder;
  ASSERT_NO_FATAL_FAILURE(AdasWorld(folder));
  const std::string path = folder.GameFolder() + "/ada.quill3";
  fs::remove(path);
  fs::create_directory(path);
  Steps s;
  s.Park().Wait(10).Locate("noticeok");
  ClickOn(s, "noticeok");
  // The rewards, left: the game is saved there, and cannot be.
  ClickOn(s, "rewards");
  s.Key(27).Wait(20).Locate("noticeok").Capture(folder.File("blocked.png"));
  ClickOn(s, "noticeok");
  Quit(s);
  HarnessRun run = folder.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << folder.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "noticeok"})) << run.report;
  EXPECT_FALSE(Differs(Frame(folder.File("blocked.png")), GoldenFrame("odd_files_save_folder.png"), 200, 190, 600, 410));
  EXPECT_NE(run.result.out.find("Could not save " + path + ": a folder stands in its place"), std::string::npos)
      << run.result.out;
  // No other name tried: nothing but the folder and the copies of the start.
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_FALSE(fs::exists(folder.GameFolder() + "/ada_2.quill3"));
}

// A plain file, a link to nothing and a link that loops where the game's folder goes (its
// maker's folder, or its own): the game starts and plays without its files, says on standard
// error what stands where its folder goes, with its place, and tells the player the same when the
// players could not be saved (the place on a line of its own under the notice's text), not that
// the disk would not take them, nor, at the start, that their file could not be read. The line
// that no log is kept says what stands in the way too. What is in the way stays as it was.
TEST(OddFilesTest, WhatStandsWhereTheGamesFolderGoesIsToldWithItsPlace) {
  struct Case {
    const char* what;
    void (*lay)(const std::string& place);
    const char* said;    // on standard error, before the place
    const char* reason;  // the notice's
    const char* inLog;   // what the line on the log that is not kept says stands there
  };
  const Case cases[] = {
      {"a plain file", [](const std::string& place) { std::ofstream(place) << "someone's notes"; },
       "A file stands where the game's folder goes (", "save_reason_blocked", "a file"},
      {"a link to nothing", [](const std::string& place) { fs::create_symlink(place + "-gone", place); },
       "A link to nothing stands where the game's folder goes (", "save_reason_dangling", "a link to nothing"},
      {"a link that loops",
       [](const std::string& place) {
         fs::create_symlink(fs::path(place).filename().string() + "-2", place);
         fs::create_symlink(fs::path(place).filename(), place + "-2");
       },
       "A link that loops stands where the game's folder goes (", "save_reason_loop", "a link that loops"},
  };
  for (const Case& c : cases) {
    for (const char* blocked : {"appdata/Kestrune", "appdata/Kestrune/quillomer-lorvane-design"}) {
      SCOPED_TRACE(std::string(c.what) + " at " + blocked);
      GameWorld world;
      const std::string place = world.File(blocked);
      c.lay(place);
      const auto before = fs::symlink_status(place).type();
      const std::string notes = ReadHostFile(place);
      Steps s;
      s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("noticeok");
      s.Add("read noticetext").Add("read noticeplace").Capture(world.File("blocked.png"));
      ClickOn(s, "noticeok");
      Quit(s);
      HarnessRun run = world.Run(s.text);
      ASSERT_EQ(run.result.status, 0) << run.result.out;
      EXPECT_EQ(Located(run.report), std::vector<std::string>{"noticeok"}) << run.report;
      EXPECT_NE(run.result.out.find(c.said + place), std::string::npos) << run.result.out;
      // The log, whose folder is the game's, says what stands in its way too.
      const bool own = std::string(blocked) == "appdata/Kestrune/quillomer-lorvane-design";
      const std::string noLog =
          own ? "No log is kept: " + std::string(c.inLog) + " stands where its folder goes (" + place + ").\n"
              : "No log is kept: " + std::string(c.inLog) + " stands where a folder on the way to its folder goes (" +
                    place + "), so that its folder (" + place + "/quillomer-lorvane-design) cannot be made.\n";
      EXPECT_NE(run.result.out.find(noLog), std::string::npos) << noLog << "\n" << run.result.out;
      const std::string told = ReadText(run.report, "noticetext");
      ASSERT_FALSE(Label(c.reason).empty());
      EXPECT_NE(told.find(Label(c.reason)), std::string::npos) << told;
      EXPECT_EQ(told.find(Label("save_reason_other")), std::string::npos) << told;
      EXPECT_EQ(ReadText(run.report, "noticeplace"), place) << run.report;
      EXPECT_EQ(fs::symlink_status(place).type(), before);
      EXPECT_EQ(ReadHostFile(place), notes);
    }
  }
}

// What stands where the log goes and is no log. A folder, with something in it or empty: the game
// says on standard error that it keeps no log, where, and what to do, leaves the folder as it is,
// and plays on. A pipe and a link to nothing: removed with the old log as the log starts anew,
// which is said on standard error with the place; the log is kept.
TEST(OddFilesTest, WhatStandsWhereTheLogGoesIsSaid) {
  struct Case {
    const char* what;
    void (*lay)(const std::string& log);
    const char* said;  // after the log's place
    bool logKept;
  };
  const Case cases[] = {
      {"a folder",
       [](const std::string& log) {
         fs::create_directories(log);
         std::ofstream(log + "/notes.txt") << "kept";
       },
       "). Move that folder away or rename it, and the next start keeps one.", false},
      {"an empty folder", [](const std::string& log) { fs::create_directories(log); },
       "). Move that folder away or rename it, and the next start keeps one.", false},
      {"a pipe", [](const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
       "): it is removed, and the log begins there.", true},
      {"a link to nothing", [](const std::string& log) { fs::create_symlink(log + "-gone", log); },
       ", leading to ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameWorld world;
    const std::string log = world.GameFolder() + "/logfile.txt";
    fs::create_directories(world.GameFolder());
    c.lay(log);
    const bool hadNotes = fs::exists(log + "/notes.txt");
    Steps s;
    s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(20).Locate("play");
    Quit(s);
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
    const std::string said = (c.logKept ? "Not a log but " + std::string(c.what) + " stood where the log goes ("
                                        : std::string("No log is kept: a folder stands where it goes (")) +
                             log + c.said;
    EXPECT_NE(run.result.out.find(said), std::string::npos) << run.result.out;
    if (c.logKept) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
      EXPECT_NE(world.Log().find("version"), std::string::npos) << world.Log();
    } else {
      ASSERT_TRUE(fs::is_directory(fs::symlink_status(log)));
      std::set<std::string> inside;
      for (const auto& entry : fs::directory_iterator(log)) inside.insert(entry.path().filename().string());
      EXPECT_EQ(inside, hadNotes ? std::set<std::string>{"notes.txt"} : std::set<std::string>{});
      if (hadNotes) {
        EXPECT_EQ(ReadHostFile(log + "/notes.txt"), "kept");
      }
    }
    EXPECT_NE(ReadHostFile(world.GameFolder() + "/ada.quill3").find("\ntime=n:0\n"), std::string::npos);
  }
}

}  // namespace
