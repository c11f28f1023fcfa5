// The game on a desktop of two monitors side by side on one X screen (Xvfb with RandR monitors,
// with openbox and without a window manager), as a person uses it: full screen fills the monitor
// the game's window is on and nothing else, with the real pointer kept on its picture and
// hidden; leaving it gives the window centred on that monitor, where it takes clicks as drawn;
// when that monitor goes away, full screen goes to the one left, the real pointer put where the
// game draws its own. Each wait is on something the screen or the program shows, polled within
// generous bounds.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

// A 1280x720 monitor and a 1920x1080 one right of it; the screen below the first shows nothing.
const Monitor kLeft{"LEFT", {0, 0, 1280, 720}}, kRight{"RIGHT", {1280, 0, 1920, 1080}};
// The game's picture on each: 960x720 from x = 160, and 1440x1080 from 240 into the second.
constexpr Rect kOnLeft{160, 0, 960, 720}, kOnRight{1280 + 240, 0, 1440, 1080};

class TwoMonitorsTest : public ScreenTest {
  std::string Steps() const override { return kOptionsSteps; }

 protected:
  // From the first start's full screen on the first monitor: to a window centred there, moved to
  // the second monitor, and to full screen on that one; the game's X window.
  std::string ToFullScreenOnTheSecond(Shot& shot) {
    Rect window{};
    EXPECT_TRUE(AltEnterToAWindow(window, shot, kLeft.area)) << Keep(shot, "window.png");
    std::string id = Screen().GameWindowId();
    if (id.empty()) return id;
    Screen().Run("xdotool windowmove " + id + " 2000 300");
    EXPECT_TRUE(Poll([&] { return Screen().GameWindow(window) && window.x >= kRight.area.x; }, 100)) << window.x;
    EXPECT_TRUE(AltEnterToFullScreen(shot, kOnRight)) << Keep(shot, "full.png");
    return ::testing::Test::HasFailure() ? std::string() : id;
  }
};

