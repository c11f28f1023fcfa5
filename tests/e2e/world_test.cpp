// End to end: the world as a player goes through it from the menu's Play, on the manual clock.
// The map with its three ports in their states and a port's popup; an airship's journey to Bean
// Harbour (dots on the way, the arrival that opens the port); a port's scene brightening, a
// building's glow under the pointer and its click; the ledger from the town hall (two factories,
// money, rank, quest), its switch to the map and its way back; the chocolate factory and back;
// Bean Harbour's coffee factory too, its pin and popup the player's factory once visited; and the
// way back to the menu from every screen. Escape (the map's Menu) while a journey is under way
// lets the airship land first, its week counted, and says so on the map; a journey's end shows
// no frame of the menu between the map and the port; across the clock's wrap a journey lands and
// the port's scene lives on. Goldens: the map with a journey under way, Bean Harbour's popup, the
// port with a glow, the ledger; the same moments in a real window on a virtual display.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/factory_plays.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"

namespace {

// Spots on the screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331};
constexpr int kCocoaCove[] = {170, 420}, kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420};
constexpr int kMapMenu[] = {104, 558}, kMapLedger[] = {276, 558};
constexpr int kPortMap[] = {524, 42}, kPortLedger[] = {696, 42};
constexpr int kLedgerSwitch[] = {216, 452}, kLedgerClose[] = {578, 452};
constexpr int kTownHall[] = {410, 282}, kChocolateWorks[] = {160, 300}, kWarehouse[] = {640, 300};
constexpr int kFactoryLeave[] = {174, 32}, kRoastery[] = {170, 300}, kCoffeeLeave[] = {502, 68};
constexpr int kMarketHall[] = {180, 298};
constexpr int kReturn = 13, kEscape = 27;

std::string At(const int spot[2]) { return std::to_string(spot[0]) + " " + std::to_string(spot[1]); }

// From the first start to the world's map.
Steps ToMap() {
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  s.Click(kMenuPlay[0], kMenuPlay[1]).Wait(10);
  return s;
}

// The entries of the map's key, each asked for by name.
const char* const kKeyEntries[] = {"legendhere", "legendworks", "legendidle", "legendshop",
                                   "legendnew",  "legendopen",  "legendlocked"};
void LocateKeyEntries(Steps& s) {
  for (const char* entry : kKeyEntries) s.Locate(entry);
}

