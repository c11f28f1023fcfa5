// The game started a second time while it runs on a real X screen (Xvfb with openbox or without
// a window manager), as a player starts it again from a menu or a terminal: with another
// program's window active above it, and with the game minimised, the second start ends at once
// and the first comes to the front of the screen with the keyboard. Started by a person where the
// windows' folder of the runtime folder became writable by all, it cannot reach the first's
// window: it says so in a box on top of the full-screen game, drawn there, with the keyboard, and
// ends with 1 at Enter, or when the first ends, its box gone with it; started while the first is
// still starting, its box stays on top as the first's full-screen window comes. Started twice at
// once, as a double-click starts it (also with the first held before its window until the second
// waits for it), the second ends with 0 and the first is in front with the keyboard; where the
// first's window does not come as long as a start takes, the second's box says so, shown, and
// goes when the window comes (brought forward) or when the first ends (the second goes on as the
// game). The copies have a runtime folder of their own, where no other game runs. Each wait is on
// something the screen or X shows, polled within a guard of real time fit for it (real_screen.h).
#include <signal.h>
#include <unistd.h>

#include <map>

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

// The program started on the screen, on the folders given, as a person starts it (no script, so
// its boxes are shown), or with the harness's variables `harness`, on the system's clock.
std::string AsAPerson(const XScreen& screen, const std::string& appdata, const std::string& common,
                      const std::string& desktop, const std::string& runtime, const std::string& harness = "") {
  return "env -u SDL_VIDEODRIVER -u ORVELLA_HARNESS_SCRIPT -u ORVELLA_HARNESS_REPORT -u ORVELLA_HARNESS_MANUAL_CLOCK " +
         harness + " SDL_AUDIODRIVER=dummy DISPLAY=" + screen.Display() + " ORVELLA_APPDATA_DIR=" + appdata +
         " ORVELLA_COMMON_APPDATA_DIR=" + common + " ORVELLA_DESKTOP_DIR=" + desktop + " XDG_RUNTIME_DIR=" + runtime +
         " " + ToolPath("quillomer-lorvane");
}

// The ids of a list of X windows as xprop gives them ("... # 0x400002, 0xe00002").
std::vector<unsigned long> WindowIds(const std::string& listed) {
  std::vector<unsigned long> ids;
  size_t at = listed.find('#');
  for (at = listed.find("0x", at); at != std::string::npos; at = listed.find("0x", at + 2))
    ids.push_back(std::strtoul(listed.c_str() + at, nullptr, 16));
  return ids;
}

// The box's X window `id` lies on top with the keyboard: the window manager lists it last in its
// stacking order and active, or, without one, X has it above the game's window (xwininfo lists
// the top first) and gives it the focus; and the screen shows it, SDL's box's grey over most of
// its place.
bool BoxOnTop(const XScreen& screen, bool windowManager, const std::string& id, Shot& shot, const std::string& file,
              std::string& why) {
  const unsigned long box = std::strtoul(id.c_str(), nullptr, 16);
  if (windowManager) {
    std::vector<unsigned long> stacking = WindowIds(screen.Run("xprop -root _NET_CLIENT_LIST_STACKING"));
    std::vector<unsigned long> active = WindowIds(screen.Run("xprop -root _NET_ACTIVE_WINDOW"));
    if (stacking.empty() || stacking.back() != box || active != std::vector<unsigned long>{box}) {
      why = "not on top: " + screen.Run("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW");
      return false;
    }
  } else {
    std::istringstream children(screen.Run("xwininfo -root -children"));
    std::string line, first;
    while (first.empty() && std::getline(children, line))
      if (line.find("\"Quillomer Lorvane\"") != std::string::npos) std::istringstream(line) >> first;
    if (std::strtoul(first.c_str(), nullptr, 16) != box ||
        std::strtoul(screen.Run("xdotool getwindowfocus").c_str(), nullptr, 10) != box) {
      why = "not on top with the keyboard: " + screen.Run("xwininfo -root -children") +
            screen.Run("xdotool getwindowfocus");
      return false;
    }
  }
  Rect r;
  if (!screen.WindowAt(id, r) || !screen.Take(shot, file)) {
    why = "no place or screenshot";
    return false;
  }
  int grey = 0, all = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, shot.height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, shot.width); ++x, ++all) grey += shot.At(x, y) == 0xFF383635u;
  if (all == 0 || grey < all * 7 / 10) {
    why = "its place shows " + std::to_string(grey) + " of " + std::to_string(all) + " pixels of the box";
    return false;
  }
  return true;
}

