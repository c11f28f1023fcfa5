// End to end: what the business is paid between its weeks is in the save at once. The first
// quest delivered at Sugar Quay's market (its price, the rank and three picks of the crates),
// and the awards played from the home port's Rewards (the crates' finds, the picks spent): the
// program killed (SIGKILL, at a harness `stall`) the moment the player has seen it, the save
// holds the payment, as the player saw it. Killed inside a reward game (before any play, after
// one pick of the crates or three, before and after Collect, while a free spin's wheels roll and
// once they stand), the game started again has each play's pay and the play it took, no more:
// its Rewards show them, and again after Back; the game's line on the high scores, a week on,
// shows each play's pay from the moment it is saved. A board of the crates begun before a kill is
// the board found after it, and played to its end pays what its reveal says; a board begun offers
// no more picks than it has left, however many wait; a board the game cannot have left in a save
// is kept aside with the save, told, and the crates deal anew. A pick whose save fails and the
// players and settings failing for another reason are told one after the other. Plays waiting
// are kept whole, and no more than a game can win. At the most weeks and money the game counts, a
// journey and a payment leave them there, and the save loads clean.
#include <gtest/gtest.h>

#include <filesystem>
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

constexpr int kReturn = 13;
// Spots on the world's screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331};
constexpr int kCocoaCove[] = {170, 420}, kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420};
constexpr int kMapLedger[] = {276, 558}, kLedgerClose[] = {578, 452}, kMapMenu[] = {104, 558};
constexpr int kMarketHall[] = {180, 298};
constexpr int kSlotsStop[] = {420, 550};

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
    const std::string steps = c.steps(stall);
    std::unique_ptr<RunningTool> game = world.Start(steps, c.args, c.clock);
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, PlayedMs(steps, c.clock))) << game->Out();
    shown = game->Out();
    EXPECT_EQ(shown.find("no window"), std::string::npos) << shown;
  }  // killed as it stands

  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, c.lines), std::vector<std::string>{}) << save;
  c.shown(shown, save);
}

INSTANTIATE_TEST_SUITE_P(Payments, KilledAfterAPaymentTest, testing::ValuesIn(kPaymentCases),
                         [](const testing::TestParamInfo<PaymentCase>& info) { return std::string(info.param.name); });

// The way from the menu to the home port's Rewards (Play, the map, Cocoa Cove), after the steps given.
Steps ToTheRewards(Steps s = {}) {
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
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, PlayedMs(s.text))) << game->Out();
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

