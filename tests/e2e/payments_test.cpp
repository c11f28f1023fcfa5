// End to end: what the business is paid between its weeks is in the save at once. The first
// quest delivered at Sugar Quay's market (its price, the rank and three picks of the crates),
// and the awards played from the home port's Rewards (the crates' finds, the picks spent): the
// program killed (SIGKILL, at a harness `stall`) the moment the player has seen it, the save
// holds the payment, as the player saw it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/factory_plays.h"
#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"

namespace {

constexpr int kGuardMs = 120000;  // real time, as a normal build needs it; only a run that hangs meets it
constexpr int kReturn = 13;
// Spots on the world's screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331};
constexpr int kCocoaCove[] = {170, 420}, kSugarQuay[] = {630, 420};
constexpr int kMarketHall[] = {180, 298};

std::vector<std::string> MissingLines(const std::string& save, const std::vector<std::string>& lines) {
  std::vector<std::string> missing;
  for (const std::string& line : lines)
    if (save.find("\n" + line + "\n") == std::string::npos) missing.push_back(line);
  return missing;
}

// A first start as Ada whose save then holds the awards the world wins (three picks of the
// crates, a free spin).
void SaveWithAwards(GameWorld& world) {
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  // Before the closing line, as the game writes them: a save whole, not one cut short.
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(saveFile);
  const size_t end = save.rfind("quill3 end\n");
  ASSERT_NE(end, std::string::npos) << save;
  save.insert(end, "awards.crates=n:3\nawards.slots=n:1\n");
  std::ofstream(saveFile, std::ios::binary) << save;
}

// Where the program is killed: what the world holds before (nothing: a first start), the steps
// that take it there (ending where it is to stop; reads of what the player was shown on the
// way), the clock and options they run with, the lines its save must hold then, and what the
// player was shown against the save.
struct PaymentCase {
  const char* name;
  void (*prepare)(GameWorld&);
  std::string (*steps)(const std::string& stall);
  const char* clock;
  const char* args;
  std::vector<std::string> lines;
  void (*shown)(const std::string& report, const std::string& save);
};

const PaymentCase kPaymentCases[] = {
    // The chocolate works' planned opening makes the quest's eight truffles (a week, $596), a
    // week's journey to Sugar Quay, and its market hall buys them: $160, rank 2, three picks.
    {"TheQuestDelivered", nullptr,
     [](const std::string& stall) {
       Hand hand;
       PlayCocoaCoveChocolateToItsEnd(hand);
       hand.At(18000, "click done").At(19000, "click portmap");
       hand.Click(20000, kSugarQuay[0], kSugarQuay[1]).At(21000, "move 799 599");
       hand.Click(28000, kMarketHall[0], kMarketHall[1]).At(28500, "read noticetext");
       return hand.At(28600, "stall file " + stall).text;
     },
     "4000:10", "", {"time=n:2", "money=n:756", "rank=n:2", "questDone=b:true", "awards.crates=n:3"},
     [](const std::string& report, const std::string&) {
       EXPECT_NE(ReadText(report, "noticetext").find("Your truffles are sold!"), std::string::npos) << report;
     }},
    // The home port's Rewards: the three picks of the crates (1, 11 and 16, the deal seeded),
    // collected, and the Rewards left; the free spin is kept for later.
    {"TheRewardsLeft", SaveWithAwards,
     [](const std::string& stall) {
       Steps s;
       s.Park().Wait(10).Click(kMenuPlay[0], kMenuPlay[1]).Wait(20).Click(kCocoaCove[0], kCocoaCove[1]).Wait(100);
       s.Add("click portrewards").Wait(20).Add("click crates").Wait(20);
       s.Add("click select_1").Add("click select_11").Add("click select_16").Wait(100).Add("read crateshelp");
       s.Add("click cratescollect").Wait(20).Add("read rewardsmoney").Add("click rewardsback").Wait(20);
       s.Add("locate portmap");
       return s.Add("stall file " + stall).text;
     },
     "5000:20", "'options=randseed=7'", {"awards.slots=n:1"},
     // The picks are spent and what they found is the business's, as the screens said: the
     // crates what they found, the Rewards the money then.
     [](const std::string& report, const std::string& save) {
       EXPECT_EQ(save.find("awards.crates"), std::string::npos) << save;
       long found = DollarsIn(ReadText(report, "crateshelp")), money = DollarsIn(ReadText(report, "rewardsmoney"));
       EXPECT_GT(found, 0) << report;
       EXPECT_EQ(money, 500 + found) << report;
       EXPECT_NE(save.find("\nmoney=n:" + std::to_string(money) + "\n"), std::string::npos) << save << report;
     }},
};

void PrintTo(const PaymentCase& c, std::ostream* out) { *out << c.name; }

class KilledAfterAPaymentTest : public testing::TestWithParam<PaymentCase> {};

TEST_P(KilledAfterAPaymentTest, TheSaveHoldsIt) {
  const PaymentCase& c = GetParam();
  GameWorld world;
  if (c.prepare) {
    c.prepare(world);
    if (HasFatalFailure()) return;
  }
  const std::string stall = world.File("never");
  std::string shown;
  {
    std::unique_ptr<RunningTool> game = world.Start(c.steps(stall), c.args, c.clock);
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, kGuardMs)) << game->Out();
    shown = game->Out();
    EXPECT_EQ(shown.find("no window"), std::string::npos) << shown;
  }  // killed as it stands

  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, c.lines), std::vector<std::string>{}) << save;
  c.shown(shown, save);
}

INSTANTIATE_TEST_SUITE_P(Payments, KilledAfterAPaymentTest, testing::ValuesIn(kPaymentCases),
                         [](const testing::TestParamInfo<PaymentCase>& info) { return std::string(info.param.name); });

}  // namespace
