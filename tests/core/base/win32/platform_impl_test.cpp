// The event pump: message-sequence tables, activation, the press filter (after an activation and
// after a display switch), close requests, a request to end (waking the idle loop where it waits,
// ending the loop the host holds), and the key translation tables; the "vsync" setting's way to
// the display handler; a change of the desktop's way to it; the wide window, title and
// clipboard of UTF-8 mode; the mouse thread stopped short of memory; a page opened through the
// host's program; the start's seeding of every generator from the clock.
#include "core/base/win32/platform_impl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/crt_rand.h"
#include "core/base/game_state.h"
#include "core/base/platform_services.h"
#include "core/base/random.h"
#include "tests/core/base/win32/platform_fixture.h"
#include "platform/win32/heap.h"
#include "tests/support/failing_new.h"
#include "tests/support/guard.h"
#include "tests/support/host_file.h"

namespace {

TEST(KeyTranslationTest, SpecialKeysAreNegativeOnDownAndSixteenBitOnUp) {
  struct Case {
    uint32_t vk;
    int32_t down, up;
  } cases[] = {
      {VK_UP, -128, 65408},    {VK_DOWN, -127, 65409}, {VK_LEFT, -126, 65410}, {VK_RIGHT, -125, 65411},
      {VK_INSERT, -124, 65412}, {VK_PRIOR, -123, 65413}, {VK_NEXT, -122, 65414}, {VK_DELETE, -1, 65535},
      {'A', 65, 65},           {'7', 55, 55},          {13, 13, 13},           {27, 27, 27},
      {VK_HOME, 36, 36},       {96, 48, 48},           {105, 57, 57},          {106, 42, 42},
      {107, 43, 43},           {187, 43, 43},          {108, 10, 10},          {109, 45, 45},
      {189, 45, 45},           {110, 46, 46},          {190, 46, 46},          {111, 47, 47},
      {191, 47, 47},           {186, 59, 59},          {188, 44, 44},          {192, 96, 96},
      {219, 91, 91},           {220, 92, 92},          {221, 93, 93},          {222, 39, 39},
      {223, 223, 223},         {32, 32, 32},           {VK_F1, VK_F1, VK_F1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateKeyDown(c.vk), c.down) << c.vk;
    EXPECT_EQ(TranslateKeyUp(c.vk), c.up) << c.vk;
  }
}

using PumpTest = PlatformFixture;

struct MessageCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  TPlatformEvent want;
};

// A start seeds each of the program's generators from the clock: the C library's, the platform's
// and the program-wide one (the slot machine's spins and the scenes' draws before any factory game
// seeds it again). Another time, other draws; the same time, the same (a replay). With "randseed"
// the program-wide one keeps its fixed seeding, whatever the clock. The log says the seed, and
// under "randseed" what the setting fixes.
TEST_F(PlatformFixture, AStartSeedsEveryGeneratorFromTheClock) {
  struct Draws {
    int crt;
    uint32_t platform;
    int program;
    std::string said;  // the log's line on the seed
  };
  auto start = [](uint32_t at, const std::string& commandLine = "") {
    TestControl::UseManualClock(at);
    GetProgramRandom() = TMersenneTwister();  // as a new process has it
    Draws d{};
    EXPECT_EQ(RunPlatform(commandLine, [&](TPlatform* p) {
                d = Draws{OrvellaRand(), p->Rand(), RandomInRange(0, 1 << 30), ""};
                std::string folder = TGameState::GetInstance()->GetState("userdatadir").c_str();
                std::string log = ReadHostFile(folder + "/logfile.txt");
                size_t line = log.rfind("Random numbers: ");
                if (line != std::string::npos) d.said = log.substr(line, log.find('\n', line) - line);
              }),
              0);
    return d;
  };
  auto said = [](uint32_t at) {
    return "Random numbers: seeded with " + std::to_string(StartupCrtSeed(at)) + " from the clock";
  };
  const Draws first = start(100000), later = start(161803), again = start(100000);
  EXPECT_NE(first.crt, later.crt);
  EXPECT_NE(first.platform, later.platform);
  EXPECT_NE(first.program, later.program);
  EXPECT_EQ(first.crt, again.crt);
  EXPECT_EQ(first.platform, again.platform);
  EXPECT_EQ(first.program, again.program);
  EXPECT_EQ(first.said, said(100000));
  EXPECT_EQ(later.said, said(161803));
  GetProgramRandom() = TMersenneTwister();
  const int unseeded = RandomInRange(0, 1 << 30);
  for (uint32_t at : {100000u, 161803u}) {
    SCOPED_TRACE(at);
    const Draws replayed = start(at, "options=randseed=5");
    EXPECT_EQ(replayed.program, unseeded);
    EXPECT_EQ(replayed.said, said(at) + "; randseed fixes what a run replays: the crates', fireworks' and particles' "
                                        "draws are seeded with 5, the spins' and scenes' keep their fixed seeding");
  }
}

