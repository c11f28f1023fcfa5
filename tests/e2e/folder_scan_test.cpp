// End to end: the scan of the game's folders as the game starts, in folders a person made odd: a
// folder holding two links to itself (which a walk by path never leaves) and a link to a tree past
// what a scan takes in, in the per-user folder, in the common folder and beside the program (the
// tree in place of `settings.xml`). The start draws its first frame as a start without them does,
// says once what it passed over and where it stopped, and ends as usual; a request to end that comes
// while the folders are scanned ends the game at once.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/file_bounds.h"
#include "tests/e2e/game_run.h"
#include "tests/support/bound_cases.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
// A tree of more entries than a scan takes in through one folder, with a link to itself inside.
std::string LargeTree(GameWorld& world) {
  const std::string tree = world.File("tree");
  for (int folder = 0; folder < 4; folder++) {
    const std::string at = tree + "/d" + std::to_string(folder);
    fs::create_directories(at);
    for (int i = 0; i <= kMaxScanFolderEntries / 4; i++) std::ofstream(at + "/f" + std::to_string(i));
  }
  fs::create_directory_symlink("..", tree + "/d0/up");
  return tree;
}

// The places a scan lists, each as the scan names it (the assets folder by its path from the
// working folder) and where on the disk it lies.
struct Place {
  const char* name;
  std::string scanned, folder;
  const char* large;  // the name of the link to the large tree there
};

std::vector<Place> Places(GameWorld& world) {
  const std::string common = world.File("common/Kestrune/quillomer-lorvane-design");
  return {{"per-user folder", world.GameFolder(), world.GameFolder(), "tree"},
          {"common folder", common, common, "tree"},
          {"assets folder", "assets", fs::path(world.AssetPlace("keep/a")).parent_path().parent_path().string(),
           "settings.xml"}};
}

// `keep` with two links to itself, and a link to the large tree.
void MakeOdd(const Place& place, const std::string& tree) {
  fs::create_directories(place.folder + "/keep");
  for (const char* link : {"a", "b"}) fs::create_directory_symlink(".", place.folder + "/keep/" + link);
  fs::create_directory_symlink(tree, place.folder + "/" + place.large);
}

}  // namespace

// Each place made odd in turn, then all three: the first start's first frame (the name asked) is
// the one a start in ordinary folders draws, the game ends by itself with status 0 once the player
// is named and quits, and each scan said once, on standard error and in the log, where the large
// tree stopped it, and in the log that it met the folders of `keep` again.
TEST(FolderScanTest, FoldersWithLinksThatLoopOrLeadFarStartAsUsual) {
  std::vector<uint32_t> usual;
  for (int odd = -1; odd <= 3; odd++) {
    GameWorld world;
    const std::vector<Place> places = Places(world);
    SCOPED_TRACE(odd < 0 ? "ordinary folders" : odd == 3 ? "all three odd" : places[(size_t)odd].name);
    fs::create_directories(world.GameFolder());
    fs::create_directories(places[1].folder);
    const std::string tree = LargeTree(world);
    std::vector<Place> made;
    for (size_t i = 0; i < places.size(); i++)
      if (odd == 3 || odd == (int)i) made.push_back(places[i]);
    for (const Place& place : made) MakeOdd(place, tree);

    const std::string frame = world.File("first.png");
    Steps s;
    s.Park().Wait(10).Add("await window nameentry").Capture(frame).Type("Ada").Key(kReturn).Wait(10);
    s.Add("click quit").Park().Wait(30).Add("quit 3");  // the menu's Quit ends it; the step is a fallback
    std::unique_ptr<RunningTool> game = world.Start(s.text);
    // A scan that walked the loop by its paths would never end.
    ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out() << world.Log();
    const std::string out = game->Out(), log = world.Log();
    EXPECT_NE(out.find("captured " + frame), std::string::npos) << out;
    if (odd < 0) {
      usual = Frame(frame);
      EXPECT_EQ(Occurrences(log, "The scan of the folder"), 0u) << log;
      continue;
    }
    EXPECT_FALSE(Differs(usual, Frame(frame), 0, 0, 800, 600));
    EXPECT_TRUE(fs::exists(world.GameFolder() + "/prefs.dat"));
    for (const Place& place : made) {
      SCOPED_TRACE(place.name);
      const std::string scan = "The scan of the folder \"" + place.scanned + "\" ";
      const std::string stopped = scan + "stopped in \"" + place.scanned + "/" + place.large + "/";
      EXPECT_EQ(Occurrences(out, stopped), 1u) << out;
      EXPECT_EQ(Occurrences(log, stopped), 1u) << log;
      EXPECT_EQ(Occurrences(log, scan + "met 2 folders again through links"), 1u) << log;
      EXPECT_EQ(Occurrences(out, scan + "met"), 0u) << out;
    }
    EXPECT_EQ(Occurrences(log, "The scan of the folder"), 2 * made.size()) << log;
  }
}

// SIGTERM sent while the folders are scanned (the harness holds the scan at its first folder until
// the request is said), with a per-user folder that a walk by path would never leave: the game ends
// at once with status 0, its log naming the signal, and nothing after the scan is done (no more
// of the start logged, no preferences written from a file map half made).
TEST(FolderScanTest, ARequestToEndWhileTheFoldersAreScannedEndsTheGameAtOnce) {
  GameWorld world;
  const Place user = Places(world)[0];
  fs::create_directories(user.folder);
  MakeOdd(user, LargeTree(world));
  const std::string go = world.File("go"), line = "The system asked the game to end (SIGTERM): the game ends";
  std::unique_ptr<RunningTool> game = world.Start("at scan signal TERM\nat scan stall file " + go + "\n");
  ASSERT_TRUE(game->WaitForOutput(line, kStepMs)) << game->Out();
  EXPECT_EQ(game->Out().find("stalled " + go), std::string::npos) << game->Out();
  std::ofstream(go) << "go";
  ASSERT_EQ(game->Finish(kStepMs), 0) << game->Out() << world.Log();
  const std::string log = world.Log();
  EXPECT_EQ(Occurrences(log, line), 1u) << log;
  EXPECT_EQ(log.find(", version "), std::string::npos) << log;
  EXPECT_EQ(log.find("The scan of the folder"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(user.folder + "/prefs.dat"));
}
