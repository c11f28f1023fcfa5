// The picture generator against the pictures committed under assets/: a run into a fresh
// folder must draw every committed picture as it is (so a change to the generator that was
// not committed with its output is caught), leave none of its folders holding pictures it no
// longer draws, and give the same bytes when run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/directx/directx_test_control.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Every file under a folder: key (relative path) -> contents.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadHostFile(e.path().string());
  return files;
}

bool IsPicture(const std::string& key) {
  std::string ext = fs::path(key).extension().string();
  return ext == ".png" || ext == ".xml";
}

const char* const kRedraw = " (draw the pictures again with `build/bin/artgen assets` and commit them)";

}  // namespace

TEST(Artgen, DrawsEveryCommittedPictureAndOnlyThose) {
  TempFolder out;
  ToolResult run = RunTool("artgen", out.Path());
  ASSERT_EQ(run.status, 0) << run.out;
  auto drawn = Files(out.Path());
  ASSERT_FALSE(drawn.empty());
  std::string assets = std::string(std::getenv("ORVELLA_SOURCE_DIR")) + "/assets/";
  std::set<std::string> folders;
  for (const auto& [key, bytes] : drawn) {
    folders.insert(fs::path(key).parent_path().string());
    std::string committed = assets + key;
    ASSERT_TRUE(fs::exists(committed)) << key << " is drawn but not committed" << kRedraw;
    if (fs::path(key).extension() == ".png") {
      // Pixels, not bytes: another zlib may pack the same picture differently.
      std::vector<uint32_t> a, b;
      int aw = 0, ah = 0, bw = 0, bh = 0;
      ASSERT_TRUE(TestControl::Display::ReadPng(out.File(key), a, aw, ah)) << key;
      ASSERT_TRUE(TestControl::Display::ReadPng(committed, b, bw, bh)) << key;
      EXPECT_TRUE(aw == bw && ah == bh && a == b) << key << " differs from the committed picture" << kRedraw;
    } else {
      EXPECT_EQ(bytes, ReadHostFile(committed)) << key << " differs from the committed file" << kRedraw;
    }
  }
  // A picture left behind in one of the generator's folders is one nothing draws any more.
  for (const std::string& folder : folders) {
    for (const auto& e : fs::directory_iterator(assets + folder)) {
      std::string key = folder + "/" + e.path().filename().string();
      if (e.is_regular_file() && IsPicture(key)) {
        EXPECT_TRUE(drawn.count(key)) << key << " is committed but no longer drawn" << kRedraw;
      }
    }
  }
}

TEST(Artgen, TwoRunsGiveTheSameBytes) {
  TempFolder first, second;
  ASSERT_EQ(RunTool("artgen", first.Path()).status, 0);
  ASSERT_EQ(RunTool("artgen", second.Path()).status, 0);
  EXPECT_EQ(Files(first.Path()), Files(second.Path()));
}

TEST(Artgen, RefusesWhatItDoesNotKnow) {
  const struct {
    const char* args;
    int status;
  } cases[] = {{"", 2}, {"--help", 0}, {"--bogus", 2}, {"/tmp/unused-artgen-folder no_such_area", 2}};
  for (const auto& c : cases) EXPECT_EQ(RunTool("artgen", c.args).status, c.status) << c.args;
  ToolResult list = RunTool("artgen", "--list");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("ui\n"), std::string::npos) << list.out;
}

// The map's cloud band is drawn in copies side by side as it drifts: where the right edge meets
// the next copy's left, a cloud goes on as it does inside the picture, without thinning out
// towards the join on both sides.
TEST(Artgen, TheCloudBandJoinsItsNextCopyUnseen) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  std::string file = std::string(std::getenv("ORVELLA_SOURCE_DIR")) + "/assets/image/worldmap_clouds.png";
  ASSERT_TRUE(TestControl::Display::ReadPng(file, px, w, h));
  ASSERT_GT(w, 8);
  auto alpha = [&](int x, int y) { return (int)(px[(size_t)y * w + (size_t)((x + w) % w)] >> 24); };
  int crossing = 0;
  for (int y = 0; y < h; y++) {
    // Three pixels in from each side against the two pixels that meet at the join.
    int near = std::min(alpha(-4, y), alpha(3, y)), join = std::min(alpha(-1, y), alpha(0, y));
    if (near > 32) crossing++;
    EXPECT_LE(near - join, 8) << "row " << y << ": the band thins out at the join";
  }
  EXPECT_GT(crossing, 0) << "no cloud crosses the join: the test shows nothing";
}

// The world map's roads end at ports. Its big island holds one, Bean Harbour (420, 300); a road
// from there across the land to the northern cape (330, 150), where no port stands, would end in
// the middle of the island. Along that way the land is plain: each point as the land beside it.
TEST(Artgen, TheWorldMapHasNoRoadThatEndsAwayFromAPort) {
  std::vector<uint32_t> map;
  int w = 0, h = 0;
  std::string committed = std::string(std::getenv("ORVELLA_SOURCE_DIR")) + "/assets/image/worldmap.png";
  ASSERT_TRUE(TestControl::Display::ReadPng(committed, map, w, h));
  ASSERT_EQ(w, 800);
  auto at = [&](int x, int y) { return map[(size_t)y * w + x]; };
  for (double t : {0.2, 0.35, 0.5, 0.65, 0.8}) {
    // The way a road would take: a gentle curve through (370, 220).
    int x = (int)std::lround((1 - t) * (1 - t) * 420 + 2 * t * (1 - t) * 370 + t * t * 330);
    int y = (int)std::lround((1 - t) * (1 - t) * 300 + 2 * t * (1 - t) * 220 + t * t * 150);
    EXPECT_EQ(at(x, y), at(x - 6, y)) << x << ", " << y;
    EXPECT_EQ(at(x, y), at(x + 6, y)) << x << ", " << y;
  }
}
