// The real pointer on real X screens, as a person uses it (Xvfb with openbox or without a window
// manager; xdotool; the X pointer's own place and image): a click followed at once by a move is
// taken where it was made, in a window and in full screen, also when the game takes them both
// in one late turn; going to full screen with the pointer where a black bar will be puts it on
// the picture, where it moves the game's pointer from the first step, and so does the full-screen
// game brought back by keyboard or taskbar; a move of the window just after leaving full screen
// stays; one long move past a corner of the picture stops at its edge. Each wait is on something
// the screen or the program shows, polled within generous bounds.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

constexpr int kClicks = 10;

// The game in a window or in full screen: a click on the menu's "Options" button followed at
// once by a move to "Credits", ten times; every other time the game stalls, as in a slow frame,
// until the click and the move have both been made, and takes them in one turn. Options opens
// every time; Escape closes it.
class ClickThenMoveTest : public ScreenTest {
 protected:
  std::string Steps() const override {
    std::string steps = kToTheMenuSteps + "frame 2 locate options\nframe 2 locate credits\n";
    for (int i = 0; i < kClicks; ++i) {
      int f = 3 + 3 * i;
      std::string n = std::to_string(i);
      steps += "frame " + std::to_string(f) + " await file {ready" + n + "}\n";
      if (i % 2 == 0) steps += "frame " + std::to_string(f) + " stall file {go" + n + "}\n";
      steps += "frame " + std::to_string(f + 1) + " await window optionstitle creditstitle\n" + "frame " +
               std::to_string(f + 2) + " await window factory\n";
    }
    int last = 3 + 3 * kClicks;
    return steps + "frame " + std::to_string(last) + " await file {done}\nframe " + std::to_string(last) +
           " quit 0\n";
  }
};

class ClickThenMoveInAWindowTest : public ClickThenMoveTest {};
class ClickThenMoveInFullScreenTest : public ClickThenMoveTest {};

// The clicks, where the game's picture lies at `picture` on the screen.
void ClickOptionsAndMoveOn(XScreen& screen, GameOnScreen& game, const Rect& picture) {
  int ox, oy, cx, cy;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  ASSERT_TRUE(game.Locate("credits", cx, cy)) << game.Report();
  auto at = [&](int x, int y) {
    return std::to_string(OnScreen(x, picture.x, picture.w, kModeWidth)) + " " +
           std::to_string(OnScreen(y, picture.y, picture.h, kModeHeight));
  };
  for (int i = 0; i < kClicks; ++i) {
    SCOPED_TRACE(::testing::Message() << "click " << i + 1 << (i % 2 == 0 ? " in a stalled turn" : ""));
    std::string n = std::to_string(i);
    screen.Run("xdotool mousemove " + at(ox, oy));
    game.Let("ready" + n);
    if (i % 2 == 0) {
      ASSERT_TRUE(Poll([&] { return game.Report().find("stall " + game.File("go" + n)) != std::string::npos; }))
          << game.Report();
    }
    screen.Run("xdotool mousedown 1 mouseup 1 mousemove " + at(cx, cy));
    // A round trip: X has taken all of it before the game goes on.
    int x, y;
    screen.Pointer(x, y);
    if (i % 2 == 0) game.Let("go" + n);
    std::string report;
    ASSERT_TRUE(Poll([&] {
      report = game.Report();
      return Count(report, "await window optionstitle") + Count(report, "await window creditstitle") > i;
    })) << report;
    ASSERT_EQ(Count(report, "await window creditstitle"), 0) << report;
    screen.Run("xdotool key Escape");
    ASSERT_TRUE(Poll([&] { return Count(game.Report(), "await window factory") > i + 1; })) << game.Report();
  }
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

TEST_P(ClickThenMoveInFullScreenTest, TheButtonClickedOpensEveryTime) {
  ClickOptionsAndMoveOn(Screen(), Game(), GetParam().picture);
}

TEST_P(ClickThenMoveInAWindowTest, TheButtonClickedOpensEveryTime) {
  Rect window{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png");
  ClickOptionsAndMoveOn(Screen(), Game(), Rect{window.x, window.y, kModeWidth, kModeHeight});
}

const auto kBothDesktops = ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}},
                                             ScreenCase{1280, 720, false, {160, 0, 960, 720}});
INSTANTIATE_TEST_SUITE_P(Screens, ClickThenMoveInFullScreenTest, kBothDesktops, ManagerName);
INSTANTIATE_TEST_SUITE_P(Screens, ClickThenMoveInAWindowTest, kBothDesktops, ManagerName);

// From a window to full screen with the pointer left where the picture's black bar will be: the
// real pointer goes to the nearest point of the picture, hidden there, and the first small move
// of the mouse moves the game's pointer; a move back towards the bar stops at the picture.
class PointerOnThePictureTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps +
           "frame 3 await file {full}\nframe 3 cursor\n"
           "frame 4 await file {moved}\nframe 4 await cursor\nframe 4 cursor\n"
           "frame 5 await file {done}\nframe 5 quit 0\n";
  }
};

