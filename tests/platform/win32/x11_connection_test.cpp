// A message box's process and X (an Xvfb of the test's own), in a program that has no window yet,
// as a second start has none when it says why it ends: the process forked for a box has our X
// handlers all the same. An error about a window its connection did not make (the program's,
// gone) leaves the box alone; its own window destroyed, or its connection killed, ends it with 1
// and a line, as a box closed unanswered, where Xlib printed its dump and ended it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/test_control.h"
#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"

namespace {

using realscreen::XScreen;

// What the stand-in box is to meet, and what it said and how it ended (read once MessageBoxA has
// returned: its thread is joined by then).
enum class Meets { WindowDestroyed, ConnectionKilled };
Meets gMeets = Meets::WindowDestroyed;
std::string gDisplay;
Window gForeign = 0;  // a window of another connection, destroyed
std::string gSaid;
int gStatus = -1;

void Say(const char* text) {
  ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
  (void)n;
}

// The box's side, as SDL's box does it: a connection of its own and a window on it. First an
// error about the program's window (its owner's, gone); then what the case brings.
[[noreturn]] void InTheBox() {
  Display* display = XOpenDisplay(gDisplay.c_str());
  if (!display) _exit(3);
  Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 120, 80, 0, 0, 0);
  XMapWindow(display, own);
  XSync(display, False);
  XMapWindow(display, gForeign);
  XSync(display, False);
  Say("the box went on\n");
  if (gMeets == Meets::WindowDestroyed) {
    // As a desktop's tool destroys it (xdotool windowclose), then the box draws on it.
    Display* tool = XOpenDisplay(gDisplay.c_str());
    if (!tool) _exit(3);
    XDestroyWindow(tool, own);
    XSync(tool, False);
    XFillRectangle(display, own, DefaultGC(display, DefaultScreen(display)), 0, 0, 10, 10);
  } else {
    // Its client killed by its window (xdotool windowkill).
    Display* tool = XOpenDisplay(gDisplay.c_str());
    if (!tool) _exit(3);
    XKillClient(tool, own);
    XSync(tool, False);
  }
  XSync(display, False);
  Say("the box waited on\n");
  _exit(0);
}

// A box as SDL shows one, in a child forked by the box's thread, whose standard error the test
// reads; no answer unless the child ended by itself with 0.
int StandInBox(const char*, const char*) {
  int out[2];
  if (pipe(out) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    InTheBox();
  }
  close(out[1]);
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    gSaid.append(buffer, (size_t)n);
  }
  close(out[0]);
  if (child < 0) return 0;
  while (waitpid(child, &gStatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(gStatus) && WEXITSTATUS(gStatus) == 0 ? (int)IDYES : 0;
}

TEST(BoxProcessXTest, OnlyTheBoxsOwnWindowGoneEndsItUnanswered) {
  if (!realscreen::HaveTools(false)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd (scripts/setup)";
  XScreen screen(1024, 768, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  gDisplay = screen.Display();
  Display* program = XOpenDisplay(gDisplay.c_str());
  ASSERT_NE(program, nullptr);
  gForeign = XCreateSimpleWindow(program, DefaultRootWindow(program), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(program, gForeign);
  XSync(program, False);
  setenv("ORVELLA_QUIET_MESSAGEBOX", "1", 1);
  TestControl::SetMessageBoxShower(&StandInBox);
  for (Meets meets : {Meets::WindowDestroyed, Meets::ConnectionKilled}) {
    SCOPED_TRACE(meets == Meets::WindowDestroyed ? "its window destroyed" : "its connection killed");
    gMeets = meets;
    gSaid.clear();
    gStatus = -1;
    EXPECT_EQ(MessageBoxA(nullptr, "Already running", "Game", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_TRUE(WIFEXITED(gStatus) && WEXITSTATUS(gStatus) == 1) << gStatus;
    EXPECT_NE(gSaid.find("the box went on\n"), std::string::npos) << gSaid;
    EXPECT_NE(gSaid.find("The message box's window was destroyed: the box ends unanswered\n"), std::string::npos)
        << gSaid;
    EXPECT_EQ(gSaid.find("the box waited on"), std::string::npos) << gSaid;
    EXPECT_EQ(gSaid.find("X Error of failed request"), std::string::npos) << gSaid;
  }
  TestControl::SetMessageBoxShower(nullptr);
  XCloseDisplay(program);
}

}  // namespace