// The first start fills the first monitor (the window begins at the screen's corner); in a
// window there, moved to the second monitor, Alt+Enter fills that one alone, the pointer held on
// its picture; Alt+Enter again centres the window on it, where a click opens the options.
TEST_P(TwoMonitorsTest, FullScreenFillsTheWindowsMonitorAndTheWindowComesBackOnIt) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Shot shot;
  // ToTheMenu found the menu on the first monitor, black everywhere else.
  ASSERT_FALSE(ToFullScreenOnTheSecond(shot).empty());
  EXPECT_TRUE(BlackAround(shot, kOnRight)) << Keep(shot, "full.png");

  // The pointer (left at the window's corner) is on the picture, hidden, and stays on it.
  int x, y;
  ASSERT_TRUE(screen.Pointer(x, y));
  EXPECT_GE(x, kOnRight.x);
  EXPECT_LT(x, kOnRight.x + kOnRight.w);
  EXPECT_TRUE(screen.PointerHidden());
  MoveBy(screen, -kRight.area.w, 0);
  ASSERT_TRUE(screen.Pointer(x, y));
  EXPECT_EQ(x, kOnRight.x);
  MoveBy(screen, kRight.area.w, 0);
  ASSERT_TRUE(screen.Pointer(x, y));
  EXPECT_EQ(x, kOnRight.x + kOnRight.w - 1);

  Rect window{};
  ASSERT_TRUE(AltEnterToAWindow(window, shot, kRight.area)) << Keep(shot, "window.png");
  EXPECT_TRUE(ClickOptions(screen, game, window.x, window.y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

// Full screen on the second monitor, which goes away as an unplugged one does (the monitor gone,
// the screen shrunk to the first): the game fills the first alone, the pointer held to its
// picture, and a click opens the options there.
TEST_P(TwoMonitorsTest, FullScreenMovesToTheMonitorLeftWhenItsOwnGoesAway) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Shot shot;
  ASSERT_FALSE(ToFullScreenOnTheSecond(shot).empty());
  screen.Run("xrandr --delmonitor RIGHT");
  screen.Run("xrandr --fb 1280x720");
  ASSERT_TRUE(screen.TakeSize());
  ASSERT_EQ(screen.Width(), kLeft.area.w);
  ASSERT_TRUE(Poll([&] {
    return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, kOnLeft) && BlackAround(shot, kOnLeft);
  }, kShotEveryMs)) << Keep(shot, "left.png");
  HeldToThePicture(screen, kOnLeft);
  int ox, oy, tx, ty;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  ClickOn(screen, kOnLeft, ox, oy);
  EXPECT_TRUE(game.Locate("optionstitle", tx, ty)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

// Full screen on the second monitor with the pointer resting on the menu's Coffee factory; the
// monitor goes away: the game fills the first, the real pointer is put where the game still draws
// its own, and a click made without moving opens the factory. On a busy machine the game is held
// still (`heldStill`) while the monitor goes and the screen shrinks (X putting the pointer on what
// is left of it), so that it hears of it all at once.
class PointerWhenTheMonitorGoesTest : public TwoMonitorsTest {
  std::string Steps() const override { return kRestOnCoffeeSteps; }

 protected:
  void TheMonitorGoes(bool heldStill) {
    XScreen& screen = Screen();
    GameOnScreen& game = Game();
    Shot shot;
    ASSERT_FALSE(ToFullScreenOnTheSecond(shot).empty());
    ASSERT_TRUE(RestOnCoffee(screen, game, kOnRight)) << game.Report();
    if (heldStill) game.Hold(true);
    screen.Run("xrandr --delmonitor RIGHT");
    screen.Run("xrandr --fb 1280x720");
    if (heldStill) game.Hold(false);
    ASSERT_TRUE(screen.TakeSize());
    ASSERT_TRUE(Poll([&] {
      return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, kOnLeft) && BlackAround(shot, kOnLeft);
    }, kShotEveryMs)) << Keep(shot, "left.png");
    ClickWithoutMovingOpensTheCoffeeFactory(screen, game, kOnLeft);
  }
};

TEST_P(PointerWhenTheMonitorGoesTest, StaysOnTheButtonItShows) { TheMonitorGoes(false); }

TEST_P(PointerWhenTheMonitorGoesTest, StaysOnTheButtonItShowsWhenItHearsOfItAllAtOnce) { TheMonitorGoes(true); }

INSTANTIATE_TEST_SUITE_P(Screens, PointerWhenTheMonitorGoesTest,
                         ::testing::Values(ScreenCase{3200, 1080, true, kOnLeft, {kLeft, kRight}},
                                           ScreenCase{3200, 1080, false, kOnLeft, {kLeft, kRight}}),
                         ManagerName);

// Full screen on the second monitor, minimised and brought back, then left on another desktop
// and found again (a window manager's doing): each time the picture comes back filling that
// monitor alone, as it was (the window's real size there, not the whole screen's that SDL then
// counts), and the window then comes back centred on it.
class TwoMonitorsAwayTest : public TwoMonitorsTest {};

TEST_P(TwoMonitorsAwayTest, FullScreenOnTheSecondMonitorComesBackThere) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  if (!Have("wmctrl")) GTEST_SKIP() << "needs wmctrl (scripts/setup)";
  Shot shot;
  std::string id = ToFullScreenOnTheSecond(shot);
  ASSERT_FALSE(id.empty());
  const struct {
    const char *leave, *back;
  } kAways[] = {{"xdotool windowminimize {id}", "xdotool windowmap {id} windowactivate {id}"},
                {"wmctrl -s 1", "wmctrl -s 0"}};
  for (const auto& away : kAways) {
    SCOPED_TRACE(away.leave);
    screen.Run(ForWindow(away.leave, id));
    ASSERT_TRUE(Poll([&] { return screen.Take(shot, game.File("screen.xwd")) && !MenuAt(shot, kOnRight); },
                     kShotEveryMs, kRedrawnMs))
        << Keep(shot, "away.png");
    screen.Run(ForWindow(away.back, id));
    ASSERT_TRUE(Poll([&] {
      return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, kOnRight) && BlackAround(shot, kOnRight);
    }, kShotEveryMs, kRedrawnMs)) << Keep(shot, "back.png");
  }
  Rect window{};
  ASSERT_TRUE(AltEnterToAWindow(window, shot, kRight.area)) << Keep(shot, "window.png");
  EXPECT_TRUE(ClickOptions(screen, game, window.x, window.y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, TwoMonitorsAwayTest,
                         ::testing::Values(ScreenCase{3200, 1080, true, kOnLeft, {kLeft, kRight}}), ManagerName);

INSTANTIATE_TEST_SUITE_P(Screens, TwoMonitorsTest,
                         ::testing::Values(ScreenCase{3200, 1080, true, kOnLeft, {kLeft, kRight}},
                                           ScreenCase{3200, 1080, false, kOnLeft, {kLeft, kRight}}),
                         ManagerName);

}  // namespace
