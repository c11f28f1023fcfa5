// End to end: the game ended from outside, and short of memory. A request to end (SIGTERM,
// SIGINT, SIGHUP, as a shutdown, a logout, kill or Ctrl+C in its terminal send them) reaching the
// game while it plays, or at any moment of its start, ends it as its close button does: its game
// and preferences saved, the log saying why, exit status 0. Under an address-space limit (as
// prlimit and `ulimit -v` set it), from one that leaves no room to start to one that runs out in
// the middle of two journeys, the game ends in order or plays on: never a signal, never a hang,
// the log naming memory when it ended for it, the save whole. A memory error a script catches ends
// the game in order too, also when the box that tells it runs out of memory itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBeanHarbour[] = {420, 300}, kSugarQuay[] = {630, 420}, kCocoaCove[] = {170, 420};

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// From the map, a journey to the port; its week counts (and is saved) as it ends.
Steps& Journey(Steps& s, const int port[2]) {
  s.Press(port).Park().Wait(230);
  return s;
}

// The first start as Ada and a journey to Bean Harbour: a week on disk.
Steps FirstWeek() {
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(13).Wait(10);
  ClickOn(s, "play");
  return Journey(s, kBeanHarbour);
}

std::string Save(const GameWorld& world) { return ReadHostFile(world.GameFolder() + "/ada.quill3"); }

// The week a save holds (-1 without one).
int WeekOf(const std::string& save) {
  size_t at = save.find("\ntime=n:");
  return at == std::string::npos ? -1 : std::atoi(save.c_str() + at + 8);
}

bool Whole(const std::string& save) {
  const std::string end = "quill3 end\n";
  return save.size() > end.size() && save.compare(save.size() - end.size(), end.size(), end) == 0;
}

// The first week played, the game quit from the map, and the week on disk.
void PlayAFirstWeek(GameWorld& world) {
  Steps first = FirstWeek();
  ClickOn(first, "portmap");
  ClickOn(first, "mapmenu");
  ClickOn(first, "quit").Wait(20).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  ASSERT_EQ(WeekOf(Save(world)), 1);
}

struct EndRequest {
  const char* name;
  int signal;
  const char* line;
};

const EndRequest kEndRequests[] = {
    {"Terminate", SIGTERM, "The system asked the game to end (SIGTERM): the game ends"},
    {"Interrupt", SIGINT, "Interrupted from the terminal (Ctrl+C, SIGINT): the game ends"},
    {"HangUp", SIGHUP, "The terminal or the session was closed (SIGHUP): the game ends"},
};

void PrintTo(const EndRequest& r, std::ostream* out) { *out << r.name; }

class EndRequestTest : public testing::TestWithParam<EndRequest> {};

// The signal comes while the game stands in a port after a week (held there by `stall`): the
// save and the preferences, taken away meanwhile, are on disk again after it (only the end's own
// writing can have put them there), with the week and the player.
TEST_P(EndRequestTest, EndsTheGameAsItsCloseButtonDoes) {
  const EndRequest& r = GetParam();
  GameWorld world;
  const std::string go = world.File("go");
  Steps s = FirstWeek();
  s.Add("stall file " + go);
  ClickOn(s, "portmap");
  Journey(s, kSugarQuay);  // never played: the game ends first
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
  ASSERT_EQ(WeekOf(Save(world)), 1);
  fs::remove(world.GameFolder() + "/ada.quill3");
  fs::remove(world.GameFolder() + "/prefs.dat");
  ASSERT_EQ(kill(game->Pid(), r.signal), 0);
  std::ofstream(go) << "go";
  EXPECT_EQ(game->Finish(kStepMs), 0) << game->Out();
  EXPECT_NE(world.Log().find(r.line), std::string::npos) << world.Log();
  std::string save = Save(world);
  EXPECT_EQ(WeekOf(save), 1) << save;
  EXPECT_TRUE(Whole(save)) << save;
  EXPECT_NE(save.find("\nportName=s:bean_harbour\n"), std::string::npos) << save;
  EXPECT_NE(world.Prefs().find("Ada"), std::string::npos) << world.Prefs();
}

