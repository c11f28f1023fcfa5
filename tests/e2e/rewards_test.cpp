// The reward games as a player reaches them, on the manual clock with the run's random draws
// seeded (options=randseed=7: the crates' deal and the particles of the fireworks and the coins).
// From the menu they are practice: three crates picked and the rest shown; the fireworks
// running, held still and going on; a spin of the slot machine hurried with Stop to its payout;
// then back to the menu, the business's money as it was. Checked on the frames (goldens of the
// rewards screen, the opened crates, the fireworks, the coins of the payout and the paid-out
// machine, each saying practice where it pays nothing), the sound events in order and the money
// in the final save. Played from a port as the business's award, the crates' picks and the free
// spin pay what the screens say they found and won, once, into the money the screens show and
// the save keeps; a restart finds them spent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/game_run.h"
#include "tests/support/golden.h"

namespace {

int Count(const std::vector<std::string>& events, const std::string& name) {
  return (int)std::count(events.begin(), events.end(), name);
}

TEST(RewardsTest, APlayerPlaysTheRewardGamesFromTheMenu) {
  GameWorld world;
  Steps s;
  auto shot = [&](const char* name) { return world.File(std::string(name) + ".png"); };
  s.Add("move 799 599").Wait(10).Type("Ada").Key(13);
  s.Click(662, 292).Wait(20).Capture(shot("rewards"));
  // The crates: three picks (crates 1, 11 and 16), then the rest shown; Back, nothing to collect.
  s.Click(400, 250).Wait(20).Capture(shot("crates_closed"));
  s.Click(130, 200).Click(400, 296).Click(220, 392).Wait(150).Capture(shot("crates")).Add("read crateshelp");
  s.Click(400, 552).Wait(20).Capture(shot("rewards_after_crates"));
  // The fireworks, held and let go on.
  s.Click(400, 310).Wait(100).Capture(shot("fireworks_running"));
  s.Click(330, 546).Wait(5).Capture(shot("fireworks_held"));
  s.Wait(60).Capture(shot("fireworks_still_held"));
  s.Click(330, 546).Wait(25).Capture(shot("fireworks_again"));
  s.Click(470, 546).Wait(20);
  // The slot machine: a spin, Stop pressed for each wheel, the payout to its end.
  s.Click(400, 370).Wait(20).Capture(shot("slots_ready"));
  s.Click(240, 550).Wait(10).Capture(shot("slots_rolling"));
  for (int i = 0; i < 4; ++i) s.Click(420, 550).Wait(30);
  s.Wait(23).Capture(shot("slots_paying")).Wait(576).Capture(shot("slots_paid"));
  s.Click(600, 550).Wait(20).Click(400, 486).Wait(20).Capture(shot("menu"));
  s.Add("quit");
  HarnessRun run = world.Run(s.text, "'options=verbosedebug=1&randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  std::string log = world.Log();
  EXPECT_NE(log.find("Reward games: deals seeded with 7"), std::string::npos);

  // Every screen came up and went as the player asked.
  std::vector<uint32_t> rewards = Frame(shot("rewards"));
  ExpectGolden(rewards, 800, 600, "tests/e2e/golden/rewards.png");
  ExpectGolden(Frame(shot("crates")), 800, 600, "tests/e2e/golden/rewards_crates.png");
  EXPECT_TRUE(Differs(Frame(shot("crates_closed")), Frame(shot("crates")), 85, 150, 715, 450));
  // Back on the rewards screen nothing has changed: practice pays nothing.
  EXPECT_FALSE(Differs(rewards, Frame(shot("rewards_after_crates")), 0, 0, 800, 600));
  // The seeded particles replay: the fireworks and the coins are the same every run.
  ExpectGolden(Frame(shot("fireworks_running")), 800, 600, "tests/e2e/golden/rewards_fireworks.png");
  ExpectGolden(Frame(shot("slots_paying")), 800, 600, "tests/e2e/golden/rewards_slots_paying.png");
  // Held fireworks stand still; let go, they move on.
  EXPECT_TRUE(Differs(Frame(shot("fireworks_running")), Frame(shot("fireworks_held")), 225, 20, 800, 440));
  EXPECT_FALSE(Differs(Frame(shot("fireworks_held")), Frame(shot("fireworks_still_held")), 225, 20, 800, 440));
  EXPECT_TRUE(Differs(Frame(shot("fireworks_still_held")), Frame(shot("fireworks_again")), 225, 20, 800, 440));
  // The wheels rolled and stood on the turn's result; the coins have all fallen away.
  EXPECT_TRUE(Differs(Frame(shot("slots_ready")), Frame(shot("slots_rolling")), 200, 190, 600, 330));
  ExpectGolden(Frame(shot("slots_paid")), 800, 600, "tests/e2e/golden/rewards_slots.png");
  ExpectGolden(Frame(shot("menu")), 800, 600, "tests/e2e/golden/game_menu.png", false);

  std::vector<std::string> events = SoundEvents(log);
  EXPECT_EQ(Count(events, "rewards_music"), 1);
  EXPECT_EQ(Count(events, "crate_click"), 21);  // three picks, eighteen shown
  // What the picks found, as the screen says it (practice: none of it is paid); each pick that
  // found money sounded so, and the deal's three empty crates sounded empty, picked or shown.
  std::string found = ReadText(run.report, "crateshelp");
  EXPECT_EQ(found.rfind("Practice: you would have found $", 0), 0u) << found;
  long amount = DollarsIn(found);
  int withMoney = Count(events, "crate_with_money");
  EXPECT_EQ(Count(events, "crate_no_money"), 3);
  EXPECT_LE(withMoney, 3);
  EXPECT_GE(amount, 100 * withMoney) << found;  // a crate with money holds $100 to $400
  EXPECT_LE(amount, 400 * withMoney) << found;
  EXPECT_EQ(Count(events, "machine_spin"), 1);
  EXPECT_EQ(Count(events, "spin_stop"), 4);
  auto stop = std::find(events.begin(), events.end(), "Stop_machine_spin");
  ASSERT_NE(stop, events.end());
  EXPECT_EQ(*(stop - 1), "spin_stop");
  EXPECT_EQ(events.back(), "menu_music");
  EXPECT_LE(Count(events, "win_money"), 1);
  EXPECT_EQ(*(events.end() - 2), "Stop_win_money");
  // The music project answers every one of them.
  std::string symbols = ReadHostFile(ToolPath("assets/vexa/Game.VEX.symboltable.xml"));
  ASSERT_FALSE(symbols.empty());
  for (const std::string& event : events)
    EXPECT_NE(symbols.find("<Key>" + event + "</Key>"), std::string::npos) << event;

  // Practice: the money the business had, $500, saved at the end; no award was won or spent.
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_NE(save.find("\nmoney=n:500\n"), std::string::npos) << save;
  EXPECT_EQ(save.find("awards."), std::string::npos) << save;
}

// The money a save holds.
int SavedMoney(const std::string& save) {
  size_t at = save.find("\nmoney=n:");
  return at == std::string::npos ? -1 : std::stoi(save.substr(at + 9));
}

// Awards the business has won (three picks of the crates, a free spin) wait in its save. From the
// home port's Rewards, played once with the crates' deal seeded: the picks' finds and the spin's
// winnings go to the business's money, as the screens tell them (what the crates found, what the
// spin won, the money shown after each), and the save keeps the money last shown; the awards
// leave the save. On the next start the port offers no Rewards, and the menu's games, practice,
// pay nothing.
TEST(RewardsTest, AnAwardPaysOnceAndNotAgainAfterARestart) {
  GameWorld world;
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(13).Wait(10).Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(saveFile);
  ASSERT_EQ(SavedMoney(save), 500) << save;
  // Before the closing line, as the game writes them: a save whole, not one cut short.
  save.insert(save.rfind("quill3 end\n"), "awards.crates=n:3\nawards.slots=n:1\n");
  std::ofstream(saveFile, std::ios::binary) << save;

  // Play, the home port, its Rewards: the crates (1, 11 and 16), then the spin to its payout. By
  // name, so that nothing lands on another screen when one is missing.
  auto toPort = [](Steps& s) { s.Park().Wait(10).Click(138, 331).Wait(20).Click(170, 420).Wait(100); };
  Steps play;
  toPort(play);
  play.Locate("portrewards").Add("click portrewards").Wait(20).Add("read rewardsmoney");
  play.Add("click crates").Wait(20).Add("click select_1").Add("click select_11").Add("click select_16").Wait(100);
  play.Add("read crateshelp").Add("click cratescollect").Wait(20).Locate("crates").Add("read rewardsmoney");
  // The lever is up again when the spin has paid, and the money shown has caught up (the screens
  // before it end the wait at once when the spin never started).
  play.Add("click slots").Wait(20).Add("click slotsspin").Wait(10);
  play.Add("await window slotslever rewardsback portmap").Wait(10).Add("read slotsstatus").Add("read slotsmoney");
  play.Locate("slotsspin").Add("click slotsback").Wait(20).Locate("crates", "slots").Add("read rewardsmoney");
  play.Add("click rewardsback").Wait(20).Locate("portrewards").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(play.text, "'options=verbosedebug=1&randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end\n" << run.report;
  // Each award was there to play, then spent: the Rewards button gone from the port.
  EXPECT_EQ(Located(run.report),
            (std::vector<std::string>{"portrewards", "-crates", "-slotsspin", "-crates", "-slots", "-portrewards"}))
      << run.report;
  std::vector<std::string> events = SoundEvents(world.Log());
  EXPECT_EQ(Count(events, "machine_spin"), 1);
  // The money shown as the Rewards opened, after the crates and after the spin.
  std::vector<std::string> shown = ReadTexts(run.report, "rewardsmoney");
  ASSERT_EQ(shown.size(), 3u) << run.report;
  long before = DollarsIn(shown[0]), afterCrates = DollarsIn(shown[1]), afterSpin = DollarsIn(shown[2]);
  EXPECT_EQ(before, 500) << shown[0];
  // What the crates said they found came to the money; so did what the spin said it won, a
  // turn's payout (a pair, two pairs, three or four alike: 1, 2, 4 or 10 stakes of $20).
  std::string found = ReadText(run.report, "crateshelp");
  EXPECT_EQ(found.rfind("You found $", 0), 0u) << found;
  EXPECT_EQ(afterCrates, before + DollarsIn(found)) << shown[1] << ", " << found;
  std::string spin = ReadText(run.report, "slotsstatus");
  long won = spin == "No luck this time." ? 0 : spin.rfind("You win $", 0) == 0 ? DollarsIn(spin) : -1;
  EXPECT_TRUE(won == 0 || won == 20 || won == 40 || won == 80 || won == 200) << spin;
  EXPECT_EQ(won > 0, Count(events, "win_money") == 1) << spin;
  EXPECT_EQ(DollarsIn(ReadText(run.report, "slotsmoney")), afterCrates + won) << ReadText(run.report, "slotsmoney");
  EXPECT_EQ(afterSpin, afterCrates + won) << shown[2];
  // The save keeps the money last shown; the awards are spent.
  save = ReadHostFile(saveFile);
  EXPECT_EQ(SavedMoney(save), afterSpin) << save;
  EXPECT_EQ(save.find("awards."), std::string::npos) << save;

  // The next start: no Rewards in the port; the menu's crates, played again, are practice.
  const int paid = SavedMoney(save);
  Steps again;
  toPort(again);
  again.Locate("portrewards").Add("click portmap").Wait(20).Add("click mapmenu").Wait(20);
  again.Add("click rewards").Wait(20).Add("click crates").Wait(20);
  again.Add("click select_1").Add("click select_11").Add("click select_16").Wait(100).Locate("cratescollect");
  again.Add("close").Wait(30).Add("quit 3");
  run = world.Run(again.text, "'options=randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-portrewards", "-cratescollect"})) << run.report;
  EXPECT_EQ(SavedMoney(ReadHostFile(saveFile)), paid);
}

// The slot machine's lever: a click on it spins as Spin does, and so does a pull down from its
// knob; while the wheels roll it stays down and takes no click, and a click beside it on the
// cabinet does nothing. Each turn ends when the lever is up again.
TEST(RewardsTest, TheSlotMachinesLeverSpinsWhenClickedOrPulledDown) {
  GameWorld world;
  Steps s;
  auto shot = [&](const char* name) { return world.File(std::string(name) + ".png"); };
  s.Park().Wait(10).Type("Ada").Key(13);
  s.Click(662, 292).Wait(20).Click(400, 370).Wait(20).Capture(shot("ready"));
  s.Click(636, 360).Wait(20).Capture(shot("beside"));  // the cabinet, under the lever's box
  s.Click(668, 176).Wait(5).Capture(shot("pulled"));
  s.Click(668, 176).Click(668, 300);  // the lever is down: nothing more
  s.Add("await window slotslever").Wait(10);
  s.Add("move 668 178").Add("button left down 668 178").Add("move 668 240").Add("move 668 320");
  s.Add("move 668 380").Add("button left up 668 380").Park().Wait(5);
  s.Add("await window slotslever").Wait(10).Click(600, 550).Wait(20).Add("quit");
  HarnessRun run = world.Run(s.text, "'options=verbosedebug=1&randseed=7'");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(Count(SoundEvents(world.Log()), "machine_spin"), 2) << run.report;
  EXPECT_EQ(Count(SoundEvents(world.Log()), "Stop_machine_spin"), 2) << run.report;

  std::vector<uint32_t> ready = Frame(shot("ready")), pulled = Frame(shot("pulled"));
  EXPECT_FALSE(Differs(ready, Frame(shot("beside")), 0, 0, 800, 600));
  // Pulled: the knob has left the top and lies low beside the cabinet.
  EXPECT_TRUE(Differs(ready, pulled, 650, 160, 690, 195));
  EXPECT_TRUE(Differs(ready, pulled, 650, 355, 690, 390));
  ExpectGolden(pulled, 800, 600, "tests/e2e/golden/rewards_slots_lever.png");
}

}  // namespace