TEST_F(PumpTest, EachMessageGivesItsEvent) {
  const LPARAM at = MAKELPARAM(10, (uint16_t)-5);
  const MessageCase cases[] = {
      {"left down", WM_LBUTTONDOWN, MK_SHIFT | MK_CONTROL, at, {kEventLeftDown, 0, 10, -5, 3}},
      {"left up", WM_LBUTTONUP, MK_SHIFT, at, {kEventLeftUp, 0, 10, -5, 0}},
      {"right down", WM_RBUTTONDOWN, MK_CONTROL, at, {kEventButton, kButtonRightDown, 10, -5, 2}},
      {"right up", WM_RBUTTONUP, MK_CONTROL, at, {kEventButton, kButtonRightUp, 10, -5, 0}},
      {"middle down", WM_MBUTTONDOWN, MK_SHIFT, at, {kEventButton, kButtonMiddleDown, 10, -5, 1}},
      {"middle up", WM_MBUTTONUP, 0, at, {kEventButton, kButtonMiddleUp, 10, -5, 0}},
      {"x1 down", WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), at, {kEventButton, kButtonX1Down, 10, -5, 0}},
      {"x2 down", WM_XBUTTONDOWN, MAKEWPARAM(MK_SHIFT, XBUTTON2), at, {kEventButton, kButtonX2Down, 10, -5, 1}},
      {"x up", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), at, {kEventOther}},
      {"move", WM_MOUSEMOVE, MK_SHIFT, at, {kEventMouseMove, 0, 10, -5, 0}},
      {"hover", WM_MOUSEHOVER, 0, at, {kEventHover, 0, 10, -5, 0}},
      {"key down, extended", WM_KEYDOWN, VK_UP, 1 << 24, {kEventKeyDown, -128, 0, 0, kModExtended}},
      {"key up", WM_KEYUP, VK_NEXT, 1 << 24, {kEventKeyUp, 65414, 0, 0, 0}},
      {"insert alone is dropped", WM_KEYDOWN, VK_INSERT, 1 << 24, {kEventOther}},
      {"alt key", WM_SYSKEYDOWN, 'A', 1 << 29, {kEventKeyDown, 65, 0, 0, kModAlt}},
      {"alt F1 toggles the overlay only", WM_SYSKEYDOWN, VK_F1, 1 << 29, {kEventOther}},
      {"character", WM_CHAR, 'x', 0, {kEventChar, 'x', 0, 0, 0}},
      {"timer", WM_TIMER, 0, 0, {kEventOther}},
      {"quit", WM_QUIT, 0, 0, {kEventQuit}},
  };
  RunPlatform("", [&](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    for (const MessageCase& c : cases) {
      if (c.message == WM_QUIT)
        PostQuitMessage(0);
      else
        PostMessageA(main, c.message, c.wParam, c.lParam);
      TPlatformEvent e = Next(p);
      EXPECT_EQ(e.type, c.want.type) << c.name;
      if (e.type != kEventOther) {
        EXPECT_EQ(e.param, c.want.param) << c.name;
        EXPECT_EQ(e.x, c.want.x) << c.name;
        EXPECT_EQ(e.y, c.want.y) << c.name;
        EXPECT_EQ(e.modifiers, c.want.modifiers) << c.name;
      }
      Drain(p);
    }
  });
}

TEST_F(PumpTest, WheelGivesClientPositionAndDirection) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    POINT screen{30, 40};
    ClientToScreen(main, &screen);
    PostMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), MAKELPARAM(screen.x, screen.y));
    TPlatformEvent up = Next(p);
    EXPECT_EQ(up.type, kEventButton);
    EXPECT_EQ(up.param, kButtonWheelUp);
    EXPECT_EQ(up.x, 30);
    EXPECT_EQ(up.y, 40);
    EXPECT_EQ(up.modifiers, kModCtrl);
    Drain(p);
    PostMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, (uint16_t)-120), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(Next(p).param, kButtonWheelDown);
  });
}

