// End to end: the options dialog as a player leaves it, through the harness on the manual clock.
// On the first start (in full screen) the effects go up, the music down, the sound off and the
// full-screen box unticked; then Cancel, Escape or OK. Cancel and Escape put back every control
// as the dialog opened (the display, the sound-off switch and the levels, stored and heard);
// OK keeps them all. Read back from the preferences, the sound events the engine was sent, and
// the dialog opened again. Alt+Enter pressed while the dialog is open, in a window: the
// full-screen box shows the display as it now is, OK makes the display what the box shows, and
// Cancel and Escape leave Alt+Enter's switch as it is.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"

namespace {

constexpr int kReturn = 13, kEscape = 27;
constexpr int kSfxThumbY = 191, kMusicThumbY = 241;

struct Leaving {
  const char* name;
  const char* button;  // the button that closes the dialog; none: the Escape key
  bool kept;
};

void PrintTo(const Leaving& c, std::ostream* out) { *out << c.name; }

// The spots of the dialog each change shows on (left, top, right, bottom).
struct Spot {
  const char* what;
  int box[4];
};
const Spot kSpots[] = {{"effects", {340, 180, 590, 204}},
                       {"music", {340, 230, 590, 254}},
                       {"full screen", {200, 340, 224, 364}},
                       {"sound off", {200, 380, 224, 404}}};

class OptionsLeftTest : public ::testing::TestWithParam<Leaving> {};

TEST_P(OptionsLeftTest, CancelPutsBackEveryControlAndOkKeepsThem) {
  const Leaving& c = GetParam();
  GameWorld world;
  Steps steps;
  steps.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  steps.Add("click options").Wait(5).Capture(world.File("opened.png"));
  steps.Drag(521, 760, kSfxThumbY).Drag(498, 200, kMusicThumbY);
  steps.Add("click mutebox").Park().Wait(5).Add("click fullscreen").Park().Wait(5);
  if (c.button)
    steps.Add(std::string("click ") + c.button).Park().Wait(10);
  else
    steps.Key(kEscape);
  // OK switched the display: the game takes no click for a moment (0.4 s, 20 frames) after it.
  steps.Wait(20);
  steps.Add("click options").Park().Wait(5).Locate("optionstitle").Capture(world.File("again.png"));
  steps.Key(kEscape).Wait(10).Add("quit 0");
  HarnessRun run = world.Run(steps.text, "options=verbosedebug=1");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  ASSERT_EQ(run.report.find("no window"), std::string::npos) << run.report;
  // The dialog opened again.
  ASSERT_EQ(Located(run.report), std::vector<std::string>{"optionstitle"}) << run.report;

  std::string prefs = world.Prefs(), global = Section(prefs, "global"), ada = Section(prefs, "user 0");
  std::vector<std::string> lines = {"fullscreen = 0", "soundlevel = 1000", "musiclevel = 0", "soundoff = 1"};
  if (!c.kept) lines = {"soundlevel = 750", "musiclevel = 650", "soundoff = 0"};
  for (const std::string& line : lines)
    EXPECT_NE((line[0] == 'f' ? global : ada).find(line), std::string::npos) << line << "\n" << prefs;
  if (!c.kept) {
    EXPECT_EQ(global.find("fullscreen = 0"), std::string::npos) << prefs;
  }

  // The engine heard the sound go off; then, put back, the stored levels again.
  std::string log = world.Log();
  size_t off = After(log, "Sound event Sfx Volume 0.000", After(log, "Sound event Sfx Volume 1.000", 0));
  ASSERT_NE(off, std::string::npos) << log;
  size_t back = After(log, "Sound event Sfx Volume 0.750", off), music = After(log, "Sound event Music Volume 0.650", off);
  EXPECT_EQ(back != std::string::npos && music != std::string::npos, !c.kept) << log;
  EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;

  // The dialog opened again shows each control as it was kept.
  std::vector<uint32_t> opened = Frame(world.File("opened.png")), again = Frame(world.File("again.png"));
  for (const Spot& s : kSpots)
    EXPECT_EQ(Differs(opened, again, s.box[0], s.box[1], s.box[2], s.box[3]), c.kept) << s.what;
}

INSTANTIATE_TEST_SUITE_P(Leaving, OptionsLeftTest,
                         ::testing::Values(Leaving{"Cancel", "optionscancel", false}, Leaving{"Escape", nullptr, false},
                                           Leaving{"Ok", "optionsok", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog opened in a window; then, in order, the box clicked (`tick'), Alt+Enter pressed a
// number of times, the box clicked again (`untick'), and the dialog left.
struct Switched {
  const char* name;
  bool tick;
  int altEnters;
  bool untick;
  const char* button;  // none: the Escape key
  bool full;           // the display once the dialog is gone
};

void PrintTo(const Switched& c, std::ostream* out) { *out << c.name; }

class OptionsAltEnterTest : public ::testing::TestWithParam<Switched> {};

TEST_P(OptionsAltEnterTest, TheFullScreenBoxShowsTheDisplayAndOkDoesWhatItShows) {
  const Switched& c = GetParam();
  const int* box = kSpots[2].box;
  GameWorld world;
  Steps steps;
  // The first start is in full screen: Alt+Enter, then a moment for the display switch's guard.
  steps.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).AltEnter().Wait(30);
  steps.Add("click options").Park().Wait(5).Capture(world.File("opened.png"));
  if (c.tick) steps.Add("click fullscreen").Park().Wait(5);
  for (int i = 0; i < c.altEnters; i++) steps.AltEnter().Wait(5).Capture(world.File("switched" + std::to_string(i) + ".png"));
  // The game takes no click for a moment (0.4 s, 20 frames) after the display switched.
  steps.Wait(30);
  if (c.untick) steps.Add("click fullscreen").Park().Wait(5);
  if (c.button)
    steps.Add(std::string("click ") + c.button).Park().Wait(10);
  else
    steps.Key(kEscape);
  steps.Wait(30);
  steps.Add("click options").Park().Wait(5).Locate("optionstitle").Capture(world.File("again.png"));
  steps.Key(kEscape).Wait(10).Add("quit 0");
  HarnessRun run = world.Run(steps.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  ASSERT_EQ(run.report.find("no window"), std::string::npos) << run.report;
  ASSERT_EQ(Located(run.report), std::vector<std::string>{"optionstitle"}) << run.report;
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();

  // The box after each Alt+Enter: ticked in full screen (the first switch's), not in the window.
  std::vector<uint32_t> opened = Frame(world.File("opened.png"));
  for (int i = 0; i < c.altEnters; i++)
    EXPECT_EQ(Differs(opened, Frame(world.File("switched" + std::to_string(i) + ".png")), box[0], box[1], box[2], box[3]),
              i % 2 == 0)
        << "after Alt+Enter " << i + 1;
  // The display kept (and recorded), as the dialog opened again shows it.
  std::string prefs = world.Prefs();
  EXPECT_NE(Section(prefs, "global").find(c.full ? "fullscreen = 1" : "fullscreen = 0"), std::string::npos) << prefs;
  EXPECT_EQ(Differs(opened, Frame(world.File("again.png")), box[0], box[1], box[2], box[3]), c.full);
}

INSTANTIATE_TEST_SUITE_P(
    Switched, OptionsAltEnterTest,
    ::testing::Values(Switched{"ThenOk", false, 1, false, "optionsok", true},
                      Switched{"ThenCancel", false, 1, false, "optionscancel", true},
                      Switched{"ThenEscape", false, 1, false, nullptr, true},
                      Switched{"TickedThenOk", true, 1, false, "optionsok", true},
                      Switched{"ThenUntickedAndOk", false, 1, true, "optionsok", false},
                      Switched{"TwiceThenOk", false, 2, false, "optionsok", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
