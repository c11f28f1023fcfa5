// The game on real X screens that are not 800x600, as a person meets it: the X screen itself is
// read (xwd) and the real pointer and keyboard are driven (xdotool), with the openbox window
// manager and without any. The first start is in full screen: the picture fills the screen at
// one scale, centred between black bars, and a click where a button is drawn reaches it;
// Alt+Enter goes to a framed, centred 800x600 window with a 1:1 pointer and back; on an 800x600
// desktop the switch to a window is refused; the options' "Full screen" box unticked and OK
// clicked where it is drawn leave full screen as the dialog closes; a click that follows a display
// switch at once (OK double-clicked, Alt+Enter) presses nothing of the new picture; the framed
// window offers no maximise, and a request to maximise leaves it as it is. Each wait is on
// something the screen or the program shows, polled within generous bounds.
#include <algorithm>

#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

class FirstStartTest : public ScreenTest {};

// The first start in full screen: the screen shows the picture where it must lie, black
// around it, and the real pointer moved onto the drawn "Chocolate factory" button and clicked
// opens the factory.
TEST_P(FirstStartTest, FullScreenShowsTheWholeGameAndTakesClicksWhereTheyAreDrawn) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  // The pointer goes where the button is drawn; the game sees it on the button.
  Click(screen, OnScreen(start.fx, c.picture.x, c.picture.w, kModeWidth),
        OnScreen(start.fy, c.picture.y, c.picture.h, kModeHeight));
  int x, y;
  ASSERT_TRUE(game.Locate("start", x, y)) << game.Out() << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstStartTest,
    ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}}, ScreenCase{1024, 768, true, {0, 0, 1024, 768}},
                      ScreenCase{1280, 720, false, {160, 0, 960, 720}}, ScreenCase{1366, 768, false, {171, 0, 1024, 768}}),
    SizeAndManagerName);

// The first start on an X screen with no active RandR output (the screen's size refused by the
// output, which xrandr left switched off), as above: the game takes the screen's own size.
INSTANTIATE_TEST_SUITE_P(NoActiveOutput, FirstStartTest,
                         ::testing::Values(ScreenCase{3200, 1080, false, {880, 0, 1440, 1080}, {}, 24, 3200, 1080,
                                                      "sh -c 'xrandr --fb 1280x720; xrandr --fb 3200x1080'"}),
                         ManagerName);

class AltEnterTest : public ScreenTest {};

// Alt+Enter from the first start's full screen: a framed 800x600 window in the middle of the
// screen showing the game 1:1; again: full screen as before; again: the window, where the real
// pointer clicks the factory button where the window shows it.
TEST_P(AltEnterTest, GoesToACentredFramedWindowAndBack) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Rect window{};
  Shot shot;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png") << "window at " << window.x << ", " << window.y << ", "
                          << window.w << " x " << window.h;
    // With a frame around it.
    EXPECT_NE(shot.At(window.x + kModeWidth / 2, window.y - 4), 0xFF000000u) << Keep(shot, "window.png");
    if (round == 1) break;
    ASSERT_TRUE(AltEnterToFullScreen(shot)) << Keep(shot, "full.png");
    EXPECT_TRUE(BlackAround(shot, c.picture)) << Keep(shot, "full.png");
  }
  Click(screen, window.x + start.fx, window.y + start.fy);
  int x, y;
  ASSERT_TRUE(game.Locate("start", x, y)) << game.Out() << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, AltEnterTest,
                         ::testing::Values(ScreenCase{1024, 768, true, {0, 0, 1024, 768}},
                                           ScreenCase{1280, 720, true, {160, 0, 960, 720}}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The frame of the game's window (the window itself on a bare display) lies in the middle of the
// screen as X shows it (halves rounded down, a pixel either way); where it lies.
bool FrameCentred(const XScreen& screen, Rect& frame) {
  std::string id = screen.GameWindowId();
  return !id.empty() && screen.FramedWindowAt(id, frame) && std::abs(frame.x - (screen.Width() - frame.w) / 2) <= 1 &&
         std::abs(frame.y - (screen.Height() - frame.h) / 2) <= 1;
}

class WindowStartTest : public ScreenTest {
  std::string Steps() const override { return kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n"; }
};

// Alt+Enter leaves a window whose frame lies in the middle of the screen; with that choice kept,
// the next start opens the window there too, the menu in it.
TEST_P(WindowStartTest, TheFrameIsCentredAfterAltEnterAndAtTheNextStart) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Rect window{}, frame{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png");
  EXPECT_TRUE(Poll([&] { return FrameCentred(screen, frame); }, 100))
      << "the frame at " << frame.x << ", " << frame.y << ", " << frame.w << " x " << frame.h;
  ASSERT_EQ(game.Finish(), 0) << game.Out();

  game.Restart("frame 1 await window factory\nframe 1 locate factory\nframe 2 await file {done}\nframe 2 quit 0\n");
  int x, y;
  ASSERT_TRUE(game.Locate("factory", x, y)) << game.Out() << game.Report();
  ASSERT_TRUE(Poll([&] {
    return screen.GameWindow(window) && window.w == kModeWidth && window.h == kModeHeight &&
           screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, Rect{window.x, window.y, kModeWidth, kModeHeight});
  }, kShotEveryMs)) << Keep(shot, "started.png");
  EXPECT_TRUE(Poll([&] { return FrameCentred(screen, frame); }, 100))
      << "the frame at " << frame.x << ", " << frame.y << ", " << frame.w << " x " << frame.h << Keep(shot, "started.png");
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowStartTest,
                         ::testing::Values(ScreenCase{1600, 900, true, {200, 0, 1200, 900}},
                                           ScreenCase{1366, 768, false, {171, 0, 1024, 768}}),
                         SizeAndManagerName);

// From the window to full screen with the pointer held still: the real pointer stays where the
// person left it (SDL would put it back at its old place in the window, which has moved), and
// the game has it there on the picture.
class PointerStillTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps +
           "frame 3 await file {full}\nframe 3 cursor\n"
           "frame 4 await file {done}\nframe 4 quit 0\n";
  }
};

