// The real keyboard on a real X screen (Xvfb 1280x720, with openbox and without a window
// manager), as a quick hand on a busy machine meets the game, on the keyboard layouts players
// type names with: at the first start, "Ada" typed in the name field on a US layout, the layout
// then switched (setxkbmap), a Ctrl chord pressed and let go while the game is held still, so
// that the whole chord waits for it and is heard in one go, then a name typed on that layout and
// Enter. Ctrl+A selects "Ada" by its key on every layout and types nothing over it, nor does
// Ctrl+S (the Russian layout's "ы" key), so the player is named as typed.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

struct KeyboardCase {
  bool windowManager;
  const char* layout;
  const char* chord;  // xdotool's
  const char* typed;  // after the chord, on the layout
  const char* name;   // the player's
};

void PrintTo(const KeyboardCase& c, std::ostream* out) {
  *out << c.layout << ", " << c.chord << (c.windowManager ? ", with openbox" : ", without a window manager");
}

class KeyboardTest : public ::testing::TestWithParam<KeyboardCase> {};

// The first start's name entry: where the pointer is, then, once the test has typed and moved
// the pointer (which X tells after the keys), the field's text; then the menu.
const std::string kSteps =
    "frame 1 await window nameentry\nframe 1 locate nameentry\nframe 1 cursor\n"
    "frame 1 await file {typed}\nframe 1 await cursor\nframe 1 read nameentry\n"
    "frame 2 await window factory\nframe 2 locate factory\n"
    "frame 3 await file {done}\nframe 3 quit 0\n";

TEST_P(KeyboardTest, ACtrlChordHeardInOneGoTypesNoLetter) {
  const KeyboardCase& c = GetParam();
  if (!HaveTools(c.windowManager) || !Have("setxkbmap"))
    GTEST_SKIP() << "needs Xvfb, xdotool, xwd, openbox and setxkbmap (scripts/setup)";
  XScreen screen(1280, 720, c.windowManager);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  GameOnScreen game(screen, kSteps);
  int x, y;
  ASSERT_TRUE(game.Locate("nameentry", x, y)) << game.Out() << game.Report();
  ASSERT_TRUE(game.Reported("cursor at ", x, y)) << game.Report();
  ASSERT_TRUE(Poll([&] { return screen.GameHasFocus(); }, 100)) << screen.Run("xdotool getwindowfocus");
  screen.Run("xdotool type --delay 20 Ada");
  // Xlib reads a key with the layout it has when the key is read: "Ada" is in before the switch.
  ASSERT_TRUE(screen.Pointer(x, y));
  screen.Run("xdotool mousemove_relative -- " + std::string(x < screen.Width() / 2 ? "48" : "-48") + " 0");
  game.Let("typed");
  std::string report;
  ASSERT_TRUE(Poll([&] { return (report = game.Report()).find("read nameentry: ") != std::string::npos; }))
      << report;
  ASSERT_NE(report.find("read nameentry: Ada\n"), std::string::npos) << report;
  screen.Run(std::string("setxkbmap -layout ") + c.layout);

  game.Hold(true);
  screen.Run(std::string("xdotool key ") + c.chord);
  game.Hold(false);
  if (*c.typed) screen.Run(std::string("xdotool type --delay 20 ") + c.typed);
  screen.Run("xdotool key Return");
  ASSERT_TRUE(game.Locate("factory", x, y)) << game.Out() << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
  std::string prefs =
      RunTool("prefsdump", "Rk47vbnwJAAA " + game.File("appdata/Kestrune/quillomer-lorvane-design/prefs.dat") + " 2>&1")
          .out;
  EXPECT_NE(prefs.find(std::string("\n    name = ") + c.name + "\n"), std::string::npos) << prefs;
}

const KeyboardCase kCases[] = {
    {true, "us", "ctrl+a", "Bo", "Bo"},
    {false, "us", "ctrl+a", "Bo", "Bo"},
    {true, "ru", "ctrl+Cyrillic_ef", "Бо", "Бо"},
    {false, "ru", "ctrl+Cyrillic_ef", "Бо", "Бо"},
    {true, "ru", "ctrl+Cyrillic_yeru", "", "Ada"},
    {false, "ru", "ctrl+Cyrillic_yeru", "", "Ada"},
    {true, "gr", "ctrl+Greek_alpha", "Βο", "Βο"},
    {false, "gr", "ctrl+Greek_alpha", "Βο", "Βο"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyboardCase>& info) {
                           const KeyboardCase& c = info.param;
                           return std::string(c.layout) + "_Ctrl" + (c.chord + 5) + "_" +
                                  (c.windowManager ? "WithAWindowManager" : "WithoutAWindowManager");
                         });

}  // namespace
