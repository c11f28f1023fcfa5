// End to end: files past the bound of their kind in a real run. Ada's save, the preferences and
// the saved scores past theirs (one byte past, or a sparse 5 GB) are each said one way, once, in
// the log and on standard error, with their place and size, and then dealt with as their kind is
// (the save kept aside and a new game started, the preferences read up to the bound, kept aside
// and told to the player as too large, the scores kept aside before scores are saved). What is no file where the settings go
// beside the program is passed over and said by its place. A game string file past the bound of
// game data is not read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/file_bounds.h"
#include "tests/e2e/game_run.h"
#include "tests/support/bound_cases.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;

Steps& Quit(Steps& s) { return s.Add("click quit").Park().Wait(30).Add("quit 3"); }

// A world whose one player, Ada, has a save.
void AdasWorld(GameWorld& world) {
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  Quit(first);
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  ASSERT_TRUE(fs::exists(world.GameFolder() + "/ada.quill3"));
  ASSERT_TRUE(fs::exists(world.GameFolder() + "/prefs.dat"));
}

}  // namespace

// Each file of Ada's past its bound, in a world of its own: the start says it once, in the log and
// on standard error, in the words every file past its bound is said in, then what became of it.
TEST(FileBoundsTest, APlayersFilePastItsBoundIsSaidOneWay) {
  const struct Kind {
    const char* name;
    const char* file;
    uint64_t bound;
    const char* what;
    const char* then;  // after the bound, in the same line
    const char* kept;  // the copy kept aside in the run; none: left where it is
    std::function<std::string(const std::string& place)> after;  // a line that follows, in the log
    const char* told = nullptr;  // the notice's title and text at the start, its labels' prefix
  } kinds[] = {
      {"the save", "ada.quill3", kMaxSaveFileBytes, "Save file", "it is not read", "ada.damaged",
       [](const std::string& place) {
         return "The save " + place + " cannot be read (it is larger than a save can be); kept as ada.damaged, a "
                "new game starts";
       }},
      {"the preferences", "prefs.dat", kPrefsMaxFileSize, "Preferences file", "the rest is ignored",
       "prefs.dat.damaged",
       [](const std::string& place) { return "Prefs: the damaged file is kept as " + place + ".damaged"; },
       "prefs_large"},
      {"the saved scores", "hiscore.dat", kHiscoreMaxFileSize, "High score file",
       "it is not read, and kept aside before scores are saved", nullptr, nullptr},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (uint64_t past : {uint64_t{1}, uint64_t{5} << 30}) {
      SCOPED_TRACE(past);
      GameWorld world;
      ASSERT_NO_FATAL_FAILURE(AdasWorld(world));
      const std::string place = world.GameFolder() + "/" + kind.file;
      // What the game wrote, made larger: past the bound by a byte, or sparsely by gigabytes.
      const uint64_t size = kind.bound + past;
      if (!fs::exists(place)) std::ofstream(place, std::ios::binary) << "a table of scores";
      fs::resize_file(place, size);
      Steps s;
      s.Park().Wait(30);
      const std::string told = kind.told ? kind.told : "";
      if (kind.told) s.Locate("prefsok").Add("read prefstitle").Add("read prefstext");
      s.Add("quit 3");
      HarnessRun run = world.Run(s.text);
      ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
      const std::string out = run.result.out, log = world.Log();
      if (kind.told) {
        // Told as what it is: too large, what within the bound was read, and the copy's name.
        EXPECT_EQ(ReadText(run.report, "prefstitle"), Label(told + "_title")) << run.report;
        std::string text = Label(told);
        ASSERT_NE(text.find("%1%"), std::string::npos) << text;
        text.replace(text.find("%1%"), 3, kind.kept);
        EXPECT_EQ(ReadText(run.report, "prefstext"), text + " " + Label("prefs_goes_on")) << run.report;
        // The bound in its own words, kept on one line (a no-break space).
        EXPECT_NE(text.find(" " + std::to_string(kind.bound >> 20) + "\u00a0MB "), std::string::npos) << text;
      }
      const std::string line = std::string(kind.what) + " \"" + place + "\" (" + std::to_string(size) +
                               " bytes) is larger than " + std::to_string(kind.bound) + " bytes; " + kind.then;
      EXPECT_EQ(Occurrences(out, line), 1u) << line << "\n" << out;
      EXPECT_EQ(Occurrences(log, line), 1u) << line << "\n" << log;
      EXPECT_EQ(Occurrences(log, "bytes) is larger than"), 1u) << log;
      if (kind.after) {
        EXPECT_NE(log.find(kind.after(place)), std::string::npos) << log;
      }
      // Kept aside whole (moved, not copied), or left as it is until scores are saved.
      EXPECT_EQ(fs::file_size(world.GameFolder() + "/" + (kind.kept ? kind.kept : kind.file)), size);
    }
  }
}

// What is no file where the settings go beside the program holds no setting and is said with what
// stands there and its place, in the log and on standard error; the start goes on to its first
// name.
TEST(FileBoundsTest, WhatIsNoFileWhereTheSettingsGoIsSaidByItsPlace) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
  } cases[] = {
      {"a pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "it is not a file but a pipe, a device or a socket"},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }, "a folder stands in its place"},
      {"a link to nothing", [](const std::string& at) { fs::create_symlink("gone.xml", at); },
       "it is a link to a file that is not there"},
      {"a link that loops", [](const std::string& at) { fs::create_symlink("settings.xml", at); },
       "it is a link that loops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameWorld world;
    c.make(world.AssetPlace("settings.xml"));
    Steps s;
    s.Park().Wait(10).Locate("nameentry").Add("quit 3");
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"nameentry"}) << run.report;
    const std::string line = std::string("Settings file \"assets/settings.xml\" is passed over: ") + c.why;
    EXPECT_EQ(Occurrences(run.result.out, line), 1u) << line << "\n" << run.result.out;
    EXPECT_EQ(Occurrences(world.Log(), line), 1u) << line << "\n" << world.Log();
  }
}

// The game's string file is game data: one past that bound (though within a string table's) is
// not read, and is said; the game goes on to its menu without its texts.
TEST(FileBoundsTest, AGameStringFilePastTheBoundOfGameDataIsNotRead) {
  GameWorld world;
  const uint64_t size = 5u << 20;
  ASSERT_GT(size, kMaxDataFileBytes);
  ASSERT_LT(size, kMaxStringFileBytes);
  WriteSized(world.AssetPlace("data/game_strings.xml"), "<Workbook>", size);
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Locate("play");
  Quit(s);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"play"}) << run.report;
  const std::string line = TooLargeLine("Data file", "assets/data/game_strings.xml", size, kMaxDataFileBytes);
  EXPECT_EQ(Occurrences(run.result.out, line), 1u) << line << "\n" << run.result.out;
  EXPECT_EQ(Occurrences(world.Log(), line), 1u) << line << "\n" << world.Log();
}