// A board of the crates begun: one pick made ($400, as the player saw it) and the program killed.
// Started again with the deals seeded otherwise (a board dealt anew would differ), the crates are
// that board, the crate picked open as it was left and two picks to make; made, the reveal shows
// every crate as the same three picks show it made in one go, the crates say what the three paid
// in all, and that is what the money shows and the save keeps, the finished board no more in it.
TEST(PaymentsTest, TheCratesBegunBeforeAKillAreTheBoardFoundAfterIt) {
  constexpr int kFirst = 9, kThen[] = {1, 7};
  const std::vector<uint32_t> deal = CratesDeal(kSeed);
  ASSERT_EQ(deal[kFirst - 1], 400u);
  const long paid = (long)deal[kFirst - 1] + deal[kThen[0] - 1] + deal[kThen[1] - 1];
  auto pick = [](Steps& s, int crate) { s.Add("click select_" + std::to_string(crate)); };
  auto rest = [](Steps& s, const std::string& shot) { s.Park().Wait(150).Capture(shot); };  // the sparkle over
  GameWorld world;
  SaveAwards(world, "awards.crates=n:3\n");
  if (HasFatalFailure()) return;
  const std::string stall = world.File("never"), picked = world.File("picked.png");
  {
    Steps s = ToTheRewards();
    s.Add("click crates").Wait(20);
    pick(s, kFirst);
    rest(s, picked);
    s.Add("stall file " + stall);
    std::unique_ptr<RunningTool> game = world.Start(s.text, "'options=randseed=7'");
    ASSERT_TRUE(game->WaitForOutput("stall " + stall, PlayedMs(s.text))) << game->Out();
  }  // killed as it stands

  const std::string found = world.File("found.png"), revealed = world.File("revealed.png");
  Steps again = ToTheRewards();
  again.Add("click crates").Park().Wait(20).Capture(found).Add("read crateshelp");
  for (int crate : kThen) pick(again, crate);
  rest(again, revealed);
  again.Add("read crateshelp").Add("click cratescollect").Wait(20).Add("read rewardsmoney");
  again.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(again.text, "'options=randseed=8'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(run.report.find("no window"), std::string::npos) << run.report;

  // The same three picks in one run, for what the reveal must show.
  GameWorld once;
  SaveAwards(once, "awards.crates=n:3\n");
  if (HasFatalFailure()) return;
  const std::string atOnce = once.File("revealed.png");
  Steps s = ToTheRewards();
  s.Add("click crates").Wait(20);
  pick(s, kFirst);
  s.Park().Wait(150);
  for (int crate : kThen) pick(s, crate);
  rest(s, atOnce);
  s.Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(once.Run(s.text, "'options=randseed=7'").result.status, 0);

  EXPECT_FALSE(Differs(Frame(picked), Frame(found), 0, 0, 800, 600));
  EXPECT_FALSE(Differs(Frame(atOnce), Frame(revealed), 0, 0, 800, 600));
  std::vector<std::string> help = ReadTexts(run.report, "crateshelp");
  ASSERT_EQ(help.size(), 2u) << run.report;
  EXPECT_EQ(help[0], "Pick a crate: 2 left to open.");
  EXPECT_EQ(help[1].rfind("You found $", 0), 0u) << help[1];
  EXPECT_EQ(DollarsIn(help[1]), paid) << help[1];
  EXPECT_EQ(DollarsIn(ReadText(run.report, "rewardsmoney")), 500 + paid) << run.report;
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, {"money=n:" + std::to_string(500 + paid)}), std::vector<std::string>{}) << save;
  EXPECT_EQ(save.find("awards.crates"), std::string::npos) << save;
  EXPECT_EQ(save.find("crateBoard"), std::string::npos) << save;
}

// A board of the crates begun (one pick made, $400) in a save with picks waiting: the crates offer
// the picks waiting up to those the board has left, never more, also where the save holds three
// beside it (which it loads). Three crates clicked: those offered open and pay, the board ends with
// them, what it found is what the crates say, and a click past them opens nothing.
TEST(PaymentsTest, ABoardBegunOffersNoMorePicksThanItHasLeft) {
  constexpr int kFirst = 9, kClicks[] = {1, 7, 3};
  const std::vector<uint32_t> deal = CratesDeal(kSeed);
  ASSERT_EQ(deal[kFirst - 1], 400u);
  const struct Case {
    int waiting, offered;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}};
  GameWorld world;
  SaveAwards(world, "");
  if (HasFatalFailure()) return;
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  const std::string base = ReadHostFile(saveFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waiting << " waiting");
    std::string text = base;
    text.insert(text.rfind("quill3 end\n"),
                "awards.crates=n:" + std::to_string(c.waiting) + "\n" + BoardLines(deal, {kFirst}));
    std::ofstream(saveFile, std::ios::binary) << text;
    Steps s = ToTheRewards();
    s.Add("click crates").Wait(20).Add("read crateshelp");
    for (int crate : kClicks) s.Add("click select_" + std::to_string(crate)).Wait(20);
    s.Wait(100).Add("read crateshelp").Add("click cratesback").Wait(20).Add("read rewardsmoney");
    s.Add("close").Wait(30).Add("quit 3");
    HarnessRun run = world.Run(s.text, "'options=randseed=8'");
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
    EXPECT_EQ(run.report.find("no window"), std::string::npos) << run.report;
    EXPECT_EQ(world.Log().find("The save"), std::string::npos) << world.Log();
    long paid = 0;
    for (int i = 0; i < c.offered; ++i) paid += deal[kClicks[i] - 1];
    std::vector<std::string> help = ReadTexts(run.report, "crateshelp");
    ASSERT_EQ(help.size(), 2u) << run.report;
    EXPECT_EQ(help[0], "Pick a crate: " + std::to_string(c.offered) + " left to open.");
    EXPECT_EQ(help[1].rfind("You found $", 0), 0u) << help[1];
    EXPECT_EQ(DollarsIn(help[1]), 400 + paid) << help[1];
    EXPECT_EQ(DollarsIn(ReadText(run.report, "rewardsmoney")), 500 + paid) << run.report;
    EXPECT_EQ(ReadHostFile(saveFile).find("crateBoard"), std::string::npos);
  }
}

