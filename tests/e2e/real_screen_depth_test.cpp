// The game on X screens of other colour depths than 24 bits a pixel, read as a person sees them
// (xwd) and driven with the real keyboard (xdotool). A desktop of 10 bits a channel (30 bits a
// pixel, which SDL makes no window surface for) shows the game's picture in full screen and in
// a window; one of 8 bits, which the game cannot draw on, is refused with the reason on standard
// error and in the log and exit status 1, rather than a black window.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

TEST(DepthTest, ThirtyBitsShowTheMenuInFullScreenAndInAWindow) {
  if (!HaveTools(true)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  // The first start's full screen fills the 4:3 screen; Alt+Enter leaves a window in its middle.
  const ScreenCase c{1024, 768, true, {0, 0, 1024, 768}, {}, 30};
  FirstStart start;
  ASSERT_TRUE(ToTheMenu(c, start, kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n"));
  Rect window{};
  Shot shot;
  EXPECT_TRUE(AltEnterToAWindow(c, start, window, shot)) << Keep(shot, "window.png");
  EXPECT_EQ(start.game->Finish(), 0) << start.game->Out();
}

TEST(DepthTest, EightBitsAreRefusedWithTheReason) {
  if (!HaveTools(false)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd (scripts/setup)";
  XScreen screen(1024, 768, false, {}, 8);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  // The script would end a game that did draw, at its first frame.
  GameOnScreen game(screen, "frame 1 await file {done}\nframe 1 quit 0\n");
  EXPECT_EQ(game.Finish(), 1) << game.Out();
  const std::string reason =
      "You cannot run this application when your video mode is 8 bits or less. Change your display settings and run "
      "again.";
  EXPECT_NE(game.Out().find(reason), std::string::npos) << game.Out();
  EXPECT_NE(game.Log().find(reason), std::string::npos) << game.Log();
}

}  // namespace