Steps Journey(const GameWorld& world) {
  Steps s = ToMap();
  s.Capture(world.File("map.png"));
  // Sugar Quay's popup, left of its pin.
  s.Add("move " + At(kSugarQuay)).Wait(12).Capture(world.File("popup.png"));
  s.Add("move 600 300").Wait(3).Park().Wait(5);
  // Off to Bean Harbour: the airship on its way; a click on another port waits for it to arrive.
  s.Press(kBeanHarbour).Park().Wait(60).Capture(world.File("journey.png"));
  s.Press(kSugarQuay).Park().Wait(100).Capture(world.File("bean_harbour.png"));
  // Its coffee factory opens, whose Leave comes back.
  s.Click(kRoastery[0], kRoastery[1]).Wait(20).Capture(world.File("coffee.png"));
  s.Click(kCoffeeLeave[0], kCoffeeLeave[1]).Wait(10);
  // Back to the map: Bean Harbour is the player's port now, and visited: the player's coffee
  // factory stands there, idle, as the ledger lists it. Then home again.
  s.Click(kPortMap[0], kPortMap[1]).Wait(10).Capture(world.File("map_again.png"));
  s.Add("move " + At(kBeanHarbour)).Wait(12).Capture(world.File("works_popup.png"));
  s.Add("move 600 300").Wait(3).Park().Wait(5);
  s.Press(kCocoaCove).Park().Wait(230).Capture(world.File("port.png"));
  // A building glows under the pointer and shows its name (its pulse taken where the real
  // window's run below has it: the glow's ticks fall between frames by the program's clock).
  s.Add("move " + At(kTownHall)).Wait(30).Capture(world.File("glow.png")).Wait(1);
  // The town hall keeps the ledger; its switch leads to the map.
  s.Press(kTownHall).Park().Wait(40).Capture(world.File("ledger.png"));
  s.Click(kLedgerSwitch[0], kLedgerSwitch[1]).Wait(20).Capture(world.File("map_from_ledger.png"));
  // The player's own port opens at a click; its chocolate works open the factory, whose Leave
  // comes back to the port.
  s.Press(kCocoaCove).Park().Wait(120);
  s.Click(kChocolateWorks[0], kChocolateWorks[1]).Wait(20).Capture(world.File("factory.png"));
  s.Click(kFactoryLeave[0], kFactoryLeave[1]).Wait(20).Capture(world.File("port_back.png"));
  // The focus lost and found again: no pause screen comes up.
  s.Add("activate 0").Wait(20).Add("activate 1").Wait(20).Capture(world.File("port_refocused.png"));
  // The warehouse's notice, the ledger by its button and its Close, then the way back to the menu.
  s.Click(kWarehouse[0], kWarehouse[1]).Wait(10).Capture(world.File("notice.png")).Key(kReturn).Wait(10);
  s.Click(kPortLedger[0], kPortLedger[1]).Wait(20).Click(kLedgerClose[0], kLedgerClose[1]).Wait(10);
  s.Capture(world.File("port_after_ledger.png"));
  // Off to Sugar Quay, and Escape half-way: the airship flies on, the map saying it leads to the
  // menu once it lands; landed, the week is counted and the menu opens. The map opened again
  // finds the player in Sugar Quay.
  s.Click(kPortMap[0], kPortMap[1]).Wait(10).Capture(world.File("map_before.png"));
  s.Press(kSugarQuay).Park().Wait(40).Key(kEscape).Wait(5).Capture(world.File("leaving.png")).Locate("mapmenu");
  s.Wait(200).Locate("quit");
  // Bean Harbour visited, its coffee factory idle: the key says what its pin means.
  s.Click(kMenuPlay[0], kMenuPlay[1]).Wait(10).Capture(world.File("map_after.png")).Locate("maplegend");
  LocateKeyEntries(s);
  s.Click(kMapMenu[0], kMapMenu[1]).Wait(10);
  s.Add("close").Wait(30).Add("quit 3");
  return s;
}

