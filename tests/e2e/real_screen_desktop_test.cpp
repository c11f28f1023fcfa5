// The game's window on a desktop, as a person meets it under the openbox window manager on a
// 1280x720 X screen, read as a person sees it (xwd) and driven with the real pointer (xdotool).
// Minimised and brought back, or left on another virtual desktop and found again, in a window
// and in full screen: the game goes on unseen without failing or setting up its display, and
// the moment it is back its picture is live (a click opens the factory, which the screen shows).
// Dragged partly past the left or the top edge, its window shows the whole picture where it
// lies, draws the pointer where the real one is and takes clicks where it draws them.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

const ScreenCase kScreen{1280, 720, true, {160, 0, 960, 720}};

// A first start on the screen, taken to the menu with the test's own steps.
template <class Param>
class DesktopTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if (!HaveTools(true) || !Have("wmctrl") || !Have("xwininfo"))
      GTEST_SKIP() << "needs Xvfb, xdotool, xwd, xwininfo, wmctrl and openbox (scripts/setup)";
    ASSERT_TRUE(ToTheMenu(kScreen, start, Steps()));
  }
  virtual std::string Steps() const = 0;
  FirstStart start;
};

// How the game's window leaves the screen and comes back, and what the game sees of it: a
// minimised window (the window manager iconifies it), or the focus gone to another desktop (on
// which the window manager unmaps it).
struct Away {
  const char* name;
  bool fullScreen;
  const char* leave;  // commands run on the screen; "{id}" is the game's X window
  const char* back;
  const char* gone;  // the harness's states of the window while it is away and once it is back
  const char* there;
};

void PrintTo(const Away& a, std::ostream* out) { *out << a.name; }

const Away kMinimisedWindow{"MinimisedWindow", false, "xdotool windowminimize {id}",
                            "xdotool windowmap {id} windowactivate {id}", "minimized", "restored"};
const Away kWindowOnAnotherDesktop{"WindowOnAnotherDesktop", false, "wmctrl -s 1", "wmctrl -s 0", "background",
                                   "foreground"};

// Two points of the menu's background, away from its buttons (client coordinates).
constexpr int kQuietX = 618, kQuietY1 = 526, kQuietY2 = 226;

// The game draws its pointer where the real one is on its window at `window`: two screenshots
// with the pointer at two places differ only about those places (taken until the game has drawn
// it at each).
void ExpectThePointerDrawnWhereItIs(const XScreen& screen, GameOnScreen& game, const Rect& window) {
  std::pair<int, int> one{window.x + kQuietX, window.y + kQuietY1}, two{window.x + kQuietX, window.y + kQuietY2};
  Shot first, second;
  std::string why;
  EXPECT_TRUE(Poll([&] {
    MoveTo(screen, one.first, one.second);
    if (!screen.Take(first, game.File("screen.xwd"))) return false;
    MoveTo(screen, two.first, two.second);
    why.clear();
    return screen.Take(second, game.File("screen.xwd")) && DiffersOnlyAtPointers(first, second, {one, two}, why);
  }, kShotEveryMs)) << why << Keep(first, "first.png") << Keep(second, "second.png");
}

class AwayTest : public DesktopTest<Away> {
  // The game sees its window go, plays on unseen for a while, and once it is back opens the
  // factory at a click and captures the frame it presents there.
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 3 await file {away}\nframe 4 await " + GetParam().gone +
           "\nframe 40 cursor\nframe 41 await " + GetParam().there +
           "\nframe 42 await foreground\nframe 43 cursor\n"
           "frame 44 await window start\nframe 64 capture {factory.png}\nframe 64 locate start\n"
           "frame 65 await file {done}\nframe 65 quit 0\n";
  }
};

