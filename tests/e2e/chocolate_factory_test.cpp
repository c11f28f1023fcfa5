// End to end: a player makes truffles. From the game's menu the chocolate factory opens through
// its screen script; the player starts it and plays with the mouse on the manual clock in 10 ms
// steps: a tray filled in one colour (its rings fly), two trays and then the third filled for
// the full house, an ingredient no tray wants thrown into the bin, a full tray delivered to the
// machine, Escape, the loss of the focus and the developer menu (Shift+Escape) in play, three
// misses that shut the machine down, then the focus at game over, which leaves the panel, and
// Escape, the way back to the menu. Every shot is aimed where the seeded game puts the trays at
// that moment: the same steps always give the same game. The run is read back through the sound
// events the game sent, the game-state changes, and frames: a busy moment and the game-over
// panel with the score and the player's total. Both factories' game-over panels ignore Escape
// in the moment they ignore clicks, and close with it after; clicks running on from before a
// panel appears, in a port's factory and the menu's, start no other game.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directx/directx_test_control.h"
#include "tests/e2e/factory_plays.h"
#include "tests/e2e/game_run.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"

namespace {

constexpr int kEscape = 27;

std::vector<uint32_t> Capture(const std::string& png, int left = 0, int top = 0, int right = 800, int bottom = 600) {
  std::vector<uint32_t> pixels, part;
  int width = 0, height = 0;
  EXPECT_TRUE(TestControl::Display::ReadPng(png, pixels, width, height)) << png;
  if (width != 800 || height != 600) return part;
  for (int y = top; y < bottom; y++)
    for (int x = left; x < right; x++) part.push_back(pixels[(size_t)y * 800 + x] | 0xFF000000u);
  return part;
}

TEST(ChocolateFactoryTest, APlayerMakesTrufflesFromTheMenuToClosingTime) {
  GameWorld world;
  world.InstallStateRecorder();
  Hand hand;
  // The first start: a name, then the factory's planned opening.
  hand.FirstStart();
  PlayChocolateOpening(hand);
  hand.At(9400, "capture " + world.File("busy.png"));
  // Escape pauses; the panel's button goes back to work. The focus lost and won back: paused
  // until the button. Shift+Escape: the developer menu, whose Resume goes on.
  hand.Key(14500, kEscape).At(14800, "capture " + world.File("paused.png")).Click(15000, 316, 358);
  hand.At(15500, "activate 0").At(16000, "activate 1").Click(16500, 316, 358);
  hand.At(16700, "key 16 down").Key(16710, kEscape).At(16730, "key 16 up").Click(16900, 400, 330);
  // Three shots along the floor, where nothing catches: the machine shuts down.
  hand.Click(17500, 790, 540).Click(17800, 790, 540).Click(18100, 790, 540);
  // Game over: the focus lost and won back leaves the panel as it is; Escape, as its Done, goes
  // back to the menu.
  hand.At(20500, "activate 0").At(21000, "activate 1").At(21200, "move 799 599");
  hand.At(21500, "capture " + world.File("over.png")).Key(22000, kEscape);
  hand.At(22800, "capture " + world.File("menu.png")).At(23000, "quit");

  HarnessRun run = world.Run(hand.text, "options=verbosedebug=1", "5000:10");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  ASSERT_NE(run.report.find("quit"), std::string::npos) << run.report;

  // What the player heard, from the menu's music to the menu's music again.
  std::vector<std::string> want = {"menu_music", "chocolate_making_game_intro", "chocolate_making_game_intro",
                                   // Start: the countdown and the bell.
                                   "clock_tick", "clock_tick", "clock_tick", "start_bell", "chocolate_making_game",
                                   // The colour match.
                                   "launch", "ingredient_color_match_1", "launch", "ingredient_color_match_2", "launch",
                                   "ingredient_complete_colormatch",
                                   // Two trays filled in mixed colours.
                                   "launch", "ingredient_color_match_1", "launch", "ingredient_color_match_2", "launch",
                                   "ingredient_color_match_1", "launch", "ingredient_success_2", "launch",
                                   "ingredient_complete", "launch", "ingredient_complete",
                                   // The third tray, the bin, the match's truffle counted, the full house.
                                   "launch", "ingredient_color_match_1", "launch", "recycler", "chocolate_counted", "launch",
                                   "ingredient_success_2", "launch", "ingredient_complete", "ingredient_complete_full_bonus",
                                   // A tray for the machine: its three truffles counted, then it is taken.
                                   "launch", "ingredient_color_match_1", "launch", "ingredient_success_2", "launch",
                                   "ingredient_complete", "chocolate_counted", "chocolate_counted", "chocolate_counted",
                                   "snatch",
                                   // Escape, the focus, the developer menu: each pauses and resumes.
                                   "Pause", "Unpause", "chocolate_making_game", "Pause", "Unpause", "chocolate_making_game",
                                   "chocolate_counted", "Pause", "Unpause", "chocolate_making_game",
                                   // Three misses, the last one shuts the machine down.
                                   "launch", "ingredient_failure_1", "launch", "ingredient_failure_2", "launch", "game_over",
                                   "chocolate_making_game_outro", "ingredient_failure_factory shutdown",
                                   // At game over only the application's own pause for the lost focus.
                                   "Pause", "Unpause", "menu_music"};
  EXPECT_EQ(SoundEvents(world.Log()), want);

  // The factory's game-state keys: standing at set-up, restarted, then each pause and resume.
  std::string states = world.States();
  EXPECT_EQ(StateValues(states, "ChocolateFactoryTime"),
            (std::vector<std::string>{"0", "restart", "1", "0", "1", "0", "1", "0", "1"}))
      << states;
  EXPECT_EQ(StateValues(states, "RecycleCount"), (std::vector<std::string>{"0", "1"})) << states;

  // A busy moment: three full trays, a shot in flight, the match's truffle in the box.
  ExpectGolden(Capture(world.File("busy.png")), 800, 600, "tests/e2e/golden/chocolate_factory_busy.png");
  // The game-over panel: GetScore's 8 (three rings and five truffles) and the player's total
  // that the panel's script keeps in Player; the focus left it in place.
  ExpectGolden(Capture(world.File("over.png"), 212, 142, 596, 412), 384, 270,
               "tests/e2e/golden/chocolate_factory_gameover.png");
  // Back at the menu, as the game starts with it.
  ExpectGolden(Capture(world.File("menu.png")), 800, 600, "tests/e2e/golden/game_menu.png", false);
}

// Each factory's game-over panel, after three misses: Escape in the moment the panel ignores
// clicks (meant to pause the game as it ended) leaves it as it is; Escape after that closes the
// factory, as Done does, and the menu is there again.
struct EndPanel {
  const char* name;
  FactoryOpening open;
  int missX, missY;  // where a shot is missed
};

void PrintTo(const EndPanel& c, std::ostream* out) { *out << c.name; }

class EndPanelTest : public ::testing::TestWithParam<EndPanel> {};

TEST_P(EndPanelTest, EscapeClosesItButNotInItsFirstMoment) {
  const EndPanel& c = GetParam();
  GameWorld world;
  Hand hand;
  hand.FirstStart();
  OpenAndStart(hand, c.open);
  hand.Click(5700, c.missX, c.missY).Click(6000, c.missX, c.missY).Click(6300, c.missX, c.missY);
  hand.At(6400, "await window overtitle").Key(6401, kEscape).At(6500, "locate overtitle");
  hand.Key(7000, kEscape).At(7200, "locate overtitle").At(7200, "locate factory").At(7300, "quit");
  HarnessRun run = world.Run(hand.text, "", "5000:10");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"overtitle", "-overtitle", "factory"})) << run.report;
}

