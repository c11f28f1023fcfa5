// The game's X window taken away under it at the menu of a first start: destroyed by another
// program (xdotool windowclose, under openbox) or gone with the X server (killed, as a crash
// ends it). The game ends by itself, its log says why, and it saves as at any end: the first
// player's save whole on disk and the preferences naming it.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

struct Loss {
  const char* name;
  bool windowManager;
  bool serverKilled;  // else the window is destroyed
  const char* line;   // of the log, saying why the game ended
};

void PrintTo(const Loss& l, std::ostream* out) { *out << l.name; }

class LostTest : public ::testing::TestWithParam<Loss> {};

TEST_P(LostTest, TheGameEndsByItselfAndSaves) {
  const Loss& loss = GetParam();
  if (!HaveTools(loss.windowManager)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  const ScreenCase c{1024, 768, loss.windowManager, {0, 0, 1024, 768}};
  FirstStart start;
  // At the menu the script waits for what never comes: only the loss ends the game.
  ASSERT_TRUE(ToTheMenu(c, start, kToTheMenuSteps + "frame 3 await file {never}\n"));
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  if (loss.serverKilled) {
    screen.KillServer();
  } else {
    std::string id = screen.GameWindowId();
    ASSERT_FALSE(id.empty());
    screen.Run("xdotool windowclose " + id);
  }
  EXPECT_EQ(game.Ends(), 0) << game.Out();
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

INSTANTIATE_TEST_SUITE_P(
    Lost, LostTest,
    ::testing::Values(Loss{"WindowDestroyed", true, false, "The window was destroyed from outside the program"},
                      Loss{"ServerKilled", false, true, "The session is ending (the display is gone)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