TEST_F(PumpTest, SurrogatePairInUtf8ModeIsOneWideCharacter) {
  SetSetting("utf8mode", "1");
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    PostMessageW(main, WM_CHAR, 0xD83D, 0);
    PostMessageW(main, WM_CHAR, 0xDE00, 0);
    EXPECT_EQ(Next(p).type, kEventOther);  // the high half is kept back
    TPlatformEvent e = Next(p);
    EXPECT_EQ(e.type, kEventWideChar);
    EXPECT_EQ(e.param, 0x1F600);
    Drain(p);
    PostMessageW(main, WM_CHAR, 0xDC00, 0);  // a low half alone is dropped
    EXPECT_EQ(Next(p).type, kEventOther);
    PostMessageW(main, WM_CHAR, 0xE9, 0);
    e = Next(p);
    EXPECT_EQ(e.type, kEventWideChar);
    EXPECT_EQ(e.param, 0xE9);
  });
}

// UTF-8 mode takes the wide forms: the window's class, its title and the clipboard, so text in
// any script leaves and comes back whole; byte mode keeps the code-page forms.
TEST_F(PumpTest, Utf8ModeUsesTheWideWindowTitleAndClipboard) {
  const std::string names = "Zo\xC3\xAB \xC5\x81ukasz \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0";
  const std::u16string wide = u"Zo\u00EB \u0141ukasz \u03A9\u03BC\u03AD\u03B3\u03B1 \u0416\u0430\u043D\u043D\u0430";
  auto title = [](HWND w) {
    WCHAR buffer[64];
    int n = GetWindowTextW(w, buffer, 64);
    return std::u16string((const char16_t*)buffer, (size_t)std::max(n, 0));
  };
  // The window class outlives the platform in this process: each run here registers its own.
  char className[256] = {0};
  RunPlatform("", [&](TPlatform* p) { GetClassNameA(p->GetMainWindow(), className, sizeof className); });
  ASSERT_TRUE(UnregisterClassA(className, nullptr));
  SetSetting("utf8mode", "1");
  RunPlatform("", [&](TPlatform* p) {
    HWND main = p->GetMainWindow();
    EXPECT_TRUE(IsWindowUnicode(main));
    p->SetWindowTitle(names.c_str());
    EXPECT_EQ(title(main), wide);
    ASSERT_TRUE(p->SetClipboardText(names.c_str()));
    std::string units = TestControl::ClipboardBytes(CF_UNICODETEXT);
    EXPECT_EQ(std::u16string((const char16_t*)units.data(), units.size() / 2), wide);  // what others read
    EXPECT_STREQ(p->GetClipboardText().c_str(), names.c_str());
    // Another program's Unicode text comes in as UTF-8.
    TestControl::SetClipboardBytes(CF_UNICODETEXT, std::string((const char*)u"\u0416x", 4));
    EXPECT_STREQ(p->GetClipboardText().c_str(), "\xD0\x96x");
  });
  ASSERT_TRUE(UnregisterClassA(className, nullptr));
  SetSetting("utf8mode", "0");
  RunPlatform("", [&](TPlatform* p) {
    HWND main = p->GetMainWindow();
    EXPECT_FALSE(IsWindowUnicode(main));
    p->SetWindowTitle("Zo\xEB");  // a code-page title
    EXPECT_EQ(title(main), u"Zo\u00EB");
    ASSERT_TRUE(p->SetClipboardText("Zo\xEB"));
    EXPECT_EQ(TestControl::ClipboardBytes(CF_TEXT), "Zo\xEB");
    EXPECT_STREQ(p->GetClipboardText().c_str(), "Zo\xEB");
  });
  UnregisterClassA(className, nullptr);
}

TEST_F(PumpTest, CloseRequestKeepsTheWindowAndComesOnTheNextCall) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(Next(p).type, kEventOther);  // dispatched: the procedure flags it
    EXPECT_EQ(Next(p).type, kEventCloseRequest);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(Next(p).type, kEventIdle);
  });
}