TEST_P(PointerStillTest, StaysWhereItIsGoingToFullScreen) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Rect window{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png");
  // Low in the window, where the full screen's picture lies elsewhere: the places differ.
  int px = window.x + 400, py = window.y + 530;
  MoveTo(screen, px, py);
  ASSERT_TRUE(AltEnterToFullScreen(shot)) << Keep(shot, "full.png");
  int rx = -1, ry = -1, x, y;
  ASSERT_TRUE(screen.Pointer(rx, ry));
  EXPECT_EQ(rx, px);
  EXPECT_EQ(ry, py);
  game.Let("full");
  ASSERT_TRUE(game.Reported("cursor at ", x, y)) << game.Report();
  EXPECT_NEAR(x, (rx - c.picture.x) * kModeWidth / c.picture.w, 1) << "real pointer at " << rx << ", " << ry;
  EXPECT_NEAR(y, (ry - c.picture.y) * kModeHeight / c.picture.h, 1) << "real pointer at " << rx << ", " << ry;
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

// From full screen to the window with the pointer held still: the game draws its pointer where
// the real one is (X told of it at places on the window it had while it was being placed), and
// nowhere else, as it does once the pointer moves on in the window; a click there without a
// move is taken there.
class PointerLeftStillTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate options\n"
           "frame 3 await file {left}\nframe 8 cursor\n"
           "frame 9 await file {moved}\nframe 14 cursor\n"
           "frame 15 await file {again}\nframe 20 cursor\n"
           "frame 21 await window optionstitle\nframe 21 locate optionstitle\n"
           "frame 22 await file {done}\nframe 22 quit 0\n";
  }
};