// The same signal twice while the game is busy (held by `stall` on the menu, its loop looking at
// nothing): the first is said at once all the same, and the second, sent once it is, ends the
// game at once by that signal (a SIGHUP, which a session sends after its SIGTERM, does not: the
// game ends by itself once it goes on). The log names the first request, once.
TEST_P(EndRequestTest, TheFirstIsSaidBeforeASecondEndsTheGame) {
  const EndRequest& r = GetParam();
  GameWorld world;
  const std::string go = world.File("go");
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(13).Wait(10).Add("stall file " + go);
  ClickOn(s, "quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(s.text);
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(s.text))) << game->Out();
  ASSERT_EQ(kill(game->Pid(), r.signal), 0);
  ASSERT_TRUE(game->WaitForOutput(r.line, kStepMs)) << game->Out();
  // Said while the game is still held, not once it goes on.
  ASSERT_EQ(game->Out().find("stalled " + go), std::string::npos) << game->Out();
  ASSERT_EQ(kill(game->Pid(), r.signal), 0);
  std::ofstream(go) << "go";
  // -1: ended by the signal, not by itself.
  EXPECT_EQ(game->Finish(kStepMs), r.signal == SIGHUP ? 0 : -1) << game->Out();
  const std::string log = world.Log();
  const size_t said = log.find(r.line);
  ASSERT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find(r.line, said + 1), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Endings, EndRequestTest, testing::ValuesIn(kEndRequests),
                         [](const testing::TestParamInfo<EndRequest>& info) { return std::string(info.param.name); });

// Requests at moments of a first start, each sent by the program itself (the harness's `signal`)
// as the start passes a point (`at`) or at the name dialog's first frame, where the start is then
// held (`stall`) until the test has read the request said.
struct StartRequest {
  const char* name;
  const char* before;        // steps that come first
  const char* moment;        // where the signals are sent: a step's prefix
  std::vector<int> signals;  // sent there, one after the other
  int status;                // -1: ended by the second signal
};

const char* SignalWord(int signal) { return signal == SIGINT ? "INT" : signal == SIGHUP ? "HUP" : "TERM"; }
const char* LineOf(int signal) {
  for (const EndRequest& r : kEndRequests)
    if (r.signal == signal) return r.line;
  return "";
}
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

const StartRequest kStartRequests[] = {
    {"TerminateAsTheHarnessLoads", "", "at harness", {SIGTERM}, 0},
    {"TerminateBeforeTheLog", "", "at log", {SIGTERM}, 0},
    {"InterruptBeforeTheLog", "", "at log", {SIGINT}, 0},
    {"HangUpBeforeTheLog", "", "at log", {SIGHUP}, 0},
    // As the log has just opened: said once there, not also kept to be written as it opens.
    {"TerminateAsTheLogOpens", "", "at logopen", {SIGTERM}, 0},
    {"HangUpAsTheLogOpens", "", "at logopen", {SIGHUP}, 0},
    {"TerminateBeforeTheWindow", "", "at window", {SIGTERM}, 0},
    {"InterruptBeforeTheGame", "", "at game", {SIGINT}, 0},
    {"TerminateAsTheMainScriptStarts", "", "at script", {SIGTERM}, 0},
    {"HangUpAtTheNameDialog", "frame 1 await window nameentry\n", "frame 1", {SIGHUP}, 0},
    {"TerminateAtTheNameDialog", "frame 1 await window nameentry\n", "frame 1", {SIGTERM}, 0},
    // A second request ends the game at once once the first is said; a SIGHUP changes nothing.
    {"TerminateTwiceBeforeTheLog", "", "at log", {SIGTERM, SIGTERM}, -1},
    {"TerminateThenHangUpBeforeTheLog", "", "at log", {SIGTERM, SIGHUP}, 0},
};

void PrintTo(const StartRequest& r, std::ostream* out) { *out << r.name; }