TEST_P(SecondStartTest, ThatCannotReachTheFirstsWindowSaysSoInABox) {
  XScreen& screen = Screen();
  GameOnScreen& game = Game();
  const std::string windows = game.File("runtime/orvella-windows-" + std::to_string((unsigned)getuid()));
  std::filesystem::permissions(windows, std::filesystem::perms::all);
  const std::string person =
      AsAPerson(screen, game.File("appdata"), game.File("common"), game.File("desktop"), game.File("runtime"));
  // Answered at Enter, then shown again, and gone as the first ends.
  for (bool firstEnds : {false, true}) {
    SCOPED_TRACE(firstEnds ? "the first ends" : "Enter");
    RunningTool again(RunningTool::Command{person});
    ASSERT_TRUE(again.WaitForOutput("[message box] Quillomer Lorvane: The game is already running", kSeenMs))
        << again.Out();
    EXPECT_NE(again.Out().find("Another copy of the game is running, but its window cannot be brought forward: the "
                               "folder " + windows + " is not used: other users may write to it. This one ends"),
              std::string::npos)
        << again.Out();
    std::string id, why;
    ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << again.Out();
    Shot shot;
    EXPECT_TRUE(Poll([&] { return BoxOnTop(screen, GetParam().windowManager, id, shot, game.File("screen.xwd"), why); },
                     kShotEveryMs))
        << why << Keep(shot, "box.png");
    if (!firstEnds) {
      screen.Run("xdotool windowfocus " + id + " key Return");
      EXPECT_EQ(again.Finish(kSeenMs), 1) << again.Out();
      continue;
    }
    game.Let("minimize");
    EXPECT_EQ(game.Finish(), 0) << game.Out();
    ASSERT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed";
    EXPECT_EQ(again.Finish(kSeenMs), 1) << again.Out();
    EXPECT_NE(again.Out().find("The other copy of the game has ended: this one ends too"), std::string::npos)
        << again.Out();
  }
}

// The game started as a player starts it, without "--multiple".
const ScreenCase kWith{.width = 1280, .height = 720, .windowManager = true, .picture = {160, 0, 960, 720},
                       .single = true};
const ScreenCase kWithout{.width = 1280, .height = 720, .windowManager = false, .picture = {160, 0, 960, 720},
                          .single = true};
INSTANTIATE_TEST_SUITE_P(Screens, SecondStartTest, ::testing::Values(kWith, kWithout), ManagerName);

// Copies of the game started on one screen and one set of folders, without "--multiple", on the
// system's clock (a second start waits on it for the first's window): under the harness with a
// script of their own ("{NAME}" naming the file NAME of the run's folder), or as a person starts
// the game.
class Copies {
 public:
  explicit Copies(const XScreen& screen) : mScreen(screen) {
    std::filesystem::create_directories(File("runtime"));
    std::filesystem::permissions(File("runtime"), std::filesystem::perms::owner_all);
  }

  // Starts the copy `name` under `steps` (its report in "NAME-report.txt"), or as a person
  // without them.
  RunningTool& Start(const std::string& name, std::string steps = "") {
    std::string harness;
    if (!steps.empty()) {
      for (size_t at; (at = steps.find('{')) != std::string::npos;) {
        size_t end = steps.find('}', at);
        steps.replace(at, end - at + 1, File(steps.substr(at + 1, end - at - 1)));
      }
      std::ofstream(File(name + ".txt")) << steps;
      harness = "ORVELLA_HARNESS_SCRIPT=" + File(name + ".txt") + " ORVELLA_HARNESS_REPORT=" + File(name + "-report.txt");
    }
    auto& copy = mCopies[name];
    copy = std::make_unique<RunningTool>(RunningTool::Command{
        AsAPerson(mScreen, File("appdata"), File("common"), File("desktop"), File("runtime"), harness)});
    return *copy;
  }

  RunningTool& operator[](const std::string& name) { return *mCopies.at(name); }
  std::string Report(const std::string& name) const { return ReadHostFile(File(name + "-report.txt")); }
  std::string File(const std::string& name) const { return mData.File(name); }
  void Let(const std::string& name) const { std::ofstream(File(name)) << name; }

 private:
  const XScreen& mScreen;
  TempFolder mData;
  std::map<std::string, std::unique_ptr<RunningTool>> mCopies;
};