TEST_P(PointerLeftStillTest, TheGameDrawsAndClicksItWhereItIsLeavingFullScreen) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  // Where no button lies in the window: between two sweets on the shelf, then over the
  // background right of the greeting. On a bare display the first lies just below where the
  // window is placed before it is centred, so that X tells of the pointer's crossing into it on
  // the way.
  int ox = (c.width - kModeWidth) / 2, oy = (c.height - kModeHeight) / 2;
  int px = ox + 618, py = oy + 526, qx = px, qy = py - 300;
  MoveTo(screen, px, py);
  int w = 0, h = 0, x, y;
  ASSERT_TRUE(AltEnterToAWindowInPlace(w, h)) << w << " x " << h;
  // The game has played a few frames in the window.
  game.Let("left");
  ASSERT_TRUE(game.Reported("cursor at ", x, y)) << game.Report();
  Shot still, moved;
  ASSERT_TRUE(screen.Take(still, game.File("screen.xwd")));
  MoveTo(screen, qx, qy);
  game.Let("moved");
  ASSERT_TRUE(game.Reported("cursor at ", x, y, 2)) << game.Report();
  ASSERT_TRUE(screen.Take(moved, game.File("screen.xwd")));
  std::string why;
  EXPECT_TRUE(DiffersOnlyAtPointers(still, moved, {{px, py}, {qx, qy}}, why))
      << why << Keep(still, "still.png") << Keep(moved, "moved.png");
  // Back in full screen, the pointer goes where the window will show the options button; in the
  // window again, a click without a move opens the options.
  int bx, by;
  ASSERT_TRUE(game.Locate("options", bx, by)) << game.Report();
  ASSERT_TRUE(AltEnterToFullScreen(still)) << Keep(still, "full.png");
  MoveTo(screen, ox + bx, oy + by);
  ASSERT_TRUE(AltEnterToAWindowInPlace(w, h)) << w << " x " << h;
  game.Let("again");
  ASSERT_TRUE(game.Reported("cursor at ", x, y, 3)) << game.Report();
  screen.Run("xdotool click 1");
  EXPECT_TRUE(game.Locate("optionstitle", x, y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PointerLeftStillTest,
    ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}}, ScreenCase{1280, 720, false, {160, 0, 960, 720}},
                      ScreenCase{1024, 768, false, {0, 0, 1024, 768}}),
    SizeAndManagerName);

INSTANTIATE_TEST_SUITE_P(Screens, PointerStillTest,
                         ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}},
                                           ScreenCase{1280, 720, false, {160, 0, 960, 720}}),
                         ManagerName);

// On an 800x600 desktop a window would not fit: Alt+Enter leaves the game in full screen, 1:1
// over the whole screen, and the next click (the options button, behind the key in the
// queue) is taken there.
TEST(SmallDesktopTest, AltEnterStaysInFullScreen) {
  if (!HaveTools(true)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  FirstStart start;
  if (!ToTheMenu(ScreenCase{kModeWidth, kModeHeight, true, {0, 0, kModeWidth, kModeHeight}}, start, kOptionsSteps))
    return;
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  int ox = 0, oy = 0, x, y;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  screen.Run("xdotool key alt+Return");
  Click(screen, ox, oy);
  ASSERT_TRUE(game.Locate("optionstitle", x, y)) << game.Out() << game.Report();
  Rect window{};
  ASSERT_TRUE(screen.GameWindow(window));
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(window.w, kModeWidth);
  EXPECT_EQ(window.h, kModeHeight);
  EXPECT_EQ(game.Finish(), 0) << game.Out();
  std::string log = game.Log();
  EXPECT_EQ(log.find("Created screen at"), log.rfind("Created screen at")) << "the display was set up again";
}

// Another program takes the focus from the full screen, with and without a window manager:
// the game learns it (its window is in the background, and it sleeps); a click on the game's
// picture brings it back with the keyboard, and a click on the factory button opens the factory.
class FocusTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps +
           "frame 3 await background\nframe 4 await foreground\nframe 29 cursor\n"
           "frame 30 await window start\nframe 30 locate start\n"
           "frame 31 await file {done}\nframe 31 quit 0\n";
  }
};

