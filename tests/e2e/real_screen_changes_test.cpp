// The desktop changing under the running game on real X screens, as people change it: the
// screen's resolution set anew (xrandr) and the window manager ended and started again, with
// openbox and without. After each change the game fills its monitor, or sits whole on it, the
// real pointer held to the picture's edges and no further (and put where the game draws its own
// when the picture moved under it), and clicks and keys land where they are drawn. Each wait is
// on something the screen or the program shows, polled within generous bounds.
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

// Where the game's picture lies, full screen on a screen of that size: the largest size of its
// shape, centred.
Rect PictureOn(int width, int height) {
  if ((int64_t)width * kModeHeight <= (int64_t)height * kModeWidth) {
    int h = (kModeHeight * width * 2 + kModeWidth) / (2 * kModeWidth);
    return Rect{0, (height - h) / 2, width, h};
  }
  int w = (kModeWidth * height * 2 + kModeHeight) / (2 * kModeHeight);
  return Rect{(width - w) / 2, 0, w, height};
}

// Until the screen shows the menu on `picture`, black around it; the last screenshot.
bool ShowsTheMenuOn(XScreen& screen, GameOnScreen& game, const Rect& picture, Shot& shot) {
  return Poll([&] {
    return screen.Take(shot, game.File("screen.xwd")) && MenuAt(shot, picture) && BlackAround(shot, picture);
  }, kShotEveryMs, kRedrawnMs);
}

// The first start in full screen at 1366x768 on a screen that can show more: the resolution set
// to 1280x1024 (the picture then lies between bars above and below it) with the pointer where
// the new top bar will be; then Alt+Enter to a window, and the resolution set to 800x600, which
// cannot hold the window: full screen again. Each time the picture fills the new screen, the
// pointer is on it (where the game draws its own) and held to its edges; last, a click on the
// drawn "Options" opens them.
class ResolutionChangeTest : public ScreenTest {
 protected:
  // The point of the game's screen shown at (640, 10) at the start, where the new top bar will be:
  // the game's pointer rests there before the change.
  int RestX() const { return OnGame(640, GetParam().picture.x, GetParam().picture.w, kModeWidth); }
  int RestY() const { return OnGame(10, GetParam().picture.y, GetParam().picture.h, kModeHeight); }
  // Where the pointer rests once the game is full screen again, before the click on Options, until
  // the game is active.
  static constexpr int kLastX = 700, kLastY = 100;

 private:
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate options\n" + AwaitPointerStep(2, RestX(), RestY()) +
           AwaitActiveUnderPointerSteps(2, kLastX, kLastY) + kOptionsOpenSteps;
  }
};

TEST_P(ResolutionChangeTest, FullScreenFitsTheNewScreenAndAWindowTooLargeForItGoesFullScreen) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Shot shot;
  int x = -1, y = -1;
  const int gx = RestX(), gy = RestY();
  ASSERT_TRUE(PointerRestsOn(screen, game, GetParam().picture, gx, gy)) << game.Report();
  ASSERT_TRUE(screen.SetMode(1280, 1024)) << screen.Run("xrandr");
  const Rect wide = PictureOn(1280, 1024);
  ASSERT_EQ(wide.y, 32);
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, wide, shot)) << Keep(shot, "1280x1024.png");
  // The pointer was where the bar is now: it is put on the picture, where the game draws its own.
  EXPECT_TRUE(Poll([&] {
    return screen.Pointer(x, y) && OnGame(x, wide.x, wide.w, kModeWidth) == gx &&
           OnGame(y, wide.y, wide.h, kModeHeight) == gy;
  }, 100)) << x << ", " << y;
  EXPECT_TRUE(screen.PointerHidden());
  HeldToThePicture(screen, wide);

  Rect window{};
  ASSERT_TRUE(AltEnterToAWindow(window, shot, Rect{0, 0, 1280, 1024})) << Keep(shot, "window.png");
  ASSERT_TRUE(screen.SetMode(800, 600)) << screen.Run("xrandr");
  const Rect whole{0, 0, 800, 600};
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, whole, shot)) << Keep(shot, "800x600.png");
  EXPECT_TRUE(Poll([&] { return game.Log().find("SetDisplay Forcing Fullscreen (SMALL)") != std::string::npos; }))
      << game.Log();
  HeldToThePicture(screen, whole);
  ASSERT_TRUE(ActiveUnderThePointer(screen, game, whole, kLastX, kLastY)) << game.Report();
  int ox, oy, tx, ty;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  ClickOn(screen, whole, ox, oy);
  EXPECT_TRUE(game.Locate("optionstitle", tx, ty)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, ResolutionChangeTest,
                         ::testing::Values(ScreenCase{1366, 768, true, {171, 0, 1024, 768}, {}, 24, 1920, 1080},
                                           ScreenCase{1366, 768, false, {171, 0, 1024, 768}, {}, 24, 1920, 1080}),
                         ManagerName);