TEST(WorldTest, TheMapAPortAndTheLedgerAnswerThePlayer) {
  GameWorld world;
  HarnessRun run = world.Run(Journey(world).text, "options=verbosedebug=1");
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end at the close button";
  std::string log = world.Log();
  EXPECT_EQ(log.find("#####"), std::string::npos) << "a label is missing from strings.xml\n" << log;
  EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("lua_resume ERROR"), std::string::npos) << log;

  // Escape under way left the map up until the landing, then the menu came; the map has a key
  // to the pins it shows: Bean Harbour's is the player's idle coffee factory now.
  EXPECT_EQ(Located(run.report),
            (std::vector<std::string>{"mapmenu", "quit", "maplegend", "legendhere", "legendworks", "legendidle",
                                      "-legendshop", "-legendnew", "legendopen", "-legendlocked"}))
      << run.report;
  // The map and Sugar Quay's popup beside its pin.
  std::vector<uint32_t> map = Frame(world.File("map.png")), popup = Frame(world.File("popup.png"));
  EXPECT_TRUE(Differs(map, popup, 390, 372, 610, 458));
  // Under way: the airship and its dots between Cocoa Cove and Bean Harbour.
  std::vector<uint32_t> journey = Frame(world.File("journey.png"));
  EXPECT_TRUE(Differs(map, journey, 200, 320, 400, 410));
  ExpectGolden(journey, 800, 600, "tests/e2e/golden/world_map_journey.png");
  // The click on Sugar Quay while under way changed nothing: the airship came down at Bean
  // Harbour, whose pin shows it visited and the player there.
  EXPECT_TRUE(Differs(Frame(world.File("bean_harbour.png")), Frame(world.File("coffee.png")), 0, 0, 800, 600));
  std::vector<uint32_t> again = Frame(world.File("map_again.png"));
  EXPECT_TRUE(Differs(map, again, 396, 276, 444, 324));
  EXPECT_TRUE(Differs(map, again, 146, 396, 194, 444));
  ExpectGolden(Frame(world.File("works_popup.png")), 800, 600, "tests/e2e/golden/world_popup_works.png");
  // Home in Cocoa Cove: the town hall glows under the pointer and shows its name above its roof,
  // out of the pointer's way.
  std::vector<uint32_t> port = Frame(world.File("port.png")), glow = Frame(world.File("glow.png"));
  EXPECT_TRUE(Differs(port, glow, 320, 240, 332, 360));
  EXPECT_TRUE(Differs(port, glow, 340, 164, 480, 186));
  ExpectGolden(glow, 800, 600, "tests/e2e/golden/world_port_glow.png");
  // The ledger over the port, and the map its switch led to.
  std::vector<uint32_t> ledger = Frame(world.File("ledger.png"));
  EXPECT_TRUE(Differs(port, ledger, 100, 100, 700, 500));
  EXPECT_FALSE(Differs(map, Frame(world.File("map_from_ledger.png")), 16, 532, 364, 584));
  // The factory opened over the port and left it as it was.
  std::vector<uint32_t> back = Frame(world.File("port_back.png"));
  EXPECT_TRUE(Differs(Frame(world.File("factory.png")), back, 0, 0, 800, 600));
  EXPECT_FALSE(Differs(port, back, 16, 16, 266, 68));
  // Refocused, the port is as it was: no pause screen over it.
  std::vector<uint32_t> refocused = Frame(world.File("port_refocused.png"));
  EXPECT_FALSE(Differs(back, refocused, 16, 16, 266, 68));
  EXPECT_FALSE(Differs(back, refocused, 436, 16, 784, 68));
  std::vector<uint32_t> notice = Frame(world.File("notice.png"));
  EXPECT_TRUE(Differs(refocused, notice, 200, 190, 600, 410));
  ExpectGolden(notice, 800, 600, "tests/e2e/golden/world_notice_warehouse.png");
  EXPECT_FALSE(Differs(back, Frame(world.File("port_after_ledger.png")), 436, 16, 784, 68));

  // What the player heard: the map's tune, the airship away, the arrival and the port's tune,
  // twice; the port's tune again after the factory; the menu's at the end.
  std::vector<std::string> want = {"map_music", "airship_depart", "port_arrive", "port_music1", "port_music1",
                                   "map_music", "airship_depart", "port_arrive", "port_music1",
                                   "map_music", "port_music1", "port_music1", "map_music", "airship_depart",
                                   "port_arrive", "menu_music", "map_music", "menu_music"};
  std::vector<std::string> events = SoundEvents(log);
  size_t at = 0;
  for (const std::string& e : want) {
    while (at < events.size() && events[at] != e) at++;
    EXPECT_LT(at, events.size()) << "no " << e << " in order\n" << log;
    at++;
  }
  int departures = 0, arrivals = 0;
  for (const std::string& e : events) {
    departures += e == "airship_depart";
    arrivals += e == "port_arrive";
  }
  EXPECT_EQ(departures, 3);
  EXPECT_EQ(arrivals, 3);
  // Escape under way: the map's help line says where it leads; the journey to Sugar Quay came
  // to its end, and the map has the ring at Sugar Quay.
  std::vector<uint32_t> before = Frame(world.File("map_before.png"));
  EXPECT_TRUE(Differs(before, Frame(world.File("leaving.png")), 30, 54, 290, 74));
  EXPECT_TRUE(Differs(before, Frame(world.File("map_after.png")), 606, 396, 654, 444));

  // The save keeps where the player is and what was visited; three weeks went by on the way.
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  for (const char* line : {"portName=s:sugar_quay", "portsAvailable.bean_harbour=s:factory_stall", "time=n:3"})
    EXPECT_NE(save.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << save;
}