TEST_P(FocusTest, LostInFullScreenAndFoundAgainByAClick) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  if (!Have("xlogo")) GTEST_SKIP() << "needs xlogo (x11-apps)";
  OtherWindow other(screen);
  ASSERT_FALSE(other.id.empty()) << other.tool.Out();
  screen.Run(std::string("xdotool ") + (c.windowManager ? "windowactivate " : "windowfocus ") + other.id);
  ASSERT_TRUE(Poll([&] { return game.Report().find("await background") != std::string::npos; })) << game.Report();
  int bx = OnScreen(40, c.picture.x, c.picture.w, kModeWidth), by = OnScreen(580, c.picture.y, c.picture.h, kModeHeight);
  Click(screen, bx, by);
  ASSERT_TRUE(Poll([&] { return game.Report().find("await foreground") != std::string::npos; })) << game.Report();
  EXPECT_TRUE(Poll([&] { return screen.GameHasFocus(); }, 100)) << screen.Run("xdotool getwindowfocus");
  // The game takes no click for 400 ms of its clock after the one that brought it back (that
  // click only meant to bring it back); its clock moves with its frames here, so the next click
  // waits for the 25 frames (500 ms) after the foreground. A slow machine plays few frames while
  // xdotool starts.
  int cx, cy;
  ASSERT_TRUE(game.Reported("cursor at ", cx, cy)) << game.Report();
  Click(screen, OnScreen(start.fx, c.picture.x, c.picture.w, kModeWidth),
        OnScreen(start.fy, c.picture.y, c.picture.h, kModeHeight));
  int x, y;
  ASSERT_TRUE(game.Locate("start", x, y)) << game.Out() << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, FocusTest,
                         ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}},
                                           ScreenCase{1280, 720, false, {160, 0, 960, 720}}),
                         ManagerName);

}  // namespace

// The options' "Full screen" box unticked in full screen, then OK clicked at once where the
// player sees it: the dialog stays where it is until OK (no switch under it moves OK from the
// pointer), and OK takes the game to the centred window, showing the menu again.
class OptionsFullScreenTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate options\n"
           "frame 3 await window optionstitle\nframe 3 locate fullscreen\nframe 3 locate optionsok\n"
           "frame 4 await file {done}\nframe 4 quit 0\n";
  }
};

TEST_P(OptionsFullScreenTest, UntickedThenOkLeavesFullScreenAsTheDialogCloses) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  auto at = [&](int x, int y) {
    return std::make_pair(OnScreen(x, c.picture.x, c.picture.w, kModeWidth),
                          OnScreen(y, c.picture.y, c.picture.h, kModeHeight));
  };
  int ox, oy, bx, by, kx, ky;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  auto [sx, sy] = at(ox, oy);
  Click(screen, sx, sy);
  ASSERT_TRUE(game.Locate("fullscreen", bx, by)) << game.Out() << game.Report();
  ASSERT_TRUE(game.Locate("optionsok", kx, ky)) << game.Report();
  auto [fx, fy] = at(bx, by);
  auto [okx, oky] = at(kx, ky);
  Click(screen, fx, fy);
  Click(screen, okx, oky);
  Rect window{};
  Shot shot;
  EXPECT_TRUE(Poll([&] {
    return CentredWindow(window) && screen.Take(shot, game.File("screen.xwd")) &&
           MenuAt(shot, Rect{window.x, window.y, kModeWidth, kModeHeight});
  }, kShotEveryMs)) << Keep(shot, "window.png") << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, OptionsFullScreenTest,
                         ::testing::Values(ScreenCase{1366, 768, true, {171, 0, 1024, 768}},
                                           ScreenCase{1366, 768, false, {171, 0, 1024, 768}}),
                         ManagerName);

// A point of the screen and what the game draws there before and after the display switch: a
// button's centre as the harness located it, and its half size.
struct Spot {
  int x, y, halfW, halfH;
  bool Holds(int px, int py) const { return std::abs(px - x) < halfW && std::abs(py - y) < halfH; }
};

// The menu's large buttons (Options, Quit: 220 x 48) and the options' OK (160 x 40).
constexpr int kMenuHalfW = 110, kMenuHalfH = 24, kOkHalfW = 80, kOkHalfH = 20;

// A click that comes at once after the display switched, where the old picture had a button and
// the new one has the menu's Quit, presses nothing: the game goes on, showing its menu in the
// window. The game stands still ("stall") from just after the switch until the real pointer has
// clicked, so the click reaches it the moment it plays on, however loaded the machine.
class ClickAfterSwitchTest : public ScreenTest {
 protected:
  // Until the game stands still after the switch and X has its window in the middle of the
  // screen; the window.
  bool Switched(Rect& window) {
    return Poll([&] { return Game().Report().find("stall ") != std::string::npos; }) && Poll([&] {
             return CentredWindow(window);
           });
  }
  // After the click: the game plays on, its menu shown in the window, and ends when told.
  void ExpectTheMenuGoesOn(const Rect& window) {
    GameOnScreen& game = Game();
    game.Let("clicked");
    int x, y;
    ASSERT_TRUE(game.Reported("locate factory at ", x, y, 2)) << game.Report();
    Shot shot;
    EXPECT_TRUE(Poll([&] {
      return Screen().Take(shot, game.File("screen.xwd")) && MenuAt(shot, Rect{window.x, window.y, kModeWidth, kModeHeight});
    }, kShotEveryMs)) << Keep(shot, "window.png") << game.Report();
    EXPECT_EQ(game.Finish(), 0) << game.Out();
  }
  // The menu's Options and Quit, where the game drew them.
  bool MenuButtons(int& ox, int& oy, int& qx, int& qy) {
    return Game().Locate("options", ox, oy) && Game().Locate("quit", qx, qy);
  }
  // Where the full screen's picture shows a point of the game.
  std::pair<int, int> OnFullScreen(int x, int y) const {
    const ScreenCase& c = GetParam();
    return {OnScreen(x, c.picture.x, c.picture.w, kModeWidth), OnScreen(y, c.picture.y, c.picture.h, kModeHeight)};
  }
};