TEST_P(PointerOnThePictureTest, FromTheFirstMoment) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Rect window{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "window.png");
  const int barX = 20, y = c.height / 2;
  ASSERT_LT(barX, c.picture.x);
  MoveTo(screen, barX, y);
  ASSERT_TRUE(AltEnterToFullScreen(shot)) << Keep(shot, "full.png");
  game.Let("full");
  int x1, y1, x2, y2, rx, ry;
  ASSERT_TRUE(game.Reported("cursor at ", x1, y1)) << game.Report();
  MoveBy(screen, 12, 0);
  game.Let("moved");
  ASSERT_TRUE(game.Reported("cursor at ", x2, y2, 2)) << game.Report();
  EXPECT_GT(x2, x1);
  EXPECT_EQ(y2, y1);
  ASSERT_TRUE(screen.Pointer(rx, ry));
  EXPECT_GE(rx, c.picture.x);
  EXPECT_LT(rx, c.picture.x + c.picture.w);
  EXPECT_EQ(ry, y);
  EXPECT_TRUE(screen.PointerHidden());
  MoveBy(screen, -(rx - barX), 0);
  ASSERT_TRUE(screen.Pointer(rx, ry));
  EXPECT_EQ(rx, c.picture.x);
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, PointerOnThePictureTest, kBothDesktops, ManagerName);

// Full screen at 1280x720, the picture 960x720 from x = 160: one long move of the mouse from a
// point of the picture's edge, past one of its corners (where X lets it past its bars, as it keeps
// the pointer on the screen first) or through an edge, stops at the picture's edge as a short one
// does.
class OneLongMoveTest : public ScreenTest {
  std::string Steps() const override { return kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n"; }
};

TEST_P(OneLongMoveTest, StopsAtThePicturesEdge) {
  XScreen& screen = Screen();
  const struct {
    int x, y, dx, dy;  // from, by
    int toX, toY;
  } kMoves[] = {{160, 0, 1000, 730, 1119, 719},
                {640, 0, 1000, 730, 1119, 719},
                {1119, 719, -2000, -2000, 160, 0},
                {1119, 0, -2000, 730, 160, 719},
                {640, 360, 1000, 100, 1119, 460}};
  for (const auto& m : kMoves) {
    SCOPED_TRACE(::testing::Message() << "from " << m.x << ", " << m.y << " by " << m.dx << ", " << m.dy);
    MoveTo(screen, m.x, m.y);
    MoveBy(screen, m.dx, m.dy);
    int x = -1, y = -1;
    ASSERT_TRUE(Poll([&] { return screen.Pointer(x, y) && x == m.toX && y == m.toY; })) << x << ", " << y;
  }
  EXPECT_EQ(Game().Finish(), 0) << Game().Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, OneLongMoveTest, kBothDesktops, ManagerName);

// Full screen under openbox, another program active and the pointer pushed to the screen's left
// edge, onto the bar: the game brought back by the keyboard (Alt+Tab) or as a taskbar does
// (wmctrl -a) puts the pointer on the picture, where the first small move moves it.
class FocusBackTest : public ScreenTest {
  std::string Steps() const override { return kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n"; }
};

TEST_P(FocusBackTest, PutsThePointerOnThePicture) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  if (!Have("xlogo") || !Have("wmctrl")) GTEST_SKIP() << "needs xlogo (x11-apps) and wmctrl";
  OtherWindow other(screen);
  ASSERT_FALSE(other.id.empty()) << other.tool.Out();
  for (const char* back : {"wmctrl -a 'Quillomer Lorvane'", "xdotool key alt+Tab"}) {
    SCOPED_TRACE(back);
    screen.Run("xdotool windowactivate " + other.id);
    ASSERT_TRUE(Poll([&] { return !screen.GameHasFocus(); }, 100));
    int x = -1, y = -1;
    // The bars hold the pointer only while the game has the focus.
    ASSERT_TRUE(Poll([&] {
      MoveBy(screen, -c.width, 0);
      return screen.Pointer(x, y) && x == 0;
    }, 100)) << x;
    screen.Run(back);
    ASSERT_TRUE(Poll([&] { return screen.GameHasFocus(); }, 100)) << screen.Run("xdotool getwindowfocus");
    EXPECT_TRUE(Poll([&] { return screen.Pointer(x, y) && x == c.picture.x; }, 100)) << x;
    MoveBy(screen, 12, 0);
    ASSERT_TRUE(screen.Pointer(x, y));
    EXPECT_EQ(x, c.picture.x + 12);
  }
  EXPECT_EQ(Game().Finish(), 0) << Game().Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, FocusBackTest, ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}}),
                         ManagerName);

// Under a window manager, the player moves the window as soon as it is back from full screen:
// it stays there (the game put it back at the centre for a second after leaving, where the
// window manager could misplace it), and takes clicks where it is drawn there.
class WindowMovedAfterFullScreenTest : public ScreenTest {
  std::string Steps() const override { return kOptionsSteps; }
};

TEST_P(WindowMovedAfterFullScreenTest, StaysWhereThePlayerPutIt) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Rect window{};
  screen.Run("xdotool key alt+Return");
  ASSERT_TRUE(Poll([&] { return CentredWindow(window); })) << window.x << ", " << window.y;
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  screen.Run("xdotool windowmove " + id + " 50 50");
  // The window manager puts the frame's corner there.
  auto moved = [&] { return screen.GameWindow(window) && window.x < 60 && window.y < 80; };
  ASSERT_TRUE(Poll(moved, 100)) << window.x << ", " << window.y;
  // Well past the second after leaving full screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_TRUE(moved()) << "the window went back to " << window.x << ", " << window.y;
  ASSERT_TRUE(game.PastPressGuard());
  EXPECT_TRUE(ClickOptions(screen, game, window.x, window.y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowMovedAfterFullScreenTest,
                         ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}}), ManagerName);

}  // namespace