class StartRequestTest : public testing::TestWithParam<StartRequest> {};

// The first request is said at once on standard error, while the start is held, and the game
// ends by itself with status 0, the request in its log once (written as the log opens when it
// came before), the preferences written as at any end; or, by a second request, at once by that
// signal. A request lost, the game would run on at its name dialog until the guard.
TEST_P(StartRequestTest, EndsTheGameAsAtAnyOtherMoment) {
  const StartRequest& r = GetParam();
  GameWorld world;
  const std::string go = world.File("go"), line = LineOf(r.signals[0]);
  std::string steps = r.before;
  for (int signal : r.signals) steps += std::string(r.moment) + " signal " + SignalWord(signal) + "\n";
  steps += std::string(r.moment) + " stall file " + go + "\n";
  std::unique_ptr<RunningTool> game = world.Start(steps);
  ASSERT_TRUE(game->WaitForOutput(line, PlayedMs(steps))) << game->Out();
  EXPECT_EQ(game->Out().find("stalled " + go), std::string::npos) << game->Out();
  std::ofstream(go) << "go";
  int status = game->Finish(kStepMs);
  const std::string out = game->Out(), log = world.Log();
  EXPECT_EQ(status, r.status) << out << log;
  EXPECT_EQ(Count(out, ": signal "), r.signals.size()) << out;  // every one sent
  EXPECT_EQ(Count(out, line), 1u) << out;
  if (r.status == 0) {
    EXPECT_EQ(Count(log, line), 1u) << log;
    for (int later : r.signals) {
      if (later == r.signals[0]) continue;
      EXPECT_EQ(Count(out + log, LineOf(later)), 0u) << out << log;
    }
    EXPECT_TRUE(fs::exists(world.GameFolder() + "/prefs.dat"));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, StartRequestTest, testing::ValuesIn(kStartRequests),
                         [](const testing::TestParamInfo<StartRequest>& info) { return std::string(info.param.name); });

// The largest address space the process has had (VmPeak), in bytes; 0 when unknown.
size_t PeakAddressSpace(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmPeak:", 0) == 0) return (size_t)std::stoull(line.substr(7)) * 1024;
  return 0;
}

// An address-space limit: a share of what two journeys take, or a size of its own.
struct Limit {
  const char* name;
  double share;  // of the peak of a run without a limit
  size_t bytes;  // when share is 0
};

const Limit kLimits[] = {
    {"EightyMegabytes", 0, 80000000},  // no room to start
    {"AQuarter", 0.25, 0},
    {"AThird", 0.33, 0},
    {"Half", 0.5, 0},
    {"TwoThirds", 0.67, 0},
    {"FourFifths", 0.8, 0},
    {"SixSevenths", 0.86, 0},  // about where pictures and sounds run out during the journeys
    {"EightNinths", 0.89, 0},
    {"NineTenths", 0.9, 0},
    {"NineteenTwentieths", 0.95, 0},
};

void PrintTo(const Limit& l, std::ostream* out) { *out << l.name; }

class ShortOfMemoryTest : public testing::TestWithParam<Limit> {};

// Ada's game with two weeks (the run without a limit, whose peak is measured as it stands in the
// port of its second week), then two journeys from the menu under the limit.
TEST_P(ShortOfMemoryTest, TheGameEndsInOrderOrPlaysOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  const Limit& l = GetParam();
  GameWorld world;
  const std::string go = world.File("go");
  Steps first = FirstWeek();
  ClickOn(first, "portmap");
  Journey(first, kSugarQuay).Add("stall file " + go);
  ClickOn(first, "portmap");
  ClickOn(first, "mapmenu");
  ClickOn(first, "quit").Wait(20).Add("quit 3");
  size_t peak = 0;
  {
    std::unique_ptr<RunningTool> game = world.Start(first.text);
    ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(first.text))) << game->Out();
    peak = PeakAddressSpace(game->Pid());
    std::ofstream(go) << "go";
    ASSERT_EQ(game->Finish(PlayedMs(first.text)), 0) << game->Out();
  }
  ASSERT_GT(peak, 0u);
  ASSERT_EQ(WeekOf(Save(world)), 2);

  size_t limit = l.share > 0 ? (size_t)(peak * l.share) : l.bytes;
  Steps two;
  two.Park().Wait(10);
  ClickOn(two, "play");
  Journey(two, kCocoaCove);
  ClickOn(two, "portmap");
  Journey(two, kBeanHarbour);
  ClickOn(two, "portmap");
  ClickOn(two, "mapmenu");
  ClickOn(two, "quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game = world.Start(two.text, "", "5000:20", "prlimit --as=" + std::to_string(limit) + " --");
  int status = game->Finish(PlayedMs(two.text));
  std::string log = world.Log(), save = Save(world);
  SCOPED_TRACE("limit " + std::to_string(limit >> 20) + " MB of a peak of " + std::to_string(peak >> 20) + " MB");
  // -1: a signal ended it, or it hung until the guard.
  ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << game->Out() << log;
  if (status == 1) {
    EXPECT_NE(log.find("Out of memory (in "), std::string::npos) << log;
    EXPECT_NE(game->Out().find("[message, no box shown] "), std::string::npos) << game->Out();
    // The box says the game was saved when the end saved it.
    if (log.find("The game was saved before the end") != std::string::npos) {
      EXPECT_NE(game->Out().find("has to close. Your game has been saved."), std::string::npos) << game->Out();
    }
  } else {
    EXPECT_EQ(WeekOf(save), 4) << save;
  }
  EXPECT_TRUE(Whole(save)) << save;
  EXPECT_GE(WeekOf(save), 2) << save;
}