INSTANTIATE_TEST_SUITE_P(Factories, EndPanelTest,
                         ::testing::Values(EndPanel{"Chocolate", kMenuChocolateFactory, 790, 540},
                                           EndPanel{"Coffee", kMenuCoffeeFactory, 700, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game played to its end while the player clicks fast on the spot where the game-over panel's
// Again shows, every 100 ms from before the panel appears until eight seconds on: the panel takes
// none of those clicks, so no other game starts and the save is as after the one game (in a
// port's factory, its week). Half a second after the burst, a click on Again starts the next game
// at once. Each factory in a port, and the menu's.
struct Burst {
  const char* name;
  void (*play)(Hand&);  // a first start, then a game played until its machine stops
  int from;             // the burst's first click: the machine stopped, the panel not yet there
  const char* clock;
  std::vector<std::string> lines;  // of the save
};

void PrintTo(const Burst& c, std::ostream* out) { *out << c.name; }

class BurstTest : public ::testing::TestWithParam<Burst> {};

TEST_P(BurstTest, ClicksRunningOnAsTheGameEndsStartNoOther) {
  const Burst& c = GetParam();
  constexpr int kAgain[] = {316, 358};
  GameWorld world;
  Hand hand;
  c.play(hand);
  hand.At(c.from, "locate overtitle");
  int end = c.from + 8000;
  for (int ms = c.from; ms <= end; ms += 100) hand.Click(ms, kAgain[0], kAgain[1]);
  hand.At(end + 500, "locate overtitle").Click(end + 550, kAgain[0], kAgain[1]).At(end + 650, "locate overtitle");
  hand.At(end + 800, "close").At(end + 3000, "quit 3");
  HarnessRun run = world.Run(hand.text, "options=verbosedebug=1", c.clock);
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end\n" << run.report;
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"-overtitle", "overtitle", "-overtitle"})) << run.report;
  std::vector<std::string> events = SoundEvents(world.Log());
  EXPECT_EQ(std::count(events.begin(), events.end(), "start_bell"), 1);
  EXPECT_EQ(MissingLines(save, c.lines), std::vector<std::string>{}) << save;
}

