// End to end: what the business is paid between its weeks is in the save at once. The first
// quest delivered at Sugar Quay's market (its price, the rank and three picks of the crates),
// and the awards played from the home port's Rewards (the crates' finds, the picks spent): the
// program killed (SIGKILL, at a harness `stall`) the moment the player has seen it, the save
// holds the payment, as the player saw it. Killed inside a reward game (before any play, after
// one pick of the crates or three, before and after Collect, while a free spin's wheels roll and
// once they stand), the game started again has each play's pay and the play it took, no more:
// its Rewards show them, and again after Back; the game's line on the high scores, a week on,
// shows each play's pay from the moment it is saved.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/crates_deal.h"
#include "tests/e2e/factory_plays.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/support/host_file.h"

namespace {

constexpr int kGuardMs = 120000;  // real time, as a normal build needs it; only a run that hangs meets it
constexpr int kReturn = 13;
// Spots on the world's screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331};
constexpr int kCocoaCove[] = {170, 420}, kSugarQuay[] = {630, 420};
constexpr int kMarketHall[] = {180, 298};
constexpr int kSlotsStop[] = {420, 550};

std::vector<std::string> MissingLines(const std::string& save, const std::vector<std::string>& lines) {
  std::vector<std::string> missing;
  for (const std::string& line : lines)
    if (save.find("\n" + line + "\n") == std::string::npos) missing.push_back(line);
  return missing;
}

// A first start as Ada whose save then holds the awards the world wins (its lines), the weeks
// given passed.
void SaveAwards(GameWorld& world, const std::string& awards, int weeks = 0) {
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  // Before the closing line, as the game writes them: a save whole, not one cut short.
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(saveFile);
  const size_t end = save.rfind("quill3 end\n");
  ASSERT_NE(end, std::string::npos) << save;
  save.insert(end, awards);
  const size_t time = save.find("\ntime=n:0\n");
  ASSERT_NE(time, std::string::npos) << save;
  save.replace(time, 10, "\ntime=n:" + std::to_string(weeks) + "\n");
  std::ofstream(saveFile, std::ios::binary) << save;
}

// Three picks of the crates and a free spin.
void SaveWithAwards(GameWorld& world) { SaveAwards(world, "awards.crates=n:3\nawards.slots=n:1\n"); }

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

// The way from the menu to the home port's Rewards (Play, the map, Cocoa Cove).
Steps ToTheRewards() {
  Steps s;
  s.Park().Wait(10).Click(kMenuPlay[0], kMenuPlay[1]).Wait(20).Click(kCocoaCove[0], kCocoaCove[1]).Wait(100);
  s.Add("click portrewards").Wait(20);
  return s;
}

// The crates' deal of the runs below (options=randseed=7).
constexpr uint32_t kSeed = 7;
// Three picks of the crates (1-based, as their buttons are named): the deal gives the first money,
// the second none.
constexpr int kPicks[] = {3, 16, 9};

// Where a reward game played as an award is killed: the plays from the port's Rewards on (each
// step the player takes; reads of what they were shown), the plays left after them, and what
// they paid as the killed run showed it (-1: a spin's winnings, not shown while its wheels roll).
struct RewardKillCase {
  const char* name;
  void (*play)(Steps& s);
  int picksLeft, spinsLeft;
  long (*paid)(const std::string& report);
};

long NothingPaid(const std::string&) { return 0; }
long WhatTheCratesFound(const std::string& report) { return DollarsIn(ReadText(report, "crateshelp")); }
// What the spin said it won ("You win $40!"); the seeded spin pays.
long WhatTheSpinWon(const std::string& report) {
  long won = DollarsIn(ReadText(report, "slotsstatus"));
  EXPECT_GT(won, 0) << report;
  return won;
}

const RewardKillCase kRewardKillCases[] = {
    // The crates open, none picked yet.
    {"BeforeAnyPick", [](Steps& s) { s.Add("click crates").Wait(20); }, 3, 2, NothingPaid},
    // One pick, killed while its crate opens.
    {"OnePick",
     [](Steps& s) { s.Add("click crates").Wait(20).Add("click select_" + std::to_string(kPicks[0])).Wait(2); }, 2, 2,
     [](const std::string&) { return (long)CratesDeal(kSeed)[kPicks[0] - 1]; }},
    // Three picks (one empty), the rest shown, Collect not yet pressed.
    {"ThreePicks",
     [](Steps& s) {
       s.Add("click crates").Wait(20);
       for (int crate : kPicks) s.Add("click select_" + std::to_string(crate));
       s.Wait(100).Add("read crateshelp");
     },
     0, 2, WhatTheCratesFound},
    // The same collected: the Rewards show the money and no picks left.
    {"ThreePicksCollected",
     [](Steps& s) {
       s.Add("click crates").Wait(20);
       for (int crate : kPicks) s.Add("click select_" + std::to_string(crate));
       s.Wait(100).Add("read crateshelp").Add("click cratescollect").Wait(20).Add("read rewardsnote");
     },
     0, 2, WhatTheCratesFound},
    // The slot machine open, no spin yet.
    {"BeforeAnySpin", [](Steps& s) { s.Add("click slots").Wait(20); }, 3, 2, NothingPaid},
    // A spin dealt, killed while its wheels roll.
    {"WhileTheWheelsRoll", [](Steps& s) { s.Add("click slots").Wait(20).Add("click slotsspin").Wait(6); }, 3, 1,
     [](const std::string&) { return -1L; }},
    // A spin whose wheels Stop hurried to a stand: what it won is said, the coins are falling and
    // the money shown has not yet taken it in.
    {"WhileTheCoinsFall",
     [](Steps& s) {
       s.Add("click slots").Wait(20).Add("click slotsspin").Wait(10);
       for (int i = 0; i < 4; ++i) s.Click(kSlotsStop[0], kSlotsStop[1]).Wait(30);
       s.Wait(23).Add("read slotsstatus");
     },
     3, 1, WhatTheSpinWon},
    // The same spin paid out: the lever is up again, the money shown has caught up.
    {"OnceTheSpinHasPaid",
     [](Steps& s) {
       s.Add("click slots").Wait(20).Add("click slotsspin").Wait(10);
       s.Add("await window slotslever").Wait(10).Add("read slotsstatus");
     },
     3, 1, WhatTheSpinWon},
};

void PrintTo(const RewardKillCase& c, std::ostream* out) { *out << c.name; }

class KilledInARewardGameTest : public testing::TestWithParam<RewardKillCase> {};

// Three picks of the crates and two free spins wait, a week on; one reward game is played from
// the home port's Rewards and the program killed (SIGKILL) at once: the game's line on the high
// scores shows its save as it was left, each play's pay in it. Started again, the port's Rewards
// show the money with what the plays paid and the plays left after them, the same after Back and
// Rewards again (a play paid once), and the save at the end holds that.
TEST_P(KilledInARewardGameTest, StartsAgainWithThePlaysAndTheirPay) {
  const RewardKillCase& c = GetParam();
  GameWorld world;
  SaveAwards(world, "awards.crates=n:3\nawards.slots=n:2\n", 1);
  if (HasFatalFailure()) return;
  const std::string stall = world.File("never");
  std::string shown;
  {
    Steps s = ToTheRewards();
    c.play(s);
    s.Add("stall file " + stall);
    std::unique_ptr<RunningTool> game = world.Start(s.text, "'options=randseed=7'");
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, kGuardMs)) << game->Out();
    shown = game->Out();
    EXPECT_EQ(shown.find("no window"), std::string::npos) << shown;
  }  // killed as it stands

  const std::string killed = ReadHostFile(world.GameFolder() + "/ada.quill3");
  const size_t at = killed.find("\nmoney=n:");
  ASSERT_NE(at, std::string::npos) << killed;
  const std::string saved = killed.substr(at + 9, killed.find('\n', at + 1) - at - 9);
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada " + saved + " 1-1-" + saved});

  const long paid = c.paid(shown);
  std::string note = "Crate picks: " + std::to_string(c.picksLeft) + "    Free spins: " + std::to_string(c.spinsLeft);
  // What the Rewards said before the kill (after Collect) is what they say after it.
  if (ReadText(shown, "rewardsnote") != "") {
    EXPECT_EQ(ReadText(shown, "rewardsnote"), note) << shown;
  }
  Steps again = ToTheRewards();
  again.Add("read rewardsmoney").Add("read rewardsnote").Add("click rewardsback").Wait(20);
  again.Add("click portrewards").Wait(20).Add("read rewardsmoney").Add("read rewardsnote");
  again.Add("click rewardsback").Wait(20).Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(again.text, "'options=randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(run.report.find("no window"), std::string::npos) << run.report;
  std::vector<std::string> money = ReadTexts(run.report, "rewardsmoney");
  ASSERT_EQ(money.size(), 2u) << run.report;
  EXPECT_EQ(money[1], money[0]);
  long now = DollarsIn(money[0]);
  if (paid >= 0) {
    EXPECT_EQ(now, 500 + paid) << money[0] << "\n" << shown;
  } else {
    // A spin's payout in stakes of $20 (1, 2, 4 or 10); the seeded spin pays.
    EXPECT_TRUE(now == 520 || now == 540 || now == 580 || now == 700) << money[0];
  }
  EXPECT_EQ(ReadTexts(run.report, "rewardsnote"), (std::vector<std::string>{note, note})) << run.report;
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_NE(save.find("\nmoney=n:" + std::to_string(now) + "\n"), std::string::npos) << save;
  // A count used up leaves the save.
  for (auto [game, left] : {std::pair{"crates", c.picksLeft}, {"slots", c.spinsLeft}}) {
    const std::string key = std::string("\nawards.") + game + "=";
    EXPECT_EQ(save.find(key + "n:" + std::to_string(left) + "\n") != std::string::npos, left > 0) << save;
    if (left == 0) {
      EXPECT_EQ(save.find(key), std::string::npos) << save;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rewards, KilledInARewardGameTest, testing::ValuesIn(kRewardKillCases),
                         [](const testing::TestParamInfo<RewardKillCase>& info) { return std::string(info.param.name); });

// A pick whose save the disk refuses (the harness's `diskfull`): the crates play on without a
// word, and once they are left the player is told in a notice over the Rewards; not again as the
// Rewards are left onto the port, whose save fails the same.
TEST(PaymentsTest, APickTheDiskRefusesIsToldOnceTheCratesAreLeft) {
  GameWorld world;
  SaveWithAwards(world);
  if (HasFatalFailure()) return;
  Steps s = ToTheRewards();
  s.Add("click crates").Wait(20).Add("diskfull on").Add("click select_" + std::to_string(kPicks[0])).Wait(20);
  s.Locate("noticeok").Add("click cratesback").Wait(20).Locate("noticeok").Add("read noticetext");
  s.Add("click noticeok").Wait(20).Add("click rewardsback").Wait(20).Locate("noticeok", "portrewards");
  s.Add("diskfull off").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text, "'options=randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-noticeok", "noticeok", "-noticeok", "portrewards"}))
      << run.report;
  EXPECT_NE(ReadText(run.report, "noticetext").find("Your game could not be saved: the disk is full"),
            std::string::npos)
      << run.report;
  // With room again the quit saved the pick and its find.
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, {"money=n:" + std::to_string(500 + CratesDeal(kSeed)[kPicks[0] - 1]),
                                "awards.crates=n:2"}),
            std::vector<std::string>{})
      << save;
}

}  // namespace