// A save holding a board of the crates the game cannot have left there: a deal that is none of the
// crates' (more money, a crate short, an amount as text), no board at all, crates opened that are
// none, or none or all of a board's picks, or no picks left to make on it. Each is kept aside as
// ada.damaged, said in the log by its path, told at the start, and the crates deal anew: the first
// pick of the two the save holds opens a crate of the new deal and pays what it holds.
TEST(PaymentsTest, ACratesBoardTheGameCannotHaveLeftIsKeptAsideAndDealtAnew) {
  // The line of that value written as a text.
  auto AsText = [](std::string lines, const std::string& value) {
    return lines.replace(lines.find(value) + value.size(), 1, "s");
  };
  const std::vector<uint32_t> deal = CratesDeal(kSeed);
  std::vector<uint32_t> richer = deal, shorter = deal;
  richer[8] = 4000;
  shorter.pop_back();
  const std::string picks = "awards.crates=n:2\n";
  struct Case {
    const char* name;
    std::string lines;
  } cases[] = {
      {"more money", picks + BoardLines(richer, {9})},
      {"a crate short", picks + BoardLines(shorter, {9})},
      {"an amount as text", picks + AsText(BoardLines(deal, {9}), "crateBoard.deal.1=")},
      {"not a board", picks + "crateBoard=n:1\n"},
      {"a crate that is none", picks + BoardLines(deal, {9, 22})},
      {"no crate opened", picks + BoardLines(deal, {})},
      {"every pick made", picks + BoardLines(deal, {9, 1, 7})},
      {"no pick left", BoardLines(deal, {9})},
  };
  GameWorld world;
  SaveAwards(world, "");
  if (HasFatalFailure()) return;
  const std::string saveFile = world.GameFolder() + "/ada.quill3", aside = world.GameFolder() + "/ada.damaged";
  const std::string base = ReadHostFile(saveFile);
  const std::vector<uint32_t> dealtAnew = CratesDeal(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = base;
    text.insert(text.rfind("quill3 end\n"), c.lines);
    std::ofstream(saveFile, std::ios::binary) << text;
    std::filesystem::remove(aside);
    Steps s;
    s.Park().Wait(10).Locate("noticeok").Add("read noticetext").Add("click noticeok").Wait(20);
    const bool picksLeft = c.lines.rfind(picks, 0) == 0;
    if (picksLeft) {
      s = ToTheRewards(s);
      s.Add("click crates").Wait(20).Add("read crateshelp").Add("click select_9").Wait(20).Add("click cratesback").Wait(20);
    }
    s.Add("close").Wait(30).Add("quit 3");
    HarnessRun run = world.Run(s.text, "'options=randseed=8'");
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
    EXPECT_EQ(run.report.find("no window"), std::string::npos) << run.report;
    EXPECT_NE(ReadText(run.report, "noticetext").find("Your save is damaged"), std::string::npos) << run.report;
    EXPECT_NE(world.Log().find("a new game's values stand in for crateBoard\n"), std::string::npos) << world.Log();
    EXPECT_EQ(ReadHostFile(aside), text);
    std::string save = ReadHostFile(saveFile);
    if (picksLeft) {
      EXPECT_EQ(ReadText(run.report, "crateshelp"), "Pick a crate: 2 left to open.");
      EXPECT_EQ(MissingLines(save, {"money=n:" + std::to_string(500 + dealtAnew[8]), "awards.crates=n:1", "crateBoard.deal.9=n:" + std::to_string(dealtAnew[8]),
                                    "crateBoard.opened.9=b:true"}),
                std::vector<std::string>{})
          << save;
    } else {
      EXPECT_EQ(save.find("crateBoard"), std::string::npos) << save;
    }
  }
}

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