TEST_P(AwayTest, TheGameGoesOnUnseenAndItsPictureIsLiveWhenItIsBack) {
  const Away& away = GetParam();
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  Rect picture = kScreen.picture;
  Shot shot;
  if (!away.fullScreen) {
    ASSERT_TRUE(AltEnterToAWindow(kScreen, start, picture, shot)) << Keep(shot, "window.png");
  }
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  int setUps = Count(game.Log(), "Device identifier");
  game.Let("away");
  screen.Run(ForWindow(away.leave, id));
  ASSERT_TRUE(Poll([&] { return screen.Take(shot, game.File("screen.xwd")) && !MenuAt(shot, picture); },
                   kShotEveryMs))
      << Keep(shot, "away.png");
  // The game has played on for a while off the screen, which still does not show it.
  int x, y;
  ASSERT_TRUE(game.Reported("cursor at ", x, y)) << game.Report();
  ASSERT_TRUE(screen.Take(shot, game.File("screen.xwd")));
  EXPECT_FALSE(MenuAt(shot, picture)) << "the game came back by itself" << Keep(shot, "away.png");
  // Back, the menu shows again, also about the factory button in the screen's middle, where the
  // window manager shows the desktop's name for a moment after a switch (a click there goes to it).
  screen.Run(ForWindow(away.back, id));
  ASSERT_TRUE(Poll([&] {
    return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, picture) &&
           MenuAt(shot, picture, start.fy - 16, start.fy + 16);
  }, kShotEveryMs)) << Keep(shot, "back.png") << game.Report();
  // The picture is live: a click where the factory button is drawn opens the factory, and the
  // screen shows what the game presents there. (A click that brings back a window in the
  // background only brings it back: the click waits for the window manager to do that.)
  ASSERT_TRUE(game.Reported("cursor at ", x, y, 2)) << game.Report();
  Click(screen, OnScreen(start.fx, picture.x, picture.w, kModeWidth),
        OnScreen(start.fy, picture.y, picture.h, kModeHeight));
  ASSERT_TRUE(game.Locate("start", x, y)) << game.Out() << game.Report();
  std::vector<uint32_t> factory;
  ASSERT_TRUE(ReadFrame(game.File("factory.png"), factory));
  EXPECT_TRUE(Poll([&] { return screen.Take(shot, game.File("screen.xwd")) && FrameAt(shot, picture, factory); },
                   kShotEveryMs))
      << Keep(shot, "factory.png");
  EXPECT_EQ(game.Finish(), 0) << game.Out();
  std::string log = game.Log();
  EXPECT_EQ(log.find("DX Error"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "Device identifier"), setUps) << "the display was set up again\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, AwayTest,
    ::testing::Values(kMinimisedWindow,
                      Away{"MinimisedFullScreen", true, "xdotool windowminimize {id}",
                           "xdotool windowmap {id} windowactivate {id}", "minimized", "restored"},
                      kWindowOnAnotherDesktop,
                      Away{"FullScreenOnAnotherDesktop", true, "wmctrl -s 1", "wmctrl -s 0", "background",
                           "foreground"}),
    [](const auto& info) { return std::string(info.param.name); });

// A window minimised, or left on another desktop, and moved the moment it is back, before the
// game has had a turn to see it back (it is busy with a slow frame then): it stays where it was
// moved, and the game knows it there (its pointer drawn where the real one is, a click taken
// where it is drawn).
class MovedAsItComesBackTest : public DesktopTest<Away> {
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate options\nframe 3 await file {away}\nframe 4 await " + GetParam().gone +
           "\nframe 5 stall file {moved}\nframe 6 await " + GetParam().there +
           "\nframe 7 await foreground\nframe 30 cursor\n"
           "frame 31 await window optionstitle\nframe 31 locate optionstitle\n"
           "frame 32 await file {done}\nframe 32 quit 0\n";
  }
};

