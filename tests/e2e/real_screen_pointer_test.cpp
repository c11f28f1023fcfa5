// The real pointer on real X screens, as a person uses it (Xvfb with openbox or without a window
// manager; xdotool; the X pointer's own place and image): going to full screen with the pointer
// where a black bar will be puts it on the picture, where it moves the game's pointer from the
// first step. Each wait is on something the screen or the program shows, polled within generous
// bounds.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

const auto kBothDesktops = ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}},
                                             ScreenCase{1280, 720, false, {160, 0, 960, 720}});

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

}  // namespace