// A pick whose save fails for one reason (a folder put where the save goes while the crates are
// open) and the players and settings for another (Alt+Enter records the display on a full disk),
// both before the crates are left: once they are, the game's notice comes, and right after it,
// over the same Rewards, the players' one; nothing else is waited for, and no third follows.
TEST(PaymentsTest, APickAndThePlayersFailingForDifferentReasonsAreToldOneAfterTheOther) {
  GameWorld world;
  SaveWithAwards(world);
  if (HasFatalFailure()) return;
  const std::string go = world.File("go"), saveFile = world.GameFolder() + "/ada.quill3";
  Steps s = ToTheRewards();
  s.Add("click crates").Wait(20).Add("stall file " + go);
  s.Add("diskfull on").AltEnter().Wait(30);  // past the moment after the switch that takes no click
  s.Add("click select_" + std::to_string(kPicks[0])).Wait(20).Locate("noticeok");
  s.Add("click cratesback").Wait(20);
  for (int notice = 0; notice < 2; ++notice) s.Locate("noticeok").Add("read noticetext").Add("click noticeok").Wait(20);
  s.Locate("noticeok", "rewardsback");
  s.Add("diskfull off").Add("close").Wait(30).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(s.text, "'options=randseed=7'");
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
  std::filesystem::remove(saveFile);
  std::filesystem::create_directory(saveFile);
  std::ofstream(go) << "go";
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  const std::string out = game->Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"-noticeok", "noticeok", "noticeok", "-noticeok", "rewardsback"}))
      << out;
  const std::vector<std::string> told = ReadTexts(out, "noticetext");
  ASSERT_EQ(told.size(), 2u) << out;
  EXPECT_EQ(told[0].rfind("Your game could not be saved: a folder stands where it goes.", 0), 0u) << told[0];
  EXPECT_EQ(told[1].rfind("Your players and settings could not be saved: the disk is full.", 0), 0u) << told[1];
}

// Free spins waiting past any number a player would keep (150) are all there, and one played
// leaves the rest; picks of the crates stop at the quest's three, also where the quest is
// delivered with three waiting (a save whose quest was lost to damage and started again): the
// save never holds more than a game can win.
TEST(PaymentsTest, PlaysWaitingAreKeptWholeAndNoMoreThanAGameCanWin) {
  GameWorld world;
  SaveAwards(world, "awards.slots=n:150\n");
  if (HasFatalFailure()) return;
  Steps s = ToTheRewards();
  s.Add("read rewardsnote").Add("click slots").Wait(20).Add("click slotsspin").Wait(10);
  s.Add("await window slotslever").Wait(10).Add("click slotsback").Wait(20).Add("read rewardsnote");
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun spun = world.Run(s.text, "'options=randseed=7'");
  ASSERT_EQ(spun.result.status, 0) << spun.result.out << spun.report;
  EXPECT_EQ(ReadTexts(spun.report, "rewardsnote"),
            (std::vector<std::string>{"Crate picks: 0    Free spins: 150", "Crate picks: 0    Free spins: 149"}))
      << spun.report;
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(MissingLines(save, {"awards.slots=n:149"}), std::vector<std::string>{}) << save;

  // Three picks wait at Sugar Quay, whose market takes the quest's eight truffles.
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  const std::string home = "\nportName=s:cocoa_cove\n";
  ASSERT_NE(save.find(home), std::string::npos) << save;
  save.replace(save.find(home), home.size(), "\nportName=s:sugar_quay\n");
  save.insert(save.rfind("quill3 end\n"), "awards.crates=n:3\nfactories.chocolate.made.truffle=n:8\n");
  std::ofstream(saveFile, std::ios::binary) << save;
  Steps market;
  market.Park().Wait(10).Click(kMenuPlay[0], kMenuPlay[1]).Wait(20).Click(kSugarQuay[0], kSugarQuay[1]).Wait(100);
  market.Click(kMarketHall[0], kMarketHall[1]).Wait(20).Locate("noticeok").Add("read noticetext");
  market.Add("click noticeok").Wait(20).Add("close").Wait(30).Add("quit 3");
  HarnessRun delivered = world.Run(market.text);
  ASSERT_EQ(delivered.result.status, 0) << delivered.result.out << delivered.report;
  EXPECT_NE(ReadText(delivered.report, "noticetext").find("Your truffles are sold!"), std::string::npos)
      << delivered.report;
  save = ReadHostFile(saveFile);
  EXPECT_EQ(MissingLines(save, {"questDone=b:true", "awards.crates=n:3"}), std::vector<std::string>{}) << save;
}