INSTANTIATE_TEST_SUITE_P(
    Factories, BurstTest,
    ::testing::Values(Burst{"CocoaCoveChocolateWorks", PlayCocoaCoveChocolateToItsEnd, 16000, "4000:10",
                            {"time=n:1", "made.chocolate=n:8", "factories.chocolate.production=n:8"}},
                      Burst{"BeanHarbourCoffeeFactory", PlayBeanHarbourCoffeeToItsEnd, 6400, "1000:10",
                            {"time=n:2", "factories.coffee.production=n:0"}},
                      Burst{"MenuChocolateFactory",
                            [](Hand& hand) {
                              hand.FirstStart();
                              PlayChocolateOpening(hand);
                              hand.Click(15000, 790, 540).Click(15300, 790, 540).Click(15600, 790, 540);
                            },
                            16000, "5000:10", {"time=n:0", "made.chocolate=n:8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The music project answers every event the factory sends, the ones this play did not reach
// too (the warning whistle, the numbered places of other recipes and misses).
TEST(ChocolateFactoryTest, TheMusicProjectAnswersEveryEventOfTheFactory) {
  std::string symbols = ReadHostFile(ToolPath("assets/vexa/Game.VEX.symboltable.xml"));
  ASSERT_FALSE(symbols.empty());
  std::vector<std::string> events = {"chocolate_making_game_intro", "clock_tick", "start_bell", "chocolate_making_game",
                                     "whistle", "game_over", "chocolate_making_game_outro", "snatch", "launch",
                                     "recycler", "chocolate_counted", "ingredient_complete", "ingredient_complete_colormatch",
                                     "ingredient_complete_full_bonus", "ingredient_failure_factory shutdown"};
  for (int n = 1; n <= 5; ++n) {
    events.push_back("ingredient_color_match_" + std::to_string(n));
    events.push_back("ingredient_success_" + std::to_string(n));
  }
  for (int n = 1; n <= 20; ++n) events.push_back("ingredient_failure_" + std::to_string(n));
  for (const std::string& event : events)
    EXPECT_NE(symbols.find("<Key>" + event + "</Key>"), std::string::npos) << event;
}

}  // namespace