// The game idle with nothing due: its loop waits for a message or for the clock to move, here a
// clock that nobody moves (another thread took it). A request to end, coming once the loop has
// looked, wakes it where it waits, and the loop ends.
TEST_F(PumpTest, ARequestToEndWakesTheIdleLoopWhereItWaits) {
  RunPlatform("", [](TPlatform* p) {
    Drain(p);
    struct Shared {
      std::mutex lock;
      std::condition_variable changed;
      bool clockTaken = false, looked = false, ended = false;  // guarded by lock
    } s;
    TestControl::SetIdleHook(
        [](void* context) {
          auto* shared = (Shared*)context;
          std::lock_guard<std::mutex> hold(shared->lock);
          shared->looked = true;
          shared->changed.notify_all();
        },
        &s);
    const auto guard = std::chrono::milliseconds(GuardMs(10000));
    bool looked = false, endedInTime = false;
    std::thread outside([&] {
      TestControl::UseManualClock(timeGetTime());
      std::unique_lock<std::mutex> hold(s.lock);
      s.clockTaken = true;
      s.changed.notify_all();
      looked = s.changed.wait_for(hold, guard, [&] { return s.looked; });
      hold.unlock();
      TPlatformImpl::EndRequested(CTRL_SHUTDOWN_EVENT);
      hold.lock();
      endedInTime = s.changed.wait_for(hold, guard, [&] { return s.ended; });
      // A loop the request left waiting looks again once the clock moves.
      if (!endedInTime) TestControl::AdvanceClock(1);
    });
    {
      std::unique_lock<std::mutex> hold(s.lock);
      s.changed.wait(hold, [&] { return s.clockTaken; });
    }
    TPlatformEvent e{};
    for (int i = 0; i < 10 && e.type != kEventQuit; i++) p->GetEvent(&e);
    {
      std::lock_guard<std::mutex> hold(s.lock);
      s.ended = true;
      s.changed.notify_all();
    }
    outside.join();
    TestControl::SetIdleHook(nullptr, nullptr);
    TestControl::UseManualClock(timeGetTime());
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // left by a look that answered first
    EXPECT_TRUE(looked);
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(e.type, kEventQuit);
  });
}

// A host that holds the game (its loop then only moves messages) and, at the loop's first look,
// has a request to end there whose quit message a loop of the host's own, on the game's thread,
// took; it lets go only after a hundred looks.
struct HostTakingTheQuitMessage : TGameStateHandler {
  int looks = 0;
  bool IsBusy() override {
    if (++looks == 1) {
      TPlatformImpl::EndRequested(CTRL_C_EVENT);
      MSG quit;
      PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    return looks < 100;
  }
};

// The loop the host holds answers the request standing, without waiting for the host to let go.
TEST_F(PumpTest, TheLoopTheHostHoldsEndsOnARequestToEnd) {
  RunPlatform("", [](TPlatform* p) {
    Drain(p);
    auto* host = new HostTakingTheQuitMessage;
    TGameState::GetInstance()->AddHandler(host);
    EXPECT_EQ(Next(p).type, kEventQuit);
    EXPECT_EQ(host->looks, 1);
  });
}

// The window taken away from outside (destroyed; the session ending, as when the display is
// lost) ends the loop with a log line saying why; a session that does not end changes nothing.
TEST_F(PumpTest, TheWindowTakenAwayEndsTheLoopSayingWhy) {
  struct Case {
    const char* name;
    std::function<void(HWND)> takeAway;
    const char* line;  // null: the loop goes on
  } cases[] = {
      {"destroyed", [](HWND main) { DestroyWindow(main); },
       "The window was destroyed from outside the program: the game ends"},
      {"session ends", [](HWND main) { SendMessageA(main, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL); },
       "The session is ending (the display is gone): the game ends"},
      {"session goes on", [](HWND main) { SendMessageA(main, WM_ENDSESSION, FALSE, 0); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunPlatform("", [&](TPlatform* p) {
      std::string log = std::string(TGameState::GetInstance()->GetState("userdatadir").c_str()) + "/logfile.txt";
      Drain(p);
      c.takeAway(p->GetMainWindow());
      TPlatformEvent e{};
      for (int i = 0; i < 10; ++i) {
        p->GetEvent(&e);
        if (e.type == kEventQuit || e.type == kEventIdle) break;
      }
      EXPECT_EQ(e.type, c.line ? kEventQuit : kEventIdle);
      if (c.line) {
        EXPECT_NE(ReadHostFile(log).find(c.line), std::string::npos) << ReadHostFile(log);
      }
    });
  }
}

TEST_F(PumpTest, DeactivationAndReactivationBeforeThePumpGiveOneActivationEvent) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    SendMessageA(main, WM_ACTIVATEAPP, 0, 0);
    SendMessageA(main, WM_ACTIVATEAPP, 1, 0);
    TPlatformEvent e = Next(p);
    EXPECT_EQ(e.type, kEventActivation);
    EXPECT_EQ(e.param, 1);
    EXPECT_EQ(Next(p).type, kEventIdle);

    SendMessageA(main, WM_ACTIVATEAPP, 0, 0);
    e = Next(p);  // the flag's event, then the second activation's
    EXPECT_EQ(e.type, kEventActivation);
    EXPECT_EQ(e.param, 0);
    e = Next(p);
    EXPECT_EQ(e.type, kEventActivation);
    EXPECT_EQ(e.param, 0);
  });
}