// A game at the largest week the game counts to and money near the most it counts: a journey's
// week and a pick's find are not counted past them, so the save holds them at the most and the
// next start loads it without a word (no notice, nothing kept aside), its ledger at that week and
// that money.
TEST(PaymentsTest, AtTheMostWeeksAndMoneyAJourneyAndAPickStopThereAndTheSaveLoadsClean) {
  GameWorld world;
  SaveAwards(world, "awards.crates=n:1\n");
  if (HasFatalFailure()) return;
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(saveFile);
  for (auto [from, to] : {std::pair{"\ntime=n:0\n", "\ntime=n:2147483647\n"},
                          {"\nmoney=n:500\n", "\nmoney=n:2147483600\n"}}) {
    size_t at = save.find(from);
    ASSERT_NE(at, std::string::npos) << from << save;
    save.replace(at, std::string(from).size(), to);
  }
  std::ofstream(saveFile, std::ios::binary) << save;
  ASSERT_GT(CratesDeal(kSeed)[kPicks[0] - 1], 47u);  // the pick finds more than the money has room for

  Steps s;
  s.Park().Wait(10).Click(kMenuPlay[0], kMenuPlay[1]).Wait(20).Press(kBeanHarbour).Park().Wait(200);
  s.Add("click portrewards").Wait(20).Add("click crates").Wait(20);
  s.Add("click select_" + std::to_string(kPicks[0])).Wait(100).Add("click cratescollect").Wait(20);
  s.Add("read rewardsmoney").Add("click rewardsback").Wait(20).Add("close").Wait(30).Add("quit 3");
  HarnessRun played = world.Run(s.text, "'options=randseed=7'");
  ASSERT_EQ(played.result.status, 0) << played.result.out << played.report;
  EXPECT_EQ(ReadText(played.report, "rewardsmoney"), "Money: $2,147,483,647") << played.report;
  save = ReadHostFile(saveFile);
  EXPECT_EQ(MissingLines(save, {"time=n:2147483647", "money=n:2147483647", "portName=s:bean_harbour"}),
            std::vector<std::string>{})
      << save;
  EXPECT_EQ(save.find("awards.crates"), std::string::npos) << save;

  Steps again;
  again.Park().Wait(10).Locate("noticeok").Click(kMenuPlay[0], kMenuPlay[1]).Wait(20);
  again.Press(kMapLedger).Park().Wait(10).Add("read money").Add("read day");
  again.Click(kLedgerClose[0], kLedgerClose[1]).Wait(10).Click(kMapMenu[0], kMapMenu[1]).Wait(10);
  again.Add("close").Wait(30).Add("quit 3");
  HarnessRun loaded = world.Run(again.text);
  ASSERT_EQ(loaded.result.status, 0) << loaded.result.out << loaded.report;
  EXPECT_EQ(Located(loaded.report), std::vector<std::string>{"-noticeok"}) << loaded.report;
  EXPECT_EQ(world.Log().find("The save"), std::string::npos) << world.Log();
  EXPECT_FALSE(std::filesystem::exists(world.GameFolder() + "/ada.damaged"));
  EXPECT_NE(ReadText(loaded.report, "money").find("$2,147,483,647"), std::string::npos) << loaded.report;
  EXPECT_EQ(MissingLines(ReadHostFile(saveFile), {"time=n:2147483647", "money=n:2147483647"}),
            std::vector<std::string>{});
}

}  // namespace
