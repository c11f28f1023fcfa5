// End to end: the bonus crates say what an empty crate's figure means. With the deal seeded
// (options=randseed=7), no key shows while the crates are closed nor after a crate with money; the
// first empty crate picked brings the devil's key under the crates, which stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/e2e/crates_deal.h"
#include "tests/e2e/game_run.h"

namespace {

TEST(CratesScreenTest, AnEmptyCratesDevilIsExplained) {
  std::vector<uint32_t> deal = CratesDeal(7);
  size_t empty = std::find(deal.begin(), deal.end(), 0u) - deal.begin();
  size_t full = std::find_if(deal.begin(), deal.end(), [](uint32_t a) { return a > 0; }) - deal.begin();
  ASSERT_LT(empty, deal.size());
  ASSERT_LT(full, deal.size());
  GameWorld world;
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(13);
  s.Click(662, 292).Wait(20).Click(400, 250).Wait(20).Locate("cratesempty");
  for (size_t pick : {full, empty}) {
    std::string at = CrateAt(pick);
    s.Add("move " + at).Add("button left down " + at).Add("button left up " + at).Park().Wait(20);
    s.Locate("cratesempty");
  }
  s.Capture(world.File("explained.png"));
  s.Add("quit");
  HarnessRun run = world.Run(s.text, "'options=randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(world.Log().find("#####"), std::string::npos) << world.Log();
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-cratesempty", "-cratesempty", "cratesempty"}))
      << run.report;
}

}  // namespace