// A fortune in the ledger: a save with $123,456,789 (shown to the dollar), rank 3 with its
// weekly money, a week's truffles in the chocolate works, the coffee factory idle, and the first
// quest's goal met there (thirty truffles made in the works), so its badge flashes. Leaving the
// world puts the fortune on the high scores.
TEST(WorldTest, TheLedgerShowsThePlayersFortune) {
  GameWorld world;
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
  ASSERT_FALSE(save.empty());
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"money=n:500", "money=n:123456789"}, {"rank=n:1", "rank=n:3"}, {"time=n:0", "time=n:40"},
           {"factories.chocolate.production=n:0",
            "factories.chocolate.production=n:24\nfactories.chocolate.made.truffle=n:30"}}) {
    size_t at = save.find(from);
    ASSERT_NE(at, std::string::npos) << from << "\n" << save;
    save.replace(at, from.size(), to);
  }
  std::ofstream(world.GameFolder() + "/ada.quill3", std::ios::binary) << save;

  Steps s;
  s.Park().Wait(10).Click(kMenuPlay[0], kMenuPlay[1]).Wait(10);
  // 150 ms into the flash the badge shows its incomplete picture; after 1.5 s the complete one.
  s.Press(kMapLedger).Park().Wait(6).Capture(world.File("ledger_flash.png"));
  s.Wait(120).Capture(world.File("ledger.png"));
  s.Click(kLedgerClose[0], kLedgerClose[1]).Wait(10).Click(kMapMenu[0], kMapMenu[1]).Wait(10);
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text, "options=verbosedebug=1");
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  std::string log = world.Log();
  EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
  std::vector<std::string> events = SoundEvents(log);
  EXPECT_NE(std::find(events.begin(), events.end(), "quest_requirements_met"), events.end()) << log;
  // The badge flashed, then stayed on its completed picture.
  std::vector<uint32_t> flash = Frame(world.File("ledger_flash.png")), ledger = Frame(world.File("ledger.png"));
  EXPECT_TRUE(Differs(flash, ledger, 136, 346, 172, 382));
  ExpectGolden(ledger, 800, 600, "tests/e2e/golden/world_ledger.png");
  // The world left, the high scores have the standing the save brought: $3,086,419 a week.
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada 3086419 3-40-123456789"});
}

// A run that ended by itself before its last step (quit 3), each step's window found, the
// plan's clock pinned in time, no script error. Ends with the run's save.
std::string EndedRunsSave(const HarnessRun& run, const GameWorld& world) {
  EXPECT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end\n" << run.report;
  EXPECT_EQ(run.report.find("no window"), std::string::npos) << run.report;
  EXPECT_EQ(run.report.find("already past"), std::string::npos) << run.report;
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
  return ReadHostFile(world.GameFolder() + "/ada.quill3");
}

// Three shots along the floor, where nothing catches: the chocolate machine shuts down.
void ThreeMisses(Hand& hand, int ms) { hand.Click(ms, 790, 540).Click(ms + 300, 790, 540).Click(ms + 600, 790, 540); }

// A game played to its end in a port's factory is the player's at its game over: its week, its
// money, its production, and the standing they make on the high scores, however the player goes
// on: another game and then out through the pause's main menu (the game under way is lost, the
// finished ones are not), Done, the window's close button or Alt+F4. Each counts once. The
// first game is the chocolate factory's planned opening in Cocoa Cove's works: eight truffles
// (the last reaches the box at about 14 s), a week's work that sells for 8 x $12; misses then
// shut the machine down, and the game is over by 18 s. On a clock started at 4000 ms, so that the
// works are reached before the plan pins the clock. Each way is a case of its own.
struct WayOn {
  const char* name;
  void (*after)(Hand&);  // from the first game's end
  const char* weeks;
  const char* production;
  const char* line;  // the game's line on the high scores
};
const WayOn kWaysOn[] = {
    {"AgainAGameShutDownAgainThenThePausesMainMenu",
     [](Hand& h) {
       h.At(18000, "click again");
       ThreeMisses(h, 24000);
       h.At(28000, "click again").Key(32000, kEscape).At(32500, "click mainmenu").At(33500, "close");
     },
     "time=n:2", "factories.chocolate.production=n:0", "Ada 298 1-2-596"},
    {"DoneThenTheWindowClosedInThePort", [](Hand& h) { h.At(18000, "click done").At(19000, "close"); }, "time=n:1",
     "factories.chocolate.production=n:8", "Ada 596 1-1-596"},
    {"TheWindowClosedAtTheGameOver", [](Hand& h) { h.At(18000, "close"); }, "time=n:1",
     "factories.chocolate.production=n:8", "Ada 596 1-1-596"},
    {"AltF4AtTheGameOver", [](Hand& h) { h.At(18000, "key 18 down").Key(18010, 115).At(18030, "key 18 up"); },
     "time=n:1", "factories.chocolate.production=n:8", "Ada 596 1-1-596"},
};