// Full screen at 1280x1024 (on a screen that can show more) with the pointer resting on the
// menu's Coffee factory; the resolution set to 1024x768: the picture refits and the real pointer
// is put where the game still draws its own, on Coffee factory, where a click made without moving
// opens it.
class PointerAfterAResolutionChangeTest : public ScreenTest {
  std::string Steps() const override { return kRestOnCoffeeSteps; }
};

TEST_P(PointerAfterAResolutionChangeTest, StaysOnTheButtonItShows) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  ASSERT_TRUE(RestOnCoffee(screen, game, GetParam().picture)) << game.Report();
  ASSERT_TRUE(screen.SetMode(1024, 768)) << screen.Run("xrandr");
  const Rect whole{0, 0, 1024, 768};
  Shot shot;
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, whole, shot)) << Keep(shot, "1024x768.png");
  ClickWithoutMovingOpensTheCoffeeFactory(screen, game, whole);
}

INSTANTIATE_TEST_SUITE_P(Screens, PointerAfterAResolutionChangeTest,
                         ::testing::Values(ScreenCase{1280, 1024, true, {0, 32, 1280, 960}, {}, 24, 2560, 1600},
                                           ScreenCase{1280, 1024, false, {0, 32, 1280, 960}, {}, 24, 2560, 1600}),
                         ManagerName);

// openbox ends under the first start's full screen, starts again, is killed outright; then
// Alt+Enter gives a window without it, and openbox starts once more. Without a window manager the game
// places its window itself: full screen goes on filling the screen with the pointer held to the
// picture, and a click opens Options, which Escape closes (else the window's menu would not show,
// nor Credits open at the end). With the window manager back, full screen is its own again; and
// a window from a bare display comes into its hands framed, whole on the screen, movable and not
// full screen, where a click opens Credits. After each change the game's pointer is rested on a
// point of its own first, so that the checks meet the game once it has heard of the change.
class WindowManagerEndsTest : public ScreenTest {
 protected:
  // Points of the game's screen that the pointer does not pass on its way to each (the picture's
  // middle and edges, Options).
  struct Point {
    int x, y;
  };
  static constexpr Point kAfterEnding{200, 150}, kAfterStarting{600, 150}, kAfterKilling{200, 450};
  // A point of the X screen on the framed window once it is moved to the top left (the game's
  // pointer then counts on the screen, not on the picture).
  static constexpr Point kFramed{500, 400};

 private:
  // The menu, then Options and Credits as the test's clicks open them, the pointer rested after
  // each change; before each click, the game active.
  std::string Steps() const override {
    return kToTheMenuSteps + "frame 2 locate options\nframe 2 locate credits\n" +
           AwaitActiveUnderPointerSteps(3, kAfterEnding.x, kAfterEnding.y) + "frame 3 await window optionstitle\n" +
           AwaitPointerStep(4, kAfterStarting.x, kAfterStarting.y) +
           AwaitPointerStep(4, kAfterKilling.x, kAfterKilling.y) +
           AwaitActiveUnderPointerSteps(4, kFramed.x, kFramed.y) +
           "frame 4 await window creditstitle\nframe 4 locate creditstitle\n"
           "frame 5 await file {done}\nframe 5 quit 0\n";
  }
};