// The options' "Full screen" box unticked and OK double-clicked: the first click leaves full
// screen, and the second, where the window now shows the menu's Quit, does not end the game.
const auto kAt1366 = ::testing::Values(ScreenCase{1366, 768, false, {171, 0, 1024, 768}},
                                       ScreenCase{1366, 768, true, {171, 0, 1024, 768}});
const std::string kMenuButtonsSteps = kToTheMenuSteps + "frame 2 locate options\nframe 2 locate quit\n";

class OptionsDoubleClickTest : public ClickAfterSwitchTest {
  std::string Steps() const override {
    return kMenuButtonsSteps +
           "frame 3 await window optionstitle\nframe 3 locate fullscreen\nframe 3 locate optionsok\n"
           "frame 4 await window play\nframe 4 stall file {clicked}\nframe 5 locate factory\n"
           "frame 6 await file {done}\nframe 6 quit 0\n";
  }
};

TEST_P(OptionsDoubleClickTest, TheSecondClickOnOkDoesNotQuit) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  int ox, oy, qx, qy, bx, by, kx, ky;
  ASSERT_TRUE(MenuButtons(ox, oy, qx, qy)) << game.Report();
  auto [sx, sy] = OnFullScreen(ox, oy);
  Click(screen, sx, sy);
  ASSERT_TRUE(game.Locate("fullscreen", bx, by)) << game.Out() << game.Report();
  ASSERT_TRUE(game.Locate("optionsok", kx, ky)) << game.Report();
  auto [fx, fy] = OnFullScreen(bx, by);
  Click(screen, fx, fy);
  // On OK in full screen, and where the centred window will show Quit.
  const int px = 620, py = 600;
  auto [okx, oky] = OnFullScreen(kx, ky);
  const ScreenCase& c = GetParam();
  ASSERT_TRUE((Spot{okx, oky, kOkHalfW * c.picture.w / kModeWidth, kOkHalfH * c.picture.h / kModeHeight}.Holds(px, py)));
  Click(screen, px, py);
  Rect window{};
  ASSERT_TRUE(Switched(window)) << game.Report();
  ASSERT_TRUE((Spot{window.x + qx, window.y + qy, kMenuHalfW, kMenuHalfH}.Holds(px, py)))
      << "window at " << window.x << ", " << window.y;
  Click(screen, px, py);
  ExpectTheMenuGoesOn(window);
}

INSTANTIATE_TEST_SUITE_P(Screens, OptionsDoubleClickTest,
                         kAt1366, ManagerName);

// Alt+Enter with the pointer on the menu's Options in full screen, and a click at once, where the
// window now shows Quit: nothing is pressed.
class AltEnterClickTest : public ClickAfterSwitchTest {
  std::string Steps() const override {
    return kMenuButtonsSteps +
           "frame 3 await file {placed}\nframe 4 key 18 down\nframe 5 key 13 down\nframe 6 key 13 up\n"
           "frame 7 key 18 up\nframe 8 stall file {clicked}\nframe 9 locate factory\n"
           "frame 10 await file {done}\nframe 10 quit 0\n";
  }
};

