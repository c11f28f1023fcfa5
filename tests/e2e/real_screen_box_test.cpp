// A message box on a real X screen (Xvfb, with openbox or without a window manager): the game
// started by a person (no script drives it) in too little memory to start says so in a box of
// its own on the screen, and ends when the person has read it and pressed Enter, not before.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

class BoxTest : public ::testing::TestWithParam<bool> {};

TEST_P(BoxTest, ShortOfMemoryAtTheStartTheBoxWaitsForThePerson) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  bool windowManager = GetParam();
  if (!HaveTools(windowManager)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  XScreen screen(1024, 768, windowManager);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  TempFolder data;
  // Room for the program and its libraries, none for the game's start.
  std::string env = "env -u SDL_VIDEODRIVER -u ORVELLA_HARNESS_SCRIPT SDL_AUDIODRIVER=dummy DISPLAY=" +
                    screen.Display() + " ORVELLA_APPDATA_DIR=" + data.File("appdata") +
                    " ORVELLA_COMMON_APPDATA_DIR=" + data.File("common") + " ORVELLA_DESKTOP_DIR=" +
                    data.File("desktop") + " XDG_RUNTIME_DIR=" + data.Path() + " prlimit --as=80000000 -- ";
  RunningTool game(RunningTool::Command{env + ToolPath("quillomer-lorvane") + " --multiple"});
  ASSERT_TRUE(game.WaitForOutput("[message box] ", kGuardMs)) << game.Out();
  EXPECT_NE(game.Out().find("The game ran out of memory and has to close."), std::string::npos) << game.Out();
  // The box: the window of that title without the game's class (xdotool's search passes it by).
  std::string id;
  ASSERT_TRUE(Poll([&] {
    std::istringstream tree(screen.Run("xwininfo -root -tree"));
    for (std::string line; std::getline(tree, line);)
      if (line.find("\"Quillomer Lorvane\": ()") != std::string::npos) std::istringstream(line) >> id;
    return !id.empty();
  })) << game.Out();
  Rect box{};
  ASSERT_TRUE(screen.WindowAt(id, box));
  EXPECT_GE(box.x, 0);
  EXPECT_LE(box.x + box.w, screen.Width());
  // The box is drawn (not the bare black of the screen under it) once X has it shown.
  Shot shot;
  auto drawn = [&] {
    if (!screen.Take(shot, data.File("box.xwd"))) return false;
    int n = 0, all = 0;
    for (int y = box.y; y < box.y + box.h; y += 4)
      for (int x = box.x; x < box.x + box.w; x += 4, all++) n += (shot.At(x, y) & 0xFFFFFF) != 0;
    return n > all / 2;
  };
  EXPECT_TRUE(Poll(drawn, kShotEveryMs));
  // Shown, it waits for the person.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::kill(game.Pid(), 0), 0) << "the program ended with the box unread";
  // The keyboard given to it, as a click on it would.
  screen.Run("xdotool windowfocus " + id + " key Return");
  EXPECT_EQ(game.Finish(kGuardMs), 1) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, BoxTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithOpenbox" : "WithoutAWindowManager"); });

}  // namespace