void PrintTo(const WayOn& way, std::ostream* out) { *out << way.name; }

class FinishedFactoryGameTest : public testing::TestWithParam<WayOn> {};

TEST_P(FinishedFactoryGameTest, CountsOnceHoweverThePlayerGoesOn) {
  const WayOn& way = GetParam();
  GameWorld world;
  Hand hand;
  FirstStartToPort(hand, kCocoaCove, 1000);
  PlayChocolateOpening(hand, {120, kChocolateWorks[0], kChocolateWorks[1]});
  ThreeMisses(hand, 15000);
  way.after(hand);
  hand.At(36000, "quit 3");
  std::string save = EndedRunsSave(world.Run(hand.text, "", "4000:10"), world);
  // The warehouse's reserve is as a new game has it: the factories leave it be, as its notice says.
  EXPECT_EQ(MissingLines(save, {way.weeks, "money=n:596", "made.chocolate=n:8", way.production, "supply.cocoa=n:8",
                                "supply.milk=n:6", "supply.sugar=n:6"}),
            std::vector<std::string>{})
      << save;
  // Eight truffles are no week good enough for a reward.
  EXPECT_EQ(save.find("awards."), std::string::npos) << save;
  // The game's one line, as it stands: $596 a week after the first week, $298 after a second.
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{way.line});
}

INSTANTIATE_TEST_SUITE_P(World, FinishedFactoryGameTest, testing::ValuesIn(kWaysOn),
                         [](const testing::TestParamInfo<WayOn>& info) { return std::string(info.param.name); });

// The same in Bean Harbour's coffee factory, a week's journey away: the coffee factory's planned
// games, the first played to its time-up, Again, the second shut down by misses, then Done. Both
// games count, each once; the journey's week is on the high scores at once. The first game's
// fourteen cappuccinos are a good week: a free spin of the slot machine is the business's. On a
// clock started at 1000 ms, so that the coffee factory is reached before the plan pins the clock.
TEST(WorldTest, BothCoffeeGamesCountAfterAgainAndDone) {
  GameWorld world;
  Hand hand;
  FirstStartToPort(hand, kBeanHarbour, 4000);
  PlayCoffeeGames(hand, {360, kRoastery[0], kRoastery[1]});
  hand.At(74000, "click done").At(75000, "close").At(77000, "quit 3");
  std::string save = EndedRunsSave(world.Run(hand.text, "", "1000:10"), world);
  // The journey's week and the two games' (fourteen cappuccinos, then none); the coffee factory works.
  EXPECT_EQ(MissingLines(save, {"time=n:3", "money=n:668", "made.coffee=n:14", "factories.coffee.production=n:0",
                                "awards.slots=n:1"}),
            std::vector<std::string>{})
      << save;
  EXPECT_EQ(save.find("factories.coffee.stall"), std::string::npos) << save;
  // $500 a week after the journey, $334 and then $222 after the games: the line shows the last.
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada 222 1-3-668"});
}