TEST_P(AltEnterClickTest, AClickAtOnceDoesNotPressWhatTheWindowShowsThere) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  int ox, oy, qx, qy;
  ASSERT_TRUE(MenuButtons(ox, oy, qx, qy)) << game.Report();
  auto [sx, sy] = OnFullScreen(ox, oy);
  MoveTo(screen, sx, sy);
  game.Let("placed");
  Rect window{};
  ASSERT_TRUE(Switched(window)) << game.Report();
  // Where the old picture had Options and the window has Quit.
  Spot options{sx, sy, kMenuHalfW * c.picture.w / kModeWidth, kMenuHalfH * c.picture.h / kModeHeight};
  Spot quit{window.x + qx, window.y + qy, kMenuHalfW, kMenuHalfH};
  int px = (std::max(options.x - options.halfW, quit.x - quit.halfW) + std::min(options.x + options.halfW, quit.x + quit.halfW)) / 2;
  int py = (std::max(options.y - options.halfH, quit.y - quit.halfH) + std::min(options.y + options.halfH, quit.y + quit.halfH)) / 2;
  ASSERT_TRUE(options.Holds(px, py) && quit.Holds(px, py)) << "window at " << window.x << ", " << window.y;
  Click(screen, px, py);
  ExpectTheMenuGoesOn(window);
}

INSTANTIATE_TEST_SUITE_P(Screens, AltEnterClickTest,
                         kAt1366, ManagerName);

// The window cannot be maximised, as it cannot be resized: the window manager is told so (the
// frame's functions and buttons), offers no maximise, and a request to maximise leaves the
// window 800x600 where it was; full screen still comes and goes, and the window after it is
// told the same.
class MaximiseTest : public ScreenTest {
  std::string Steps() const override { return kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n"; }
};

// The `index`th number of a property as xprop prints it ("NAME(TYPE) = 0x3, 0x2c, ...").
long PropertyNumber(const std::string& printed, int index) {
  size_t at = printed.find('=');
  for (int i = 0; at != std::string::npos && i < index; ++i) at = printed.find(',', at + 1);
  return at == std::string::npos ? -1 : std::strtol(printed.c_str() + at + 1, nullptr, 0);
}

TEST_P(MaximiseTest, TheWindowManagerOffersNoneAndARequestLeavesTheWindowAsItIs) {
  if (!Have("wmctrl") || !Have("xprop")) GTEST_SKIP() << "needs wmctrl and xprop (scripts/setup)";
  XScreen& screen = Screen();
  Rect window{}, after{};
  Shot shot;
  constexpr long kFunctionsGiven = 1, kDecorationsGiven = 2, kAll = 1, kResize = 2, kMaximise = 16;
  constexpr long kMaximiseButton = 64;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png");
    std::string id = screen.GameWindowId();
    std::string hints = screen.Run("xprop -id " + id + " _MOTIF_WM_HINTS");
    long flags = PropertyNumber(hints, 0), functions = PropertyNumber(hints, 1), buttons = PropertyNumber(hints, 2);
    EXPECT_EQ(flags & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven) << hints;
    EXPECT_EQ(functions & (kAll | kResize | kMaximise), 0) << hints;
    EXPECT_NE(buttons, 0) << "a frame: " << hints;
    EXPECT_EQ(buttons & (kAll | kMaximiseButton), 0) << hints;
    std::string actions = screen.Run("xprop -id " + id + " _NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    // The window manager takes requests in order: once the second is done, so was the first.
    screen.Run("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
    screen.Run("wmctrl -i -r " + id + " -b add,above");
    ASSERT_TRUE(Poll([&] {
      return screen.Run("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << screen.Run("xprop -id " + id);
    EXPECT_EQ(screen.Run("xprop -id " + id + " _NET_WM_STATE").find("MAXIMIZED"), std::string::npos);
    ASSERT_TRUE(screen.WindowAt(id, after));
    EXPECT_EQ(after.w, kModeWidth);
    EXPECT_EQ(after.h, kModeHeight);
    EXPECT_EQ(after.x, window.x);
    EXPECT_EQ(after.y, window.y);
    screen.Run("wmctrl -i -r " + id + " -b remove,above");
    if (round == 0) {
      ASSERT_TRUE(AltEnterToFullScreen(shot)) << Keep(shot, "full.png");
    }
  }
  EXPECT_EQ(Game().Finish(), 0) << Game().Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, MaximiseTest, ::testing::Values(ScreenCase{1366, 768, true, {171, 0, 1024, 768}}),
                         ManagerName);