constexpr const char* kWaits = "this one waits for it";
// The wait for a second's box saying the first's window is not there yet: a second waits for the
// window that long (20 s, as long as a start takes on a loaded machine) before it says so.
constexpr int kNotThereYetMs = 20000 + kSeenMs;
// A first start's script to the menu, then its end when the test says so.
const std::string kMenuThenDone = kToTheMenuSteps + "frame 3 await file {done}\nframe 3 quit 0\n";
// The same, held at the start of its window until the test lets it go.
const std::string kHeldBeforeItsWindow = "at window stall file {go}\n" + kMenuThenDone;

class StartedTwiceTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    if (!HaveTools(GetParam().windowManager)) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  }

  // A screen of its own and fresh folders, for each case; false when the screen is not there.
  bool Fresh() {
    copies.reset();
    screen = std::make_unique<XScreen>(GetParam().width, GetParam().height, GetParam().windowManager);
    EXPECT_TRUE(screen->Ready()) << screen->Log();
    copies = std::make_unique<Copies>(*screen);
    return screen->Ready();
  }

  // The game's window is in front in full screen with the keyboard: its picture on the case's
  // place, nothing else on the screen, and X's focus. For the copy `name` under the harness, the
  // name typed there once the name dialog is up (a first start's) brings the menu there.
  void InFrontWithTheKeyboard(const std::string& name = "") {
    // Without the focus, what follows cannot hold either.
    ASSERT_TRUE(Poll([&] { return screen->GameHasFocus(); }, 100)) << screen->Run("xdotool getwindowfocus");
    const Rect& picture = GetParam().picture;
    Shot shot;
    if (name.empty()) {
      EXPECT_TRUE(Poll([&] {
        return screen->Take(shot, copies->File("screen.xwd")) && BlackAround(shot, picture) &&
               shot.At(picture.x + picture.w / 2, picture.y + picture.h / 2) != 0xFF000000u;
      }, kShotEveryMs)) << Keep(shot, "shown.png");
      return;
    }
    ASSERT_TRUE(Poll([&] { return copies->Report(name).find("locate nameentry") != std::string::npos; }))
        << copies->Report(name);
    screen->Run("xdotool type --delay 20 Ada");
    screen->Run("xdotool key Return");
    EXPECT_TRUE(Poll([&] {
      return screen->Take(shot, copies->File("screen.xwd")) && MenuAt(shot, picture) && BlackAround(shot, picture);
    }, kShotEveryMs)) << Keep(shot, "menu.png");
  }

  std::unique_ptr<XScreen> screen;
  std::unique_ptr<Copies> copies;
};

// Two copies started at once (the one that takes the lock first is the game), and a first held
// before its window until the second says it waits for it: the second ends with 0 before its game
// runs, without a box, and the first's window is in front with the keyboard.
TEST_P(StartedTwiceTest, TheSecondEndsAndBringsTheFirstForward) {
  for (bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "at once" : "the first held before its window");
    ASSERT_TRUE(Fresh());
    std::string first = "a", second = "b";
    if (atOnce) {
      copies->Start("a", kMenuThenDone);
      copies->Start("b", kMenuThenDone);
      ASSERT_TRUE(Poll([&] {
        if (copies->Report("b").find("locate nameentry") != std::string::npos) std::swap(first, second);
        return copies->Report(first).find("locate nameentry") != std::string::npos;
      })) << (*copies)["a"].Out() << (*copies)["b"].Out();
    } else {
      copies->Start("a", kHeldBeforeItsWindow);
      ASSERT_TRUE(Poll([&] { return copies->Report("a").find(": stall ") != std::string::npos; }));
      copies->Start("b", kMenuThenDone);
      ASSERT_TRUE((*copies)["b"].WaitForOutput(kWaits, kSeenMs)) << (*copies)["b"].Out();
      copies->Let("go");
    }
    EXPECT_EQ((*copies)[second].Finish(kSeenMs), 0) << (*copies)[second].Out();
    EXPECT_EQ(copies->Report(second), "") << "the second start ran its game";
    EXPECT_EQ((*copies)[second].Out().find("[message"), std::string::npos) << (*copies)[second].Out();
    InFrontWithTheKeyboard(first);
    copies->Let("done");
    EXPECT_EQ((*copies)[first].Finish(kSeenMs), 0) << (*copies)[first].Out();
  }
}

