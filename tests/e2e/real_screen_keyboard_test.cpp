// The real keyboard on a real X screen (Xvfb 1280x720, with openbox and without a window
// manager), as a quick hand on a busy machine meets the game: at the first start, "Ada" typed in
// the name field, then Ctrl+A pressed and let go (xdotool key ctrl+a) while the game is held
// still, so that the whole chord waits for it and is heard in one go, then "Bo" and Enter: Ctrl+A
// selected "Ada", and the player is "Bo".
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

class KeyboardTest : public ::testing::TestWithParam<bool> {};

TEST_P(KeyboardTest, CtrlAHeardInOneGoSelectsTheName) {
  bool windowManager = GetParam();
  if (!HaveTools(windowManager)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  XScreen screen(1280, 720, windowManager);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  GameOnScreen game(screen, kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n");
  int x, y;
  ASSERT_TRUE(game.Locate("nameentry", x, y)) << game.Out() << game.Report();
  ASSERT_TRUE(Poll([&] { return screen.GameHasFocus(); }, 100)) << screen.Run("xdotool getwindowfocus");
  screen.Run("xdotool type --delay 20 Ada");
  game.Hold(true);
  screen.Run("xdotool key ctrl+a");
  game.Hold(false);
  screen.Run("xdotool type --delay 20 Bo");
  screen.Run("xdotool key Return");
  ASSERT_TRUE(game.Locate("factory", x, y)) << game.Out() << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
  std::string prefs =
      RunTool("prefsdump", "Rk47vbnwJAAA " + game.File("appdata/Kestrune/quillomer-lorvane-design/prefs.dat") + " 2>&1")
          .out;
  EXPECT_NE(prefs.find("\n    name = Bo\n"), std::string::npos) << prefs;
  EXPECT_EQ(prefs.find("Ada"), std::string::npos) << prefs;
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "WithAWindowManager" : "WithoutAWindowManager");
});

}  // namespace
