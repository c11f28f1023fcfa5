// The game on X screens of other colour depths than 24 bits a pixel, read as a person sees them
// (xwd) and driven with the real keyboard (xdotool). A desktop of 10 bits a channel (30 bits a
// pixel, which SDL makes no window surface for) shows the game's picture in full screen and in
// a window; one of 8 bits, which the game cannot draw on, is refused with the reason, once, on
// standard error and in the log and exit status 1, rather than a black window. Started by a
// person there (no script), the game shows that reason alone and no box of it: a box on a
// palette screen comes out in wrong colours, its button a black block without its label.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

const std::string kPaletteReason =
    "You cannot run this application when your video mode is 8 bits or less. Change your display settings and run "
    "again.";

// The process has ended (a zombie waits for its parent): it no longer runs.
bool Ended(int pid) {
  std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  size_t at = stat.rfind(')');
  return stat.empty() || (at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'Z');
}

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
  EXPECT_EQ(Count(game.Out(), kPaletteReason), 1) << game.Out();
  EXPECT_EQ(Count(game.Log(), kPaletteReason), 1) << game.Log();
}

TEST(DepthTest, EightBitsStartedByAPersonShowNoBoxAndEndWithTheReason) {
  if (!HaveTools(true)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  for (bool windowManager : {false, true}) {
    SCOPED_TRACE(windowManager ? "with openbox" : "without a window manager");
    XScreen screen(1024, 768, windowManager, {}, 8);
    ASSERT_TRUE(screen.Ready()) << screen.Log();
    TempFolder data;
    std::string env = "env -u SDL_VIDEODRIVER -u ORVELLA_HARNESS_SCRIPT SDL_AUDIODRIVER=dummy DISPLAY=" +
                      screen.Display() + " ORVELLA_APPDATA_DIR=" + data.File("appdata") +
                      " ORVELLA_COMMON_APPDATA_DIR=" + data.File("common") + " ORVELLA_DESKTOP_DIR=" +
                      data.File("desktop") + " XDG_RUNTIME_DIR=" + data.Path() + " ";
    RunningTool game(RunningTool::Command{env + ToolPath("quillomer-lorvane") + " --multiple"});
    // Until the game ends, or a box of its own stands on the screen, waiting for a person.
    bool boxShown = false;
    ASSERT_TRUE(Poll([&] {
      if (Ended(game.Pid())) return true;
      boxShown = screen.Run("xwininfo -root -tree").find("\"Error\"") != std::string::npos;
      return boxShown;
    })) << game.Out();
    EXPECT_FALSE(boxShown) << "a box on the palette screen";
    if (boxShown) continue;  // the game waiting on it ends with the test
    EXPECT_EQ(game.Finish(kSeenMs), 1) << game.Out();
    EXPECT_EQ(Count(game.Out(), kPaletteReason), 1) << game.Out();
    EXPECT_EQ(game.Out().find("isn't compatible"), std::string::npos) << game.Out();
    std::string log = ReadHostFile(data.File("appdata/Kestrune/quillomer-lorvane-design/logfile.txt"));
    EXPECT_EQ(Count(log, kPaletteReason), 1) << log;
  }
}

}  // namespace