TEST_F(PumpTest, MinimisingAndRestoringFlipActivation) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    ShowWindow(main, SW_MINIMIZE);
    std::vector<int> seen;
    TPlatformEvent e;
    for (int i = 0; i < 50 && (p->GetEvent(&e), e.type != kEventIdle); i++)
      if (e.type == kEventActivation) seen.push_back(e.param);
    ASSERT_FALSE(seen.empty());
    for (int v : seen) EXPECT_EQ(v, 0);
    ShowWindow(main, SW_RESTORE);
    seen.clear();
    for (int i = 0; i < 50 && (p->GetEvent(&e), e.type != kEventIdle); i++)
      if (e.type == kEventActivation) seen.push_back(e.param);
    ASSERT_FALSE(seen.empty());
    for (int v : seen) EXPECT_EQ(v, 1);
  });
}

TEST_F(PumpTest, PressFilterDropsPressesWithin400msOfActivation) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    const struct {
      uint32_t after;
      int32_t want;
    } cases[] = {{399, kEventOther}, {401, kEventLeftDown}};
    for (auto& c : cases) {
      SendMessageA(main, WM_MOUSEACTIVATE, 0, 0);
      TestControl::AdvanceClock(c.after);
      PostMessageA(main, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(Next(p).type, c.want) << c.after;
      // A release that passes clears the filter.
      TestControl::AdvanceClock(400);
      PostMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(Next(p).type, kEventLeftUp);
      PostMessageA(main, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(Next(p).type, kEventLeftDown);
      PostMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      Next(p);
      Drain(p);
    }
  });
}

// A display whose switches between full screen and a window succeed or are refused as the test
// says.
struct SwitchDisplay : TPlatformDisplay {
  bool full = true, succeeds = true;
  bool IsFullScreen() override { return full; }
  bool ResetDisplay(bool fullScreen) override {
    if (succeeds) full = fullScreen;
    return succeeds;
  }
};
// A renderer over a display the test keeps.
struct RendererOver : TPlatformRenderer {
  TPlatformDisplay* display;
  explicit RendererOver(TPlatformDisplay* d) : display(d) {}
  TPlatformDisplay* GetDisplay() override { return display; }
};