INSTANTIATE_TEST_SUITE_P(Endings, ShortOfMemoryTest, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

// Starts under limits that leave too little room for the sound's mixing thread (about 60 MB, as
// `prlimit --as=62914560`): the sound manager's line says memory ran short, never that there is
// no sound device; the game ends in order or plays on.
TEST(ShortOfMemoryAtTheStart, TheSoundIsNotSaidToHaveNoDevice) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  int shortSaid = 0;
  for (size_t megabytes = 44; megabytes <= 72; megabytes += 4) {
    SCOPED_TRACE("limit " + std::to_string(megabytes) + " MB");
    GameWorld world;
    Steps s;
    s.Park().Wait(10).Add("quit 3");
    std::unique_ptr<RunningTool> game =
        world.Start(s.text, "", "5000:20", "prlimit --as=" + std::to_string(megabytes << 20) + " --");
    int status = game->Finish(PlayedMs(s.text));
    const std::string said = game->Out() + world.Log();
    ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << said;
    EXPECT_EQ(said.find("no sound device"), std::string::npos) << said;
    shortSaid += said.find("DX Error: short of memory (0x8007000e), File .\\soundmanager") != std::string::npos;
  }
  EXPECT_GT(shortSaid, 0);
}

// A script that runs out of its memory (the setting "scriptmemorymb") and catches the error with
// pcall goes on as if nothing happened, but the game does not: it ends by itself, in order, at its
// next event, its game saved, the log naming the script, the box saying it saved, status 1. Also
// when the script leaves what filled its memory for the collector (the closing save needs room).
TEST(ShortOfMemoryCaught, AMemoryErrorAScriptCaughtEndsTheGameInOrder) {
  for (bool collects : {true, false}) {
    SCOPED_TRACE(collects ? "the script collects its garbage" : "the script leaves its garbage");
    GameWorld world;
    ASSERT_NO_FATAL_FAILURE(PlayAFirstWeek(world));

    // Once the player's game is loaded, the main script fills its state's memory and catches
    // the error; the menu would follow.
    std::string script = ReadHostFile(ToolPath("assets/ui/mainloop.lua"));
    const std::string before = "  if SoundEvent then\n    SoundEvent(\"menu_music\")\n";
    size_t at = script.find(before, script.rfind("return function()"));
    ASSERT_NE(at, std::string::npos) << "the main script no longer starts its menu's music";
    // A list of small tables: what fills the memory fills it to the last few bytes.
    script.insert(at, std::string("  gCaught = not pcall(function() local list while true do list = { list } end end)\n") +
                          (collects ? "  collectgarbage()\n  LogNote('memory error caught: ' .. tostring(gCaught))\n"
                                    : ""));
    world.SetAsset("ui/mainloop.lua", script);
    // Nothing but the game itself ends this run.
    Steps two;
    two.Park().Add("await file " + world.File("never"));
    std::unique_ptr<RunningTool> game = world.Start(two.text, "options=scriptmemorymb=32");
    // Beside the start, the script fills its 32 MB with small tables: 3.8 s at most seen with the
    // tests held to two cores beside busy loops.
    constexpr int kMemoryFilledMs = 20000;
    int status = game->Finish(PlayedMs(two.text) + kMemoryFilledMs);
    std::string log = world.Log();
    if (collects) {
      EXPECT_NE(log.find("memory error caught: true"), std::string::npos) << log;
    }
    EXPECT_EQ(status, 1) << game->Out() << log;
    EXPECT_NE(log.find("Out of memory (in a script): the game ends"), std::string::npos) << log;
    EXPECT_NE(game->Out().find("has to close. Your game has been saved."), std::string::npos) << game->Out();
    std::string save = Save(world);
    EXPECT_EQ(WeekOf(save), 1) << save;
    EXPECT_TRUE(Whole(save)) << save;
  }
}