// Bean Harbour, not yet visited, names the player's coffee factory waiting there, as the ledger
// lists it (its popup as a golden); the map's key names the pins there are.
TEST(WorldTest, APortNotYetVisitedNamesThePlayersFactoryThere) {
  GameWorld world;
  Steps s = ToMap();
  s.Add("move " + At(kBeanHarbour)).Wait(12).Capture(world.File("new_works_popup.png"));
  LocateKeyEntries(s);
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  // The key lists the pins this map shows: the player's works at home, a port not yet visited, a
  // friendly one; nothing of idle works, a shop or closed ports, which it has none of.
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"legendhere", "legendworks", "-legendidle", "-legendshop",
                                                          "legendnew", "legendopen", "-legendlocked"}))
      << run.report;
  EXPECT_EQ(world.Log().find("#####"), std::string::npos) << world.Log();
  ExpectGolden(Frame(world.File("new_works_popup.png")), 800, 600, "tests/e2e/golden/world_popup_new_works.png");
}

// A port's factory's game-over panel counts what the ledger and the market count: what that
// factory has made, not the menu's factory's practice games. Eight truffles made in the menu's
// factory first, then eight in Cocoa Cove's: the port's panel says eight made in that factory.
TEST(WorldTest, ThePortsEndPanelCountsItsOwnFactory) {
  GameWorld world;
  Hand menu;
  menu.FirstStart();
  PlayChocolateOpening(menu);
  ThreeMisses(menu, 15000);
  menu.At(18000, "click done").At(19000, "close").At(21000, "quit 3");
  std::string save = EndedRunsSave(world.Run(menu.text, "", "5000:10"), world);
  ASSERT_EQ(MissingLines(save, {"made.chocolate=n:8"}), std::vector<std::string>{}) << save;

  Hand port;
  port.shift = 1000;
  port.Frame(20, "move 799 599").ClickAtFrame(50, kMenuPlay[0], kMenuPlay[1]).ClickAtFrame(70, kCocoaCove[0], kCocoaCove[1]);
  PlayChocolateOpening(port, {120, kChocolateWorks[0], kChocolateWorks[1]});
  ThreeMisses(port, 15000);
  port.At(18000, "move 799 599").At(18300, "capture " + world.File("over.png"));
  port.At(18500, "click done").At(19500, "close").At(21500, "quit 3");
  save = EndedRunsSave(world.Run(port.text, "", "4000:10"), world);
  EXPECT_EQ(MissingLines(save, {"made.chocolate=n:16", "factories.chocolate.made.truffle=n:8"}),
            std::vector<std::string>{})
      << save;
  ExpectGolden(Frame(world.File("over.png")), 800, 600, "tests/e2e/golden/world_port_factory_over.png");
}

// The first quest wants eight truffles from the player's chocolate works, as the market says:
// the eight of the chocolate factory's planned opening count when they are made in Cocoa Cove's
// works, not when they are made in the menu's factory, which is practice. Either way the game
// ends by misses, Done, then a week's journey to Sugar Quay, its market hall, and the port's
// ledger. Delivered, the quest leaves the ledger (no quest, no badge) and wins the business three
// picks of the bonus crates.
struct QuestCase {
  const char* name;
  bool inTheWorks;
  std::vector<std::string> lines;  // of the save
  const char* noticeGolden;
  const char* ledgerGolden;
};
const QuestCase kQuestCases[] = {
    {"MadeInTheMenusFactory", false, {"made.chocolate=n:8", "money=n:500", "time=n:1", "rank=n:1"},
     "tests/e2e/golden/world_market_wanted.png", nullptr},
    {"MadeInTheChocolateWorks", true,
     {"made.chocolate=n:8", "factories.chocolate.made.truffle=n:8", "money=n:756", "time=n:2", "rank=n:2",
      "questDone=b:true", "awards.crates=n:3"},
     nullptr, "tests/e2e/golden/world_ledger_quest_done.png"},
};

void PrintTo(const QuestCase& c, std::ostream* out) { *out << c.name; }

class QuestTest : public testing::TestWithParam<QuestCase> {};