// A first held before its window for longer than a start takes: the second, started as a person,
// says so in its box, shown on top with the keyboard; the box goes when the first's window comes,
// which is then in front (the second ending with 0), or when the first ends (killed), where the
// second goes on as the game.
TEST_P(StartedTwiceTest, TheBoxOfAFirstWithoutItsWindowGoesWhenItsWordsNoLongerHold) {
  for (bool windowComes : {true, false}) {
    SCOPED_TRACE(windowComes ? "its window comes" : "the first ends");
    ASSERT_TRUE(Fresh());
    RunningTool& first = copies->Start("a", kHeldBeforeItsWindow);
    ASSERT_TRUE(Poll([&] { return copies->Report("a").find(": stall ") != std::string::npos; }));
    RunningTool& second = copies->Start("b");
    ASSERT_TRUE(second.WaitForOutput("[message box] Quillomer Lorvane: The game is already running, but its window is "
                                     "not there yet",
                                     kNotThereYetMs))
        << second.Out();
    EXPECT_NE(second.Out().find(kWaits), std::string::npos) << second.Out();
    std::string id, why;
    ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(*screen)).empty(); })) << second.Out();
    Shot shot;
    EXPECT_TRUE(Poll([&] {
      return BoxOnTop(*screen, GetParam().windowManager, id, shot, copies->File("box.xwd"), why);
    }, kShotEveryMs)) << why << Keep(shot, "box.png");
    if (windowComes) {
      copies->Let("go");
    } else {
      ASSERT_EQ(::kill(first.Pid(), SIGKILL), 0);
    }
    ASSERT_TRUE(Poll([&] { return BoxWindow(*screen).empty(); })) << "the box stayed";
    if (windowComes) {
      ASSERT_EQ(second.Finish(kSeenMs), 0) << second.Out();
      InFrontWithTheKeyboard("a");
      copies->Let("done");
      EXPECT_EQ(first.Finish(kSeenMs), 0) << first.Out();
      continue;
    }
    ASSERT_TRUE(second.WaitForOutput("this one goes on as the game", kSeenMs)) << second.Out();
    InFrontWithTheKeyboard();
    ::kill(second.Pid(), SIGTERM);
    EXPECT_EQ(second.Finish(kSeenMs), 0) << second.Out();
  }
}

// A second that cannot reach the first's windows (the windows' folder writable by all), started
// while the first is still starting, as a person starts it: its box, shown at once, stays on top
// as the first's full-screen window comes after it, and ends the second with 1 at Enter.
TEST_P(StartedTwiceTest, TheBoxOfASecondThatCannotReachTheFirstStaysOnTopAsTheFirstsWindowComes) {
  ASSERT_TRUE(Fresh());
  const std::string windows = copies->File("runtime/orvella-windows-" + std::to_string((unsigned)getuid()));
  std::filesystem::create_directories(windows);
  std::filesystem::permissions(windows, std::filesystem::perms::all);
  RunningTool& first = copies->Start("a", "at window stall file {go}\nframe 1 await window nameentry\n"
                                          "frame 1 locate nameentry\nframe 2 await file {done}\nframe 2 quit 0\n");
  ASSERT_TRUE(Poll([&] { return copies->Report("a").find(": stall ") != std::string::npos; }));
  RunningTool& second = copies->Start("b");
  ASSERT_TRUE(second.WaitForOutput("[message box] Quillomer Lorvane: The game is already running", kSeenMs))
      << second.Out();
  std::string id, why;
  ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(*screen)).empty(); })) << second.Out();
  Shot shot;
  EXPECT_TRUE(Poll([&] { return BoxOnTop(*screen, GetParam().windowManager, id, shot, copies->File("box.xwd"), why); },
                   kShotEveryMs))
      << why << Keep(shot, "box.png");
  copies->Let("go");
  ASSERT_TRUE(Poll([&] { return copies->Report("a").find("locate nameentry") != std::string::npos; }))
      << copies->Report("a");
  EXPECT_TRUE(Poll([&] { return BoxOnTop(*screen, GetParam().windowManager, id, shot, copies->File("box.xwd"), why); },
                   kShotEveryMs))
      << why << Keep(shot, "covered.png");
  screen->Run("xdotool windowfocus " + id + " key Return");
  EXPECT_EQ(second.Finish(kSeenMs), 1) << second.Out();
  copies->Let("done");
  EXPECT_EQ(first.Finish(kSeenMs), 0) << first.Out();
}

// A screen as the machines had (1366x768: the picture 1024x768 from x=171).
const ScreenCase kWideWith{.width = 1366, .height = 768, .windowManager = true, .picture = {171, 0, 1024, 768},
                           .single = true};
const ScreenCase kWideWithout{.width = 1366, .height = 768, .windowManager = false,
                              .picture = {171, 0, 1024, 768}, .single = true};
INSTANTIATE_TEST_SUITE_P(Screens, StartedTwiceTest, ::testing::Values(kWideWith, kWideWithout), ManagerName);

}  // namespace