TEST_P(WindowManagerEndsTest, FullScreenStaysWholeAndTheWindowComesBackFramed) {
  const ScreenCase& c = GetParam();
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  Shot shot;
  std::string id = screen.GameWindowId();
  ASSERT_FALSE(id.empty());
  auto fullScreenState = [&] { return screen.Run("xprop -id " + id + " _NET_WM_STATE"); };
  auto fullScreenStated = [&] { return fullScreenState().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; };

  // The keyboard stays the game's: nobody else gives it a window on a bare display.
  auto focused = [&] { return Poll([&] { return screen.GameHasFocus(); }, 100); };
  ASSERT_TRUE(screen.StopWindowManager());
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, c.picture, shot)) << Keep(shot, "ended.png");
  EXPECT_TRUE(focused()) << screen.Run("xdotool getwindowfocus");
  EXPECT_TRUE(Poll([&] { return !fullScreenStated(); }, 100)) << fullScreenState();
  ASSERT_TRUE(ActiveUnderThePointer(screen, game, c.picture, kAfterEnding.x, kAfterEnding.y)) << game.Report();
  HeldToThePicture(screen, c.picture);
  int ox, oy, cx, cy, tx, ty;
  ASSERT_TRUE(game.Locate("options", ox, oy)) << game.Report();
  ASSERT_TRUE(game.Locate("credits", cx, cy)) << game.Report();
  ClickOn(screen, c.picture, ox, oy);
  ASSERT_TRUE(Poll([&] { return game.Report().find("await window optionstitle") != std::string::npos; }))
      << game.Report();
  screen.Run("xdotool key Escape");

  ASSERT_TRUE(screen.StartWindowManager());
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, c.picture, shot)) << Keep(shot, "again.png");
  EXPECT_TRUE(Poll(fullScreenStated, 100)) << fullScreenState();
  // openbox gives the keyboard back in its own time.
  EXPECT_TRUE(focused()) << screen.Run("xdotool getwindowfocus");
  ASSERT_TRUE(PointerRestsOn(screen, game, c.picture, kAfterStarting.x, kAfterStarting.y)) << game.Report();
  HeldToThePicture(screen, c.picture);

  // Killed outright this time: it leaves its names on the root window behind.
  ASSERT_TRUE(screen.StopWindowManager(SIGKILL));
  ASSERT_TRUE(ShowsTheMenuOn(screen, game, c.picture, shot)) << Keep(shot, "killed.png");
  ASSERT_TRUE(focused()) << screen.Run("xdotool getwindowfocus");
  ASSERT_TRUE(PointerRestsOn(screen, game, c.picture, kAfterKilling.x, kAfterKilling.y)) << game.Report();
  HeldToThePicture(screen, c.picture);
  Rect window{};
  ASSERT_TRUE(AltEnterToAWindow(window, shot)) << Keep(shot, "bare.png");
  ASSERT_TRUE(screen.StartWindowManager());
  // Framed: the caption above the client area.
  ASSERT_TRUE(Poll([&] {
    return screen.GameWindow(window) && window.w == kModeWidth && window.h == kModeHeight && window.x >= 0 &&
           window.y >= 4 && window.x + window.w <= c.width && window.y + window.h <= c.height &&
           screen.Take(shot, game.File("screen.xwd")) && shot.At(window.x + kModeWidth / 2, window.y - 4) != 0xFF000000u;
  }, kShotEveryMs)) << Keep(shot, "framed.png") << window.x << ", " << window.y;
  EXPECT_FALSE(fullScreenStated()) << fullScreenState();
  screen.Run("xdotool windowmove " + id + " 100 50");
  ASSERT_TRUE(Poll([&] { return screen.GameWindow(window) && window.x < 110 && window.y < 80; }, 100))
      << window.x << ", " << window.y;
  ASSERT_TRUE(ActiveUnderThePointer(screen, game, Rect{0, 0, kModeWidth, kModeHeight}, kFramed.x, kFramed.y, 2))
      << game.Report();
  Click(screen, window.x + cx, window.y + cy);
  EXPECT_TRUE(game.Locate("creditstitle", tx, ty)) << game.Report();
  EXPECT_EQ(game.Finish(), 0) << game.Out();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerEndsTest,
                         ::testing::Values(ScreenCase{1280, 720, true, {160, 0, 960, 720}}), ManagerName);

}  // namespace