// A switch of the display moves the picture under the pointer: the buttons are ignored for as
// long as after a click that brings the window back, whether Alt+Enter or the game asked for it;
// a refused switch moved nothing.
TEST_F(PumpTest, PressFilterDropsPressesWithin400msOfADisplaySwitch) {
  SwitchDisplay display;
  SetRendererFactory([&] { return new RendererOver(&display); });
  const struct {
    const char* name;
    bool altEnter, succeeds;
    uint32_t after;
    int32_t want;
  } cases[] = {
      {"Alt+Enter, at once", true, true, 0, kEventOther},
      {"Alt+Enter, 399 ms later", true, true, 399, kEventOther},
      {"Alt+Enter, 400 ms later", true, true, 400, kEventLeftDown},
      {"asked for, at once", false, true, 0, kEventOther},
      {"asked for, 399 ms later", false, true, 399, kEventOther},
      {"asked for, 400 ms later", false, true, 400, kEventLeftDown},
      {"refused", false, false, 0, kEventLeftDown},
  };
  RunPlatform("", [&](TPlatform* p) {
    HWND main = p->GetMainWindow();
    Drain(p);
    for (auto& c : cases) {
      display.succeeds = c.succeeds;
      bool was = p->IsFullScreen();
      if (c.altEnter) {
        PostMessageA(main, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
        EXPECT_EQ(Next(p).type, kEventFullScreenToggle) << c.name;
      } else {
        EXPECT_EQ(p->SetFullScreen(!was), c.succeeds) << c.name;
      }
      EXPECT_EQ(p->IsFullScreen(), c.succeeds ? !was : was) << c.name;
      // The key's character comes after it; pumping it takes the clock on a little.
      uint32_t switched = timeGetTime();
      Drain(p);
      TestControl::AdvanceClock(c.after - (timeGetTime() - switched));
      PostMessageA(main, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(Next(p).type, c.want) << c.name;
      PostMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      EXPECT_EQ(Next(p).type, c.want == kEventOther ? kEventOther : kEventLeftUp) << c.name;
      TestControl::AdvanceClock(kPressGuardMs);
      Drain(p);
    }
  });
  SetRendererFactory(nullptr);
}

TEST_F(PumpTest, HostWindowMessageBecomesAGameStateValue) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    EXPECT_EQ(SendMessageA(main, WM_USER, 7, 0), 1);
    EXPECT_EQ(TGameState::GetInstance()->GetState("windowmessage"), TStr("7"));
    EXPECT_EQ(SendMessageA(main, WM_USER + 100, 0, 0), 1);
  });
}

TEST_F(PumpTest, SizingBordersAndTheMaximiseButtonAreNotHit) {
  RunPlatform("", [](TPlatform* p) {
    HWND main = p->GetMainWindow();
    RECT r;
    GetWindowRect(main, &r);
    // The right border, halfway down: a sizing border.
    LRESULT border = SendMessageA(main, WM_NCHITTEST, 0, MAKELPARAM(r.right - 1, (r.top + r.bottom) / 2));
    EXPECT_EQ(border, HTNOWHERE);
    LRESULT caption = SendMessageA(main, WM_NCHITTEST, 0, MAKELPARAM((r.left + r.right) / 3, r.top + 8));
    EXPECT_EQ(caption, HTCAPTION);
  });
}

TEST_F(PumpTest, IdleCallsRunTheMainTaskListAndAdvanceLittle) {
  RunPlatform("", [](TPlatform* p) {
    Drain(p);
    uint32_t before = timeGetTime();
    for (int i = 0; i < 10; i++) EXPECT_EQ(Next(p).type, kEventIdle);
    // Each idle call waits at most about 1 ms for a message.
    EXPECT_LE(timeGetTime() - before, 12u);
  });
}

// A display handler that records what a change of the desktop asks of it.
struct DesktopDisplay : TPlatformDisplay {
  bool fullScreen = false;
  std::vector<std::string> calls;
  bool IsFullScreen() override { return fullScreen; }
  void UpdateDesktopMode() override { calls.push_back("read"); }
  void SetDesktopSize(int width, int height) override {
    calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
  }
  void FitDesktop() override { calls.push_back("fit"); }
};
struct DesktopRenderer : TPlatformRenderer {
  DesktopDisplay display;
  TPlatformDisplay* GetDisplay() override { return &display; }
};

