// A message box on a real X screen (Xvfb, with openbox or without a window manager): the game
// started by a person (no script drives it) in too little memory to start says so in a box of
// its own on the screen, that nothing was lost, and ends when the person has read it and pressed
// Enter, not before; or when the session ends meanwhile (SIGTERM), at once, the box gone with it;
// or when the box's window is destroyed from outside, or the box's own process is asked to end,
// as a box closed unanswered; killed outright, the box's process goes with it and the next start
// runs. A copy that may not run beside another on one data folder says so in a box that fits the
// screen, and ends as the game does when that box, shown before any window of its own, is ended
// from outside; the boxes of a second start go with a request to end the copy, and as their words
// no longer hold.
// A box the program shows over another connection of its own is asked to close over SDL's.
#include "platform/win32/win32.h"
#include "platform/win32/x11_connection.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/real_screen.h"

namespace {

using namespace realscreen;

// With a window manager (openbox) or without; skipped where the screen's tools are missing.
class BoxTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!HaveTools(GetParam())) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and openbox (scripts/setup)";
  }
};

// The game short of memory cannot be had under a sanitizer: its own address space is beyond any
// limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The game started on the screen as a person starts it, with the data folders under `data`
// (appdata, common, desktop), in room for the program and its libraries, none for the game's start.
// Without `limited`, with all the room it needs; without `multiple`, as the only copy it may be;
// `runtime`: its runtime folder, when not `data`'s; `more`: variables of its own ("NAME=VALUE ...").
std::unique_ptr<RunningTool> StartOnScreen(const XScreen& screen, const WorldFolder& data, bool limited = true,
                                           bool multiple = true, const std::string& runtime = "",
                                           const std::string& more = "") {
  std::string env = "env -u SDL_VIDEODRIVER -u ORVELLA_HARNESS_SCRIPT SDL_AUDIODRIVER=dummy DISPLAY=" +
                    screen.Display() + " ORVELLA_APPDATA_DIR=" + data.File("appdata") +
                    " ORVELLA_COMMON_APPDATA_DIR=" + data.File("common") + " ORVELLA_DESKTOP_DIR=" +
                    data.File("desktop") + " XDG_RUNTIME_DIR=" + (runtime.empty() ? data.Path() : runtime) + " " +
                    more + (limited ? " prlimit --as=80000000 -- " : " ");
  return std::make_unique<RunningTool>(
      RunningTool::Command{env + ToolPath("quillomer-lorvane") + (multiple ? " --multiple" : "")});
}

std::unique_ptr<RunningTool> StartShortOfMemory(const XScreen& screen, const WorldFolder& data) {
  return StartOnScreen(screen, data);
}

// The box is drawn (not the bare black of the screen under it) once X has it shown.
bool Drawn(const XScreen& screen, const std::string& id, const std::string& file) {
  Rect box{};
  if (!screen.WindowAt(id, box)) return false;
  EXPECT_GE(box.x, 0);
  EXPECT_LE(box.x + box.w, screen.Width());
  Shot shot;
  return Poll(
      [&] {
        if (!screen.Take(shot, file)) return false;
        int n = 0, all = 0;
        for (int y = box.y; y < box.y + box.h; y += 4)
          for (int x = box.x; x < box.x + box.w; x += 4, all++) n += (shot.At(x, y) & 0xFFFFFF) != 0;
        return n > all / 2;
      },
      kShotEveryMs);
}

TEST_P(BoxTest, ShortOfMemoryAtTheStartTheBoxWaitsForThePerson) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  WorldFolder data;
  std::unique_ptr<RunningTool> game = StartShortOfMemory(screen, data);
  ASSERT_TRUE(game->WaitForOutput("[message box] ", kSeenMs)) << game->Out();
  EXPECT_NE(game->Out().find("The game ran out of memory and has to close. Nothing was lost"), std::string::npos)
      << game->Out();
  std::string id;
  ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << game->Out();
  EXPECT_TRUE(Drawn(screen, id, data.File("box.xwd")));
  // Shown, it waits for the person.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::kill(game->Pid(), 0), 0) << "the program ended with the box unread";
  // The keyboard given to it, as a click on it would.
  screen.Run("xdotool windowfocus " + id + " key Return");
  EXPECT_EQ(game->Finish(kSeenMs), 1) << game->Out();
}