TEST_P(QuestTest, CountsWhatTheMarketAsksFor) {
  const QuestCase& c = GetParam();
  GameWorld world;
  Hand hand;
  if (c.inTheWorks) {
    FirstStartToPort(hand, kCocoaCove, 1000);
    PlayChocolateOpening(hand, {120, kChocolateWorks[0], kChocolateWorks[1]});
  } else {
    hand.FirstStart();
    PlayChocolateOpening(hand);
  }
  ThreeMisses(hand, 15000);
  hand.At(18000, "click done");
  if (c.inTheWorks)
    hand.At(19000, "click portmap");
  else
    hand.Click(19000, kMenuPlay[0], kMenuPlay[1]);
  hand.Click(20000, kSugarQuay[0], kSugarQuay[1]).At(21000, "move 799 599");
  hand.Click(28000, kMarketHall[0], kMarketHall[1]).At(28500, "capture " + world.File("notice.png"));
  hand.Key(29000, kReturn).At(30000, "click ledger").At(31500, "capture " + world.File("ledger.png"));
  hand.At(32000, "close").At(34000, "quit 3");
  std::string save = EndedRunsSave(world.Run(hand.text, "", c.inTheWorks ? "4000:10" : "5000:10"), world);
  EXPECT_EQ(MissingLines(save, c.lines), std::vector<std::string>{}) << save;
  if (!c.inTheWorks) {
    EXPECT_EQ(save.find("questDone"), std::string::npos) << save;
    EXPECT_EQ(save.find("awards."), std::string::npos) << save;
  }
  std::vector<uint32_t> notice = Frame(world.File("notice.png")), ledger = Frame(world.File("ledger.png"));
  if (c.noticeGolden) ExpectGolden(notice, 800, 600, c.noticeGolden);
  if (c.ledgerGolden) ExpectGolden(ledger, 800, 600, c.ledgerGolden);
}

INSTANTIATE_TEST_SUITE_P(World, QuestTest, testing::ValuesIn(kQuestCases),
                         [](const testing::TestParamInfo<QuestCase>& info) { return std::string(info.param.name); });

// A journey's end goes from the map straight to the port: no frame between them shows the menu
// below (the map closes before the port opens), frame by frame around the arrival.
TEST(WorldTest, AJourneysEndShowsNoFrameOfTheMenu) {
  GameWorld world;
  Steps s = ToMap();
  s.Press(kSugarQuay).Park().Wait(180).Locate("maptitletext");
  std::vector<std::string> frames;
  for (int i = 0; i < 40; ++i) {
    frames.push_back(world.File("arrival" + std::to_string(i) + ".png"));
    s.Capture(frames.back());
  }
  s.Locate("porttitletext").Add("quit 0");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  // The captures began on the map and ended in the port: the arrival lies between them.
  ASSERT_EQ(Located(run.report), (std::vector<std::string>{"maptitletext", "porttitletext"})) << run.report;
  std::vector<uint32_t> menu = GoldenFrame("game_menu.png");
  for (const std::string& frame : frames)
    EXPECT_TRUE(Differs(Frame(frame), menu, 130, 70, 670, 200)) << frame << " shows the menu";
}

// The workshops lead to what they offer: Sugar Quay's sign shop opens the sign editor and Bean
// Harbour's recipe lab the recipe designer, each back to its port (its title and way to the map)
// when left; a journey to each from the one before.
TEST(WorldTest, TheWorkshopsOpenTheirEditors) {
  constexpr int kSignShop[] = {420, 305}, kRecipeLab[] = {420, 295};
  GameWorld world;
  Steps s = ToMap();
  s.Press(kSugarQuay).Park().Wait(300);
  s.Click(kSignShop[0], kSignShop[1]).Wait(20).Locate("signeditor").Add("click signback").Wait(20).Locate("portmap");
  s.Add("click portmap").Wait(20).Press(kBeanHarbour).Park().Wait(300);
  s.Click(kRecipeLab[0], kRecipeLab[1]).Wait(20).Locate("recipedesigner").Add("click recipeback").Wait(20);
  s.Locate("portmap").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log();
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end\n" << run.report;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"signeditor", "portmap", "recipedesigner", "portmap"}))
      << run.report;
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
}