// The screen's size changes (WM_DISPLAYCHANGE), the program active or not: a window's desktop is
// read again from the screen, and the pump then has the display check that the window still fits;
// in full screen the screen reports the display mode's size, so the change's own size is taken.
TEST_F(PumpTest, ADisplayChangeReachesTheDisplayHandler) {
  DesktopRenderer* renderer = nullptr;
  SetRendererFactory([&] { return renderer = new DesktopRenderer; });
  RunPlatform("", [&](TPlatform* p) {
    ASSERT_NE(renderer, nullptr);
    struct Case {
      bool fullScreen, active;
      std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, true, {"read", "fit"}},
        {false, false, {"read", "fit"}},
        {true, true, {"size 1024x768", "fit"}},
        {true, false, {"size 1024x768", "fit"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (c.fullScreen ? "full screen" : "window") << (c.active ? ", active" : ""));
      TestControl::InjectActivateApp(p->GetMainWindow(), c.active);
      Drain(p);
      renderer->display.fullScreen = c.fullScreen;
      renderer->display.calls.clear();
      SendMessageA(p->GetMainWindow(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
      Drain(p);
      EXPECT_EQ(renderer->display.calls, c.calls);
    }
  });
  SetRendererFactory(nullptr);
}

// A renderer whose display handler records the vertical-sync flags it is given.
struct VSyncDisplay : TPlatformDisplay {
  std::vector<bool>* seen;
  explicit VSyncDisplay(std::vector<bool>* s) : seen(s) {}
  void SetVSync(bool on) override { seen->push_back(on); }
};
struct VSyncRenderer : TPlatformRenderer {
  VSyncDisplay display;
  explicit VSyncRenderer(std::vector<bool>* seen) : display(seen) {}
  TPlatformDisplay* GetDisplay() override { return &display; }
};

using SettingTest = PlatformFixture;

// "vsync" reaches the display handler when it is set, and one set before the renderer existed
// (as the settings file's is) reaches the display of the renderer made afterwards.
TEST_F(SettingTest, VSyncReachesTheDisplayHandler) {
  std::vector<bool> seen;
  SetRendererFactory([&] { return new VSyncRenderer(&seen); });
  RunPlatform("options=vsync=1", [&](TPlatform* p) {
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));  // the renderer's start, then the option
    SetSetting("vsync", "0");
    EXPECT_EQ(seen.back(), false);
    p->GetImpl()->DestroyRenderer();
    SetSetting("vsync", "2");
    seen.clear();
    p->GetRenderer();
    EXPECT_EQ(seen, (std::vector<bool>{true}));
  });
  SetRendererFactory(nullptr);
}

// A display whose first cursor move, made on the mouse thread, leaves that thread no memory.
struct StarvingDisplay : TPlatformDisplay {
  std::atomic<bool> starved{false};
  void MoveMouseCursor(int& x, int& y) override {
    x = y = -1;
    if (!starved.exchange(true)) FailingNew::FailAfter(0);
  }
};

// The mouse thread short of memory ends alone and says so in the log: the game does without it
// (the main thread draws the cursor with each frame), so it is no shortage that ends the game.
TEST_F(PumpTest, TheMouseThreadShortOfMemoryEndsAloneAndTheGamePlaysOn) {
  StarvingDisplay display;
  SetRendererFactory([&] { return new RendererOver(&display); });
  RunPlatform("", [&](TPlatform* p) {
    std::string log = std::string(TGameState::GetInstance()->GetState("userdatadir").c_str()) + "/logfile.txt";
    p->GetRenderer();
    const char* kLine = "Out of memory in the mouse thread: it ends, and the cursor moves with the game's frames";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(10000));
    while (ReadHostFile(log).find(kLine) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      Sleep(5);
    EXPECT_TRUE(display.starved.load());
    EXPECT_NE(ReadHostFile(log).find(kLine), std::string::npos) << ReadHostFile(log);
    EXPECT_FALSE(Win32IsOutOfMemory());
    Drain(p);
    PostMessageA(p->GetMainWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Next(p).type, kEventLeftDown);
  });
  SetRendererFactory(nullptr);
  Win32ForgetOutOfMemory();
}

// The mouse thread stops, and is waited for, with no room for anything (the platform's end short
// of memory): nothing is thrown out of a stop that destructors make.
TEST_F(PumpTest, TheMouseThreadStopsShortOfMemory) {
  RunPlatform("", [](TPlatform* p) {
    bool threw = false;
    {
      FailingNew::Scope out;
      try {
        p->GetImpl()->StopMouseThread();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    EXPECT_FALSE(threw);
  });
}

using OpenUrlTest = PlatformFixture;

// Embedded, a page opens in the program the command line names after "-host=", its first word
// whatever its length (a path the size of a file name's old limit, 260, or far past it).
TEST_F(OpenUrlTest, EmbeddedThePageGoesToTheHostsProgramWhateverItsLength) {
  const char kUrl[] = "http://example.invalid/scores";
  for (size_t length : {260, 4000}) {
    SCOPED_TRACE(length);
    const std::string program = "/opt/" + std::string(length - 13, 'p') + "/browser";
    RunPlatform("--axtest -host=" + program, [&](TPlatform* p) {
      size_t before = TestControl::ShellExecutes().size();
      EXPECT_GT(p->OpenUrl(kUrl), 32);
      auto shells = TestControl::ShellExecutes();
      ASSERT_EQ(shells.size(), before + 1);
      EXPECT_EQ(shells.back().file, program);
      EXPECT_EQ(shells.back().parameters, kUrl);
    });
  }
}

}  // namespace