// A player with a save starts the game, which runs out of memory as it starts; nobody reads the
// box, and the session ends (SIGTERM). The game ends at once: the box is gone from the screen,
// the log names the request, the status is still memory's, and the save is as it was (the start
// had not loaded it: there was nothing more to save).
TEST_P(BoxTest, ASignalEndsTheGameWhileTheBoxWaits) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
  GameWorld world;
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(13).Wait(30).Add("quit 0");
  ASSERT_EQ(world.Run(first.text).result.status, 0);
  const std::string saveFile = world.GameFolder() + "/ada.quill3";
  const std::string save = ReadHostFile(saveFile);
  ASSERT_NE(save.find("\nquill3 end\n"), std::string::npos) << save;

  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  WorldFolder data(world.File(""));
  std::unique_ptr<RunningTool> game = StartShortOfMemory(screen, data);
  ASSERT_TRUE(game->WaitForOutput("[message box] ", kSeenMs)) << game->Out();
  std::string id;
  ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << game->Out();
  EXPECT_TRUE(Drawn(screen, id, world.File("box.xwd")));
  ASSERT_EQ(::kill(game->Pid(), SIGTERM), 0);
  EXPECT_EQ(game->Finish(kSeenMs), 1) << game->Out();
  EXPECT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed on the screen";
  std::string log = world.Log();
  EXPECT_NE(log.find("Out of memory (in "), std::string::npos) << log;
  EXPECT_NE(log.find("The system asked the game to end (SIGTERM): the game ends"), std::string::npos) << log;
  EXPECT_EQ(ReadHostFile(saveFile), save);
  EXPECT_NE(world.Prefs().find("savegame = Ada"), std::string::npos) << world.Prefs();
}

// The box's window is destroyed from outside while it waits (xdotool windowclose: an
// XDestroyWindow, as some desktop tools do; windowkill: the box's connection killed by its
// window): the box ends as one closed without an answer, saying so, and the game goes on as it
// then does (short of memory at the start: it ends, with 1), where both waited for ever or Xlib
// ended the box's process with its own words.
TEST_P(BoxTest, ABoxWhoseWindowIsDestroyedEndsUnanswered) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  for (const char* destroy : {"windowclose", "windowkill"}) {
    SCOPED_TRACE(destroy);
    WorldFolder data;
    std::unique_ptr<RunningTool> game = StartShortOfMemory(screen, data);
    ASSERT_TRUE(game->WaitForOutput("[message box] ", kSeenMs)) << game->Out();
    std::string id;
    ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << game->Out();
    EXPECT_TRUE(Drawn(screen, id, data.File("box.xwd")));
    screen.Run(std::string("xdotool ") + destroy + " " + id);
    EXPECT_EQ(game->Finish(kSeenMs), 1) << game->Out();
    EXPECT_NE(game->Out().find("The message box's window was destroyed: the box ends unanswered"), std::string::npos)
        << game->Out();
    EXPECT_EQ(game->Out().find("X connection to"), std::string::npos) << game->Out();
    EXPECT_EQ(Count(game->Out(), "X error:"), 0) << game->Out();
    EXPECT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed on the screen";
  }
}

// The processes the program's threads made (a box's, forked by the thread that shows it).
std::vector<int> ChildrenOf(int pid) {
  std::vector<int> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream list(task.path() / "children");
    for (int child; list >> child;) children.push_back(child);
  }
  return children;
}

// A process that is gone, or ended and not yet reaped.
bool Gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// What the process has open that lies below `folder`.
std::vector<std::string> OpenBelow(int pid, const std::string& folder) {
  std::vector<std::string> open;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target.rfind(folder, 0) == 0) open.push_back(target);
  }
  return open;
}

