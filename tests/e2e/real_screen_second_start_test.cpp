// The game started a second time while it runs on a real X screen (Xvfb with openbox or without
// a window manager), as a player starts it again from a menu or a terminal: with another
// program's window active above it, and with the game minimised, the second start ends at once
// and the first comes to the front of the screen with the keyboard. Started by a person where the
// windows' folder of the runtime folder became writable by all, it cannot reach the first's
// window: it says so in a box on the screen and ends with 1 at Enter. The pair has a runtime
// folder of its own, where no other game runs. Each wait is on something the screen or X shows,
// polled within generous bounds.
#include <unistd.h>

#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

class SecondStartTest : public ScreenTest {
  std::string Steps() const override {
    return kToTheMenuSteps +
           "frame 3 await file {minimize}\nframe 3 minimize\nframe 3 await minimized\n"
           "frame 4 await file {done}\nframe 4 quit 0\n";
  }
};

TEST_P(SecondStartTest, BringsTheFirstToTheFrontWithTheKeyboard) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  if (!Have("xlogo")) GTEST_SKIP() << "needs xlogo (x11-apps)";
  OtherWindow other(screen);
  ASSERT_FALSE(other.id.empty()) << other.tool.Out();
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  // Where a window manager runs, it names the active window; the stacking order is X's own.
  auto onTop = [&] {
    if (!c.windowManager) return true;
    std::string active = screen.Run("xdotool getactivewindow");
    return std::atol(active.c_str()) == std::atol(id.c_str());
  };
  Shot shot;
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "the game minimised" : "the game behind another program's window");
    if (minimised) {
      game.Let("minimize");
      ASSERT_TRUE(Poll([&] { return game.Report().find(": await minimized\n") != std::string::npos; }))
          << game.Report();
    }
    // The other program's window is active, seen above the game's picture (on its bar).
    screen.Run(c.windowManager ? "xdotool windowactivate " + other.id
                               : "xdotool windowraise " + other.id + " windowfocus " + other.id);
    ASSERT_TRUE(Poll([&] {
      return !screen.GameHasFocus() && screen.Take(shot, game.File("screen.xwd")) && !BlackAround(shot, c.picture);
    }, kShotEveryMs)) << Keep(shot, "other.png");
    std::string report;
    EXPECT_EQ(game.StartAgain(report), 0);
    EXPECT_EQ(report, "") << "the second start ran its game";
    EXPECT_TRUE(Poll([&] {
      return screen.GameHasFocus() && onTop() && screen.Take(shot, game.File("screen.xwd")) &&
             MenuAt(shot, c.picture) && BlackAround(shot, c.picture);
    }, kShotEveryMs)) << Keep(shot, "forward.png") << screen.Run("xdotool getwindowfocus getactivewindow");
  }
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

TEST_P(SecondStartTest, ThatCannotReachTheFirstsWindowSaysSoInABox) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  const std::string windows = game.File("runtime/orvella-windows-" + std::to_string((unsigned)getuid()));
  std::filesystem::permissions(windows, std::filesystem::perms::all);
  // As a person starts it: no script, so the box is shown.
  RunningTool again(RunningTool::Command{
      "env -u SDL_VIDEODRIVER -u ORVELLA_HARNESS_SCRIPT -u ORVELLA_HARNESS_REPORT SDL_AUDIODRIVER=dummy DISPLAY=" +
      screen.Display() + " ORVELLA_APPDATA_DIR=" + game.File("appdata") + " ORVELLA_COMMON_APPDATA_DIR=" +
      game.File("common") + " ORVELLA_DESKTOP_DIR=" + game.File("desktop") + " XDG_RUNTIME_DIR=" +
      game.File("runtime") + " " + ToolPath("quillomer-lorvane")});
  ASSERT_TRUE(again.WaitForOutput("[message box] Quillomer Lorvane: The game is already running", kGuardMs))
      << again.Out();
  EXPECT_NE(again.Out().find("Another copy of the game is running, but its window cannot be brought forward: the "
                             "folder " + windows + " is not used: other users may write to it. This one ends"),
            std::string::npos)
      << again.Out();
  std::string id;
  ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << again.Out();
  screen.Run("xdotool windowfocus " + id + " key Return");
  EXPECT_EQ(again.Finish(kGuardMs), 1) << again.Out();
  game.Let("minimize");
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

// The game started as a player starts it, without "--multiple".
const ScreenCase kWith{.width = 1280, .height = 720, .windowManager = true, .picture = {160, 0, 960, 720},
                       .single = true};
const ScreenCase kWithout{.width = 1280, .height = 720, .windowManager = false, .picture = {160, 0, 960, 720},
                          .single = true};
INSTANTIATE_TEST_SUITE_P(Screens, SecondStartTest, ::testing::Values(kWith, kWithout), ManagerName);

}  // namespace