// Across the clock's wrap (the platform's clock counts from the system's start, so a machine up
// 49.7 days meets it), a journey to Bean Harbour lands and counts its week and the port's scene
// goes on brightening, whatever millisecond their ticks fall on: the clock is moved on 300 ms,
// under way or in the port, to a moment of the last second before the wrap or over it. The cases
// have a tick due on the clock's last millisecond (the journey's every 30 ms, the port's every
// 50 ms), one a millisecond off it, and one due before the wrap run after it.
struct WrapCase {
  const char* name;
  int atMs;            // on the hand's clock: under way (from 2 s to about 4.4 s) or in the port
  const char* screen;  // a window of the screen there then
  uint32_t clockAt;    // where the clock is moved to, 300 ms on
};
const WrapCase kWrapCases[] = {
    {"TheJourneysTickDueOnTheLastMillisecond", 3000, "maptitletext", 4294967265u},
    {"TheJourneysTickDueAMillisecondEarlier", 3000, "maptitletext", 4294967264u},
    {"ThePortsTickDueOnTheLastMillisecond", 4800, "porttitletext", 4294967245u},
    {"TheClockMovedOverTheWrapUnderWay", 3000, "maptitletext", 10u},
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class ClockWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(ClockWrapTest, AJourneyLandsAndThePortLivesOn) {
  const WrapCase& c = GetParam();
  uint32_t start = c.clockAt - (uint32_t)c.atMs - 300;
  GameWorld world;
  Hand hand;
  hand.FirstStart().ClickAtFrame(50, kMenuPlay[0], kMenuPlay[1]).ClickAtFrame(70, kBeanHarbour[0], kBeanHarbour[1]);
  hand.At(c.atMs - 1, std::string("locate ") + c.screen).At(c.atMs, "clockat " + std::to_string(c.clockAt));
  // The port opened at about 4.45 s, its scene brightening for two seconds.
  hand.At(5300, "capture " + world.File("early.png")).At(6200, "capture " + world.File("later.png"));
  hand.At(6300, "locate portmap").At(6400, "close").At(8400, "quit 3");
  std::string save = EndedRunsSave(world.Run(hand.text, "", std::to_string(start) + ":20"), world);
  EXPECT_EQ(MissingLines(save, {"time=n:1", "portName=s:bean_harbour"}), std::vector<std::string>{}) << save;
  EXPECT_TRUE(Differs(Frame(world.File("early.png")), Frame(world.File("later.png")), 0, 0, 800, 600));
}

INSTANTIATE_TEST_SUITE_P(World, ClockWrapTest, testing::ValuesIn(kWrapCases),
                         [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// In a real window on a virtual display: the journey and the glow as the goldens have them.
TEST(WorldTest, TheWorldAnswersTheMouseInARealWindow) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  GameWorld world;
  Steps s;
  // The first start is in full screen; in a window the clicks land where the screens are drawn.
  // The real screen's own events (the switch's) may cost the program's clock a few idle waits:
  // it is pinned where the harness's run has it, so the journey starts at the same time.
  s.Wait(10).Type("Ada").Key(kReturn).AltEnter().Wait(9).Add("clockat 6981");
  s.Click(kMenuPlay[0], kMenuPlay[1]).Wait(10);
  s.Press(kBeanHarbour).Park().Wait(60).Capture(world.File("xjourney.png"));
  s.Wait(100).Click(kPortMap[0], kPortMap[1]).Wait(10);
  s.Press(kCocoaCove).Park().Wait(230).Add("move " + At(kTownHall)).Wait(31).Capture(world.File("xglow.png"));
  s.Add("close").Wait(60).Add("quit 5");
  HarnessRun run = world.RunInRealWindow(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  EXPECT_EQ(run.report.find(": quit"), std::string::npos) << run.report;
  // The airship and its dots (the clouds' place in their cycle and the new port's animation
  // follow the program's own start-up timing).
  EXPECT_FALSE(Differs(Frame(world.File("xjourney.png")), GoldenFrame("world_map_journey.png"), 140, 320, 400, 450));
  EXPECT_FALSE(Differs(Frame(world.File("xglow.png")), GoldenFrame("world_port_glow.png"), 320, 200, 500, 380));
}

}  // namespace