// The game is killed outright (as a task manager or the system's out-of-memory killer does) while
// its box waits: the box's process holds none of the game's files meanwhile (its lock on the one
// copy, its data folder, its log), goes with the game at once, its box with it, and the next start
// runs as the only copy.
TEST_P(BoxTest, AGameKilledTakesItsBoxWithItAndTheNextStartRuns) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  WorldFolder data;
  const std::string log = data.File("appdata/Kestrune/quillomer-lorvane-design/logfile.txt");
  for (int signal : {SIGKILL, SIGUSR1}) {
    SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGUSR1");
    std::unique_ptr<RunningTool> game = StartOnScreen(screen, data, true, false);
    ASSERT_TRUE(game->WaitForOutput("[message box] ", kSeenMs)) << game->Out();
    std::string id;
    ASSERT_TRUE(Poll([&] { return !(id = BoxWindow(screen)).empty(); })) << game->Out();
    std::vector<int> boxes = ChildrenOf(game->Pid());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(OpenBelow(boxes[0], data.Path()), std::vector<std::string>{});
    ASSERT_EQ(::kill(game->Pid(), signal), 0);
    // Looked for before the game's output is read to its end: a box's process that lived on
    // would hold that output open until the runner's guard, which then kills it itself.
    ASSERT_TRUE(Poll([&] { return Gone(boxes[0]); })) << "the box's process outlived the game";
    EXPECT_EQ(game->Finish(kSeenMs), -1);
    EXPECT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed on the screen";
  }
  std::filesystem::remove(log);
  std::unique_ptr<RunningTool> next = StartOnScreen(screen, data, false, false);
  ASSERT_TRUE(Poll([&] { return ReadHostFile(log).find("Random numbers: seeded") != std::string::npos; }))
      << next->Out();
  ASSERT_EQ(::kill(next->Pid(), SIGTERM), 0);
  EXPECT_EQ(next->Finish(kSeenMs), 0) << next->Out();
}

// The process that shows the box, not the game, is asked to end (a person's kill, a desktop's
// tool, a terminal's Ctrl+C or hang-up reaching it alone) while the box waits: the box ends as one
// closed without an answer, and the game goes on as it then does (short of memory at the start:
// it ends, with 1), nobody having asked it to end; where the box's process took the request for
// the game's and the box stayed until answered.
TEST_P(BoxTest, ABoxWhoseProcessIsAskedToEndEndsUnanswered) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    WorldFolder data;
    std::unique_ptr<RunningTool> game = StartShortOfMemory(screen, data);
    ASSERT_TRUE(game->WaitForOutput("[message box] ", kSeenMs)) << game->Out();
    ASSERT_TRUE(Poll([&] { return !BoxWindow(screen).empty(); })) << game->Out();
    std::vector<int> boxes = ChildrenOf(game->Pid());
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(::kill(boxes[0], signal), 0);
    ASSERT_TRUE(Poll([&] { return Gone(boxes[0]); })) << "the box's process took no notice";
    EXPECT_EQ(game->Finish(kSeenMs), 1) << game->Out();
    EXPECT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed on the screen";
    const std::string log = ReadHostFile(data.File("appdata/Kestrune/quillomer-lorvane-design/logfile.txt"));
    EXPECT_NE(log.find("Out of memory (in "), std::string::npos) << log;
    EXPECT_EQ(log.find("The system asked the game to end"), std::string::npos) << log;
  }
}

// A runtime folder under `data` whose lock files' paths are too long for the copies to meet there.
std::string RuntimeTooDeep(const WorldFolder& data) {
  std::string runtime = data.File("run");
  while (runtime.size() < 4060) runtime += "/" + std::string(std::min<size_t>(200, 4060 - runtime.size()), 'r');
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  return runtime;
}

const char* const kGameLog = "appdata/Kestrune/quillomer-lorvane-design/logfile.txt";

