// The game's X window taken away under it at the menu of a first start: destroyed by another
// program (xdotool windowclose) in full screen or in a window, under openbox and on a bare
// display, its client killed (xdotool windowkill), or gone with the X server (killed, as a crash
// ends it). The game ends by itself, its log says why, and it saves as at any end: the first
// player's save whole on disk and the preferences naming it; and, an end that goes right, it says
// no X error on standard error.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

struct Loss {
  const char* name;
  ScreenCase screen;
  bool windowed;     // Alt+Enter to a window first, else the first start's full screen
  const char* loss;  // the xdotool command run on the game's window; null: the X server killed
  const char* line;  // of the log, saying why the game ended
};

void PrintTo(const Loss& l, std::ostream* out) { *out << l.name; }

class LostTest : public ::testing::TestWithParam<Loss> {};

TEST_P(LostTest, TheGameEndsByItselfAndSaves) {
  const Loss& loss = GetParam();
  const ScreenCase& c = loss.screen;
  if (!HaveTools(c.windowManager)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  FirstStart start;
  // At the menu the script waits for what never comes: only the loss ends the game.
  ASSERT_TRUE(ToTheMenu(c, start, kToTheMenuSteps + "frame 3 await file {never}\n"));
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  if (loss.windowed) {
    Rect window;
    Shot shot;
    ASSERT_TRUE(AltEnterToAWindow(c, start, window, shot)) << Keep(shot, "window.png");
  }
  if (loss.loss) {
    std::string id = screen.GameWindowId();
    ASSERT_FALSE(id.empty());
    screen.Run(std::string("xdotool ") + loss.loss + " " + id);
  } else {
    screen.KillServer();
  }
  EXPECT_EQ(game.Ends(), 0) << game.Out();
  EXPECT_EQ(Count(game.Out(), "X error:"), 0) << game.Out();
  std::string log = game.Log();
  EXPECT_NE(log.find(loss.line), std::string::npos) << log;
  std::string folder = game.File("appdata/Kestrune/quillomer-lorvane-design");
  std::string save = ReadHostFile(folder + "/ada.quill3");
  EXPECT_EQ(save.rfind("quill3 save 2\n", 0), 0u) << save;
  EXPECT_NE(save.find("\nquill3 end\n"), std::string::npos) << "the save was written whole\n" << save;
  for (const char* line : {"money=n:500", "supply.cocoa=n:8", "quest=s:first_steps"})
    EXPECT_NE(save.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << save;
  std::string prefs = RunTool("prefsdump", "Rk47vbnwJAAA " + folder + "/prefs.dat 2>&1").out;
  EXPECT_NE(prefs.find("savegame = Ada"), std::string::npos) << prefs;
}

constexpr const char* kDestroyed = "The window was destroyed from outside the program";
constexpr const char* kDisplayGone = "The session is ending (the display is gone)";
const ScreenCase k1024WithOpenbox{1024, 768, true, {0, 0, 1024, 768}};
const ScreenCase k1024Bare{1024, 768, false, {0, 0, 1024, 768}};
const ScreenCase k1280WithOpenbox{1280, 720, true, {160, 0, 960, 720}};
const ScreenCase k1280Bare{1280, 720, false, {160, 0, 960, 720}};

INSTANTIATE_TEST_SUITE_P(
    Lost, LostTest,
    ::testing::Values(Loss{"FullScreenWindowDestroyed", k1024WithOpenbox, false, "windowclose", kDestroyed},
                      Loss{"FullScreenWindowDestroyedBare", k1280Bare, false, "windowclose", kDestroyed},
                      Loss{"WindowDestroyed", k1280WithOpenbox, true, "windowclose", kDestroyed},
                      Loss{"WindowDestroyedBare", k1024Bare, true, "windowclose", kDestroyed},
                      Loss{"ClientKilled", k1280WithOpenbox, false, "windowkill", kDisplayGone},
                      Loss{"ServerKilled", k1024Bare, false, nullptr, kDisplayGone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