TEST_P(MovedAsItComesBackTest, StaysWhereItWasMoved) {
  const Away& away = GetParam();
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  Rect window{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(kScreen, start, window, shot)) << Keep(shot, "window.png");
  const Rect before = window;
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  // Past the second after leaving full screen in which the game places its window itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  game.Let("away");
  screen.Run(ForWindow(away.leave, id));
  ASSERT_TRUE(Poll([&] { return game.Report().find("stall ") != std::string::npos; })) << game.Report();
  // Back where it was (the window manager may draw its way back from the icon first), then
  // moved: the frame's corner to (100, 50).
  screen.Run(ForWindow(away.back, id));
  ASSERT_TRUE(Poll([&] { return screen.WindowAt(id, window) && window.x == before.x && window.y == before.y; }))
      << screen.Run("xwininfo -id " + id);
  const int toX = 100, toY = 50;
  auto moved = [&] {
    return screen.WindowAt(id, window) && std::abs(window.x - toX) <= 8 && window.y >= toY && window.y <= toY + 40;
  };
  screen.Run("xdotool windowmove " + id + " " + std::to_string(toX) + " " + std::to_string(toY));
  ASSERT_TRUE(Poll(moved)) << screen.Run("xwininfo -id " + id);
  game.Let("moved");
  // The game has taken the window back and played on a while: the window is still there.
  int x, y;
  ASSERT_TRUE(game.Reported("cursor at ", x, y)) << game.Report();
  EXPECT_TRUE(moved()) << "the move was undone: " << screen.Run("xwininfo -id " + id);
  // The game knows where its window went.
  ExpectThePointerDrawnWhereItIs(screen, game, window);
  EXPECT_TRUE(ClickOptions(screen, game, window.x, window.y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, MovedAsItComesBackTest,
    ::testing::Values(kMinimisedWindow, kWindowOnAnotherDesktop),
    [](const auto& info) { return std::string(info.param.name); });

// Where the window is dragged (xdotool windowmove: its frame's corner).
struct Place {
  const char* name;
  int x, y;
};

void PrintTo(const Place& p, std::ostream* out) { *out << p.name << " (" << p.x << ", " << p.y << ")"; }

class PastTheEdgeTest : public DesktopTest<Place> {
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate credits\n"
                             "frame 3 await window creditstitle\nframe 3 locate creditstitle\n"
                             "frame 4 await file {done}\nframe 4 quit 0\n";
  }
};

TEST_P(PastTheEdgeTest, TheWindowShowsItsWholePictureAndTakesClicksWhereItIsDrawn) {
  const Place& place = GetParam();
  XScreen& screen = *start.screen;
  GameOnScreen& game = *start.game;
  Rect window{};
  Shot shot;
  ASSERT_TRUE(AltEnterToAWindow(kScreen, start, window, shot)) << Keep(shot, "window.png");
  int bx, by;
  ASSERT_TRUE(game.Locate("credits", bx, by)) << game.Report();
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  // For a second after it leaves full screen the game puts its window back where it has it (the
  // window manager places a window anew then): a person drags it later, once that has passed.
  // That second runs on the real clock, and began before the window showed the menu.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  screen.Run("xdotool windowmove " + id + " " + std::to_string(place.x) + " " + std::to_string(place.y));
  ASSERT_TRUE(Poll([&] {
    return screen.WindowAt(id, window) && (place.x < 0) == (window.x < 0) && (place.y < 0) == (window.y < 0);
  })) << screen.Run("xwininfo -id " + id);
  Rect picture{window.x, window.y, kModeWidth, kModeHeight};
  EXPECT_TRUE(Poll([&] { return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, picture); }, kShotEveryMs))
      << Keep(shot, "moved.png") << "window at " << window.x << ", " << window.y;
  ExpectThePointerDrawnWhereItIs(screen, game, window);
  int x, y;
  // A click where "Credits" is drawn opens the credits.
  Click(screen, window.x + bx, window.y + by);
  EXPECT_TRUE(game.Locate("creditstitle", x, y)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Desktop, PastTheEdgeTest,
                         ::testing::Values(Place{"PastTheLeftEdge", -200, 60}, Place{"PastTheTopEdge", 300, -150}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