// Starts a copy in that runtime folder; true once it holds the data folder (it has seeded).
bool StartHolding(const XScreen& screen, const WorldFolder& data, const std::string& runtime,
                  std::unique_ptr<RunningTool>& copy) {
  copy = StartOnScreen(screen, data, false, false, runtime);
  return Poll([&] { return ReadHostFile(data.File(kGameLog)).find("Random numbers: seeded") != std::string::npos; });
}

// Starts a second copy there, which cannot meet the first; true once its box is on the screen, `id`.
bool StartWithItsBox(const XScreen& screen, const WorldFolder& data, const std::string& runtime,
                     std::unique_ptr<RunningTool>& copy, std::string& id) {
  copy = StartOnScreen(screen, data, false, false, runtime);
  return copy->WaitForOutput("[message box] Quillomer Lorvane: The game is already running", kSeenMs) &&
         Poll([&] { return !(id = BoxWindow(screen)).empty(); });
}

// A copy started without --multiple while another copy holds the data folder, where the two
// cannot meet in the runtime folder (its lock files' paths too long): its box says so, whole on an
// 800x600 screen, and it ends with 1 when the person has read it; the first plays on, its log as
// it was.
TEST_P(BoxTest, ACopyOnADataFolderAnotherHoldsSaysSoInABoxThatFits) {
  XScreen screen(800, 600, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  WorldFolder data;
  std::string runtime = RuntimeTooDeep(data);
  const std::string log = data.File(kGameLog);
  std::unique_ptr<RunningTool> first, second;
  ASSERT_TRUE(StartHolding(screen, data, runtime, first)) << first->Out();
  const std::string firstLog = ReadHostFile(log);
  std::string id;
  ASSERT_TRUE(StartWithItsBox(screen, data, runtime, second, id)) << second->Out();
  EXPECT_TRUE(Drawn(screen, id, data.File("box.xwd")));
  screen.Run("xdotool windowfocus " + id + " key Return");
  EXPECT_EQ(second->Finish(kSeenMs), 1) << second->Out();
  // The first's log goes on from where it was, with nothing of the second's.
  const std::string after = ReadHostFile(log);
  EXPECT_EQ(after.rfind(firstLog, 0), 0u) << after;
  EXPECT_EQ(after.find("Another copy"), std::string::npos) << after;
  EXPECT_EQ(::kill(first->Pid(), 0), 0) << "the first copy ended";
  ASSERT_EQ(::kill(first->Pid(), SIGTERM), 0);
  EXPECT_EQ(first->Finish(kSeenMs), 0) << first->Out();
}

// The same copy's box, shown before the copy has a window of its own, ended from outside: its
// process asked to end, its window destroyed, its connection killed by its window. The copy ends
// with 1 as when the box is answered, the box's end said in the box's words where the window went
// (not in Xlib's dump, nor left waiting for ever); the first plays on.
TEST_P(BoxTest, ABoxBeforeAnyWindowEndedFromOutsideEndsUnanswered) {
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  WorldFolder data;
  std::string runtime = RuntimeTooDeep(data);
  std::unique_ptr<RunningTool> first;
  ASSERT_TRUE(StartHolding(screen, data, runtime, first)) << first->Out();
  const struct {
    const char* what;
    int signal;               // sent to the box's process, or
    const char* destroy;      // the xdotool command that takes its window
  } cases[] = {
      {"SIGTERM", SIGTERM, nullptr},         {"SIGINT", SIGINT, nullptr},
      {"SIGHUP", SIGHUP, nullptr},           {"windowclose", 0, "windowclose"},
      {"windowkill", 0, "windowkill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<RunningTool> second;
    std::string id;
    ASSERT_TRUE(StartWithItsBox(screen, data, runtime, second, id)) << second->Out();
    std::vector<int> boxes = ChildrenOf(second->Pid());
    ASSERT_EQ(boxes.size(), 1u);
    if (c.destroy)
      screen.Run(std::string("xdotool ") + c.destroy + " " + id);
    else
      ASSERT_EQ(::kill(boxes[0], c.signal), 0);
    ASSERT_TRUE(Poll([&] { return Gone(boxes[0]); })) << "the box's process went on";
    EXPECT_EQ(second->Finish(kSeenMs), 1) << second->Out();
    const std::string out = second->Out();
    EXPECT_EQ(out.find("The message box's window was destroyed: the box ends unanswered") != std::string::npos,
              c.destroy != nullptr)
        << out;
    EXPECT_EQ(out.find("X Error of failed request"), std::string::npos) << out;
    EXPECT_EQ(out.find("X connection to"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "X error:"), 0) << out;
    EXPECT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed on the screen";
    EXPECT_EQ(::kill(first->Pid(), 0), 0) << "the first copy ended";
  }
  ASSERT_EQ(::kill(first->Pid(), SIGTERM), 0);
  EXPECT_EQ(first->Finish(kSeenMs), 0) << first->Out();
}

// The boxes of a second start that does not go on as the game, shown to a person: that of a copy
// refused the data folder another copy holds (each in a runtime folder of its own, so that they do
// not meet there), and that of one whose first holds its lock but has no window yet (on the manual
// clock, so that a start's time passes at once). The copy asked to end (SIGTERM, SIGINT, SIGHUP)
// ends at once with 0, its box gone with it, bringing nothing forward; the refused copy's box goes
// as its words no longer hold too, once the first has ended, and the copy ends with 1.
enum class SecondBox { kFolderHeld, kNotThereYet };
struct SecondBoxCase {
  const char* name;
  SecondBox box;
  int signal;  // sent to the second; 0: the first ends instead
};
const SecondBoxCase kSecondBoxCases[] = {
    {"FolderHeld_SIGTERM", SecondBox::kFolderHeld, SIGTERM},
    {"FolderHeld_SIGINT", SecondBox::kFolderHeld, SIGINT},
    {"FolderHeld_TheFirstEnds", SecondBox::kFolderHeld, 0},
    {"NotThereYet_SIGTERM", SecondBox::kNotThereYet, SIGTERM},
    {"NotThereYet_SIGHUP", SecondBox::kNotThereYet, SIGHUP},
};

TEST_P(BoxTest, ASecondStartsBoxGoesWithARequestToEndAndWhenItsWordsNoLongerHold) {
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  for (const SecondBoxCase& c : kSecondBoxCases) {
    SCOPED_TRACE(c.name);
    WorldFolder data;
    for (const char* run : {"runA", "runB"}) {
      std::filesystem::create_directories(data.File(run));
      std::filesystem::permissions(data.File(run), std::filesystem::perms::owner_all);
    }
    const bool held = c.box == SecondBox::kFolderHeld;
    const std::string go = data.File("go");
    std::unique_ptr<RunningTool> first, second;
    if (held) {
      ASSERT_TRUE(StartHolding(screen, data, data.File("runA"), first)) << first->Out();
    } else {
      std::ofstream(data.File("first.txt")) << "at window stall file " << go << "\nframe 3 quit\n";
      first = StartOnScreen(screen, data, false, false, data.File("runA"),
                            "ORVELLA_HARNESS_SCRIPT=" + data.File("first.txt") +
                                " ORVELLA_HARNESS_REPORT=/dev/stdout ORVELLA_HARNESS_MANUAL_CLOCK=5000:20");
      ASSERT_TRUE(first->WaitForOutput(": stall ", kSeenMs)) << first->Out();
    }
    second = StartOnScreen(screen, data, false, false, data.File(held ? "runB" : "runA"),
                           held ? "" : "ORVELLA_HARNESS_MANUAL_CLOCK=5000:20");
    const std::string words = held ? "on the same players" : "but its window is not there yet";
    ASSERT_TRUE(second->WaitForOutput("[message box] Quillomer Lorvane: The game is already running", kSeenMs))
        << second->Out();
    EXPECT_NE(second->Out().find(words), std::string::npos) << second->Out();
    ASSERT_TRUE(Poll([&] { return !BoxWindow(screen).empty(); })) << second->Out();

    if (c.signal) {
      ASSERT_EQ(::kill(second->Pid(), c.signal), 0);
    } else {
      ASSERT_EQ(::kill(first->Pid(), SIGTERM), 0);
      EXPECT_EQ(first->Finish(kSeenMs), 0) << first->Out();
    }
    ASSERT_TRUE(Poll([&] { return BoxWindow(screen).empty(); })) << "the box stayed\n" << second->Out();
    EXPECT_EQ(second->Finish(kSeenMs), c.signal ? 0 : 1) << second->Out();
    const std::string out = second->Out();
    const char* said = c.signal == SIGINT   ? "Interrupted from the terminal (Ctrl+C, SIGINT): the game ends"
                       : c.signal == SIGHUP ? "The terminal or the session was closed (SIGHUP): the game ends"
                       : c.signal           ? "The system asked the game to end (SIGTERM): the game ends"
                                            : "No other copy of the game uses this data folder any more: this one "
                                              "ends too";
    EXPECT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(out.find("goes on as the game"), std::string::npos) << out;
    if (!c.signal) continue;
    // The first plays on, or, let go, makes its window and plays its script to its end.
    if (held) {
      EXPECT_EQ(::kill(first->Pid(), 0), 0) << "the first copy ended";
      ASSERT_EQ(::kill(first->Pid(), SIGTERM), 0);
    } else {
      std::ofstream(go) << "go";
    }
    EXPECT_EQ(first->Finish(kSeenMs), 0) << first->Out();
  }
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The X windows of that title the screen shows.
int Shown(const XScreen& screen, const std::string& title) {
  return Count(screen.Run("xwininfo -root -tree"), "\"" + title + "\": (");
}

// The program's own X connection asks a box of the program's to close, as a window manager asks
// (SDL shows a box in the process itself, over a connection of its own, when the process has no
// descriptor left for the box's own process): the box made since the windows were listed, of the
// box's title, goes; a window of that title there before, and one of another title, stay. Boxes of
// another program (xmessage) stand in for the program's.
TEST_P(BoxTest, ABoxOfTheProgramIsAskedToCloseOverSdlsConnection) {
  if (!Have("xmessage")) GTEST_SKIP() << "needs xmessage (scripts/setup)";
  XScreen screen(1024, 768, GetParam());
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  setenv("DISPLAY", screen.Display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "box_test_window";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "box_test_window", "Box test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto message = [&](const std::string& title) {
    return std::make_unique<RunningTool>(
        RunningTool::Command{"env DISPLAY=" + screen.Display() + " xmessage -title '" + title + "' 'A box'"});
  };
  const std::string title = "Tarn Framework Message";
  std::unique_ptr<RunningTool> before = message(title);
  ASSERT_TRUE(Poll([&] { return Shown(screen, title) == 1; }));
  std::vector<uint32_t> known;
  ASSERT_TRUE(Poll([&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    known = win32::X11NamedWindows();
    return known.size() >= 2;  // the program's own window and the box there before
  }));
  std::unique_ptr<RunningTool> box = message(title), other = message("Another box");
  ASSERT_TRUE(Poll([&] { return Shown(screen, title) == 2 && Shown(screen, "Another box") == 1; }));
  EXPECT_TRUE(win32::X11AskToClose(title.c_str(), known));
  box->Finish(kSeenMs);
  EXPECT_TRUE(Poll([&] { return Shown(screen, title) == 1; })) << screen.Run("xwininfo -root -tree");
  EXPECT_EQ(Shown(screen, "Another box"), 1);
  EXPECT_EQ(::kill(before->Pid(), 0), 0) << "the box there before was closed";
  EXPECT_EQ(::kill(other->Pid(), 0), 0) << "the box of another title was closed";
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Screens, BoxTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithOpenbox" : "WithoutAWindowManager"); });

}  // namespace