// The game's end short of memory whose own box runs out of memory too (the harness's
// `boxnomemory`): the end goes on without the box, in order, as when the box is shown. The player's
// close button, once the menu is up, runs a script that fills its state's memory and catches the
// error: the game ends by itself with status 1, its game saved whole with its week, the log naming
// the script and the save, nothing said of a box, and the program's runner never taking over the
// end (which would say "the program ends" and show its own box, or, its box failing too, abort).
// The save and the preferences, taken away meanwhile, are written again by the end.
TEST(ShortOfMemoryCaught, ItsBoxShortOfMemoryItselfTheGameStillEndsInOrder) {
  GameWorld world;
  ASSERT_NO_FATAL_FAILURE(PlayAFirstWeek(world));

  std::string script = ReadHostFile(ToolPath("assets/ui/mainloop.lua"));
  size_t at = script.rfind("return function()");
  ASSERT_NE(at, std::string::npos);
  script.insert(at, "function AskQuit() gCaught = not pcall(function() local list while true do list = { list } end end) end\n");
  world.SetAsset("ui/mainloop.lua", script);
  const std::string go = world.File("go");
  Steps two;
  two.Park().Wait(10).Add("stall file " + go).Add("boxnomemory on").Add("close");
  two.Add("await file " + world.File("never"));
  std::unique_ptr<RunningTool> game = world.Start(two.text, "options=scriptmemorymb=32");
  ASSERT_TRUE(game->WaitForOutput("stall " + go, PlayedMs(two.text))) << game->Out();
  fs::remove(world.GameFolder() + "/ada.quill3");
  fs::remove(world.GameFolder() + "/prefs.dat");
  std::ofstream(go) << "go";
  int status = game->Finish(PlayedMs(two.text));
  std::string log = world.Log();
  EXPECT_EQ(status, 1) << game->Out() << log;
  EXPECT_NE(log.find("Out of memory (in a script): the game ends"), std::string::npos) << log;
  EXPECT_NE(log.find("The game was saved before the end"), std::string::npos) << log;
  EXPECT_EQ(log.find("the program ends"), std::string::npos) << log;
  EXPECT_EQ(game->Out().find("[message"), std::string::npos) << game->Out();
  std::string save = Save(world);
  EXPECT_EQ(WeekOf(save), 1) << save;
  EXPECT_TRUE(Whole(save)) << save;
  EXPECT_NE(world.Prefs().find("Ada"), std::string::npos) << world.Prefs();
}

}  // namespace
