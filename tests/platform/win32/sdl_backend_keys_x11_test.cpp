// The real keyboard on a real X screen (an Xvfb of the test's own) under the layouts players
// type with: the characters a window hears, through TranslateMessage as the game pumps, are
// Windows' on every layout. A key pressed with Ctrl types none of its layout's letters (X hands
// over "ф" for Ctrl+A on a Russian layout), AltGr's letters are typed, and Alt's are system
// characters; an AltGr let go while another window had the keyboard is let go here too.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;

using Char = std::pair<UINT, WPARAM>;  // WM_CHAR or WM_SYSCHAR and its UTF-16 unit
std::vector<Char> gChars;
bool gEndSeen = false;  // F12 let go: every character of the keys before it is in

LRESULT CALLBACK KeysProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR || message == WM_SYSCHAR) gChars.emplace_back(message, wParam);
  if ((message == WM_KEYUP || message == WM_SYSKEYUP) && wParam == VK_F12) gEndSeen = true;
  return DefWindowProcW(h, message, wParam, lParam);
}

// As the game pumps: wide, each key translated.
void PumpTranslated() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TEST(SdlBackendKeysX11Test, CtrlTypesNoLetterOnAnyLayoutAndAltGrTypesItsOwn) {
  if (!realscreen::HaveTools(false) || !realscreen::Have("setxkbmap"))
    GTEST_SKIP() << "needs Xvfb, xdotool, xwd and setxkbmap (scripts/setup)";
  XScreen screen(1024, 768, false);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  std::string id;
  HWND window = xwindow::Open(screen, "sdl_backend_keys_x11_test", KeysProc, &id);
  ASSERT_NE(window, nullptr) << screen.Log();
  realscreen::OtherWindow other(screen);
  ASSERT_FALSE(other.id.empty());
  screen.Run("xdotool mousemove --window " + id + " 300 200 windowfocus --sync " + id);

  // "108" is the right Alt key (X's keycode): AltGr on the German, Polish and Greek layouts,
  // Alt on the US and Russian ones.
  const WPARAM kCtrlA = 1, kCtrlS = 0x13;
  const struct {
    const char* layout;
    const char* keys;  // xdotool's; {id} is the window, {other} another one
    std::vector<Char> chars;
  } kCases[] = {
      {"us", "key a", {{WM_CHAR, 'a'}}},
      {"us", "key shift+a", {{WM_CHAR, 'A'}}},
      {"us", "key ctrl+a", {{WM_CHAR, kCtrlA}}},
      {"us", "keydown 108 key a keyup 108", {{WM_SYSCHAR, 'a'}}},
      {"ru", "key Cyrillic_ef", {{WM_CHAR, u'ф'}}},
      {"ru", "key shift+Cyrillic_ef", {{WM_CHAR, u'Ф'}}},
      {"ru", "key ctrl+Cyrillic_ef", {{WM_CHAR, kCtrlA}}},
      {"ru", "key ctrl+Cyrillic_yeru", {{WM_CHAR, kCtrlS}}},
      {"ru", "key ctrl+shift+Cyrillic_ef", {{WM_CHAR, kCtrlA}}},
      {"ru", "key ctrl+alt+Cyrillic_ef", {}},
      {"ru", "key alt+Cyrillic_ef", {{WM_SYSCHAR, u'ф'}}},
      {"ru", "keydown 108 key Cyrillic_ef keyup 108", {{WM_SYSCHAR, u'ф'}}},
      {"gr", "key Greek_alpha", {{WM_CHAR, u'α'}}},
      {"gr", "key shift+Greek_alpha", {{WM_CHAR, u'Α'}}},
      {"gr", "key ctrl+Greek_alpha", {{WM_CHAR, kCtrlA}}},
      {"gr", "keydown 108 key Greek_epsilon keyup 108", {{WM_CHAR, u'€'}}},
      {"gr", "keydown 108 windowfocus --sync {other} keyup 108 windowfocus --sync {id} key ctrl+Greek_alpha",
       {{WM_CHAR, kCtrlA}}},
      {"de", "keydown 108 key q keyup 108", {{WM_CHAR, '@'}}},
      {"pl", "keydown 108 key a keyup 108", {{WM_CHAR, u'ą'}}},
      {"pl", "keydown 108 key shift+a keyup 108", {{WM_CHAR, u'Ą'}}},
      {"pl", "keydown Control_L keydown 108 key a keyup 108 keyup Control_L", {{WM_CHAR, u'ą'}}},
      {"pl", "key ctrl+a", {{WM_CHAR, kCtrlA}}},
  };
  std::string layout;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + ": " + c.keys);
    // Set while the window is there: X keeps the layout as long as a client is.
    if (layout != c.layout) {
      screen.Run(std::string("setxkbmap -layout ") + c.layout);
      ASSERT_NE(screen.Run("setxkbmap -query").find(std::string("layout:     ") + c.layout + "\n"), std::string::npos);
      layout = c.layout;
    }
    gChars.clear();
    gEndSeen = false;
    std::string keys = realscreen::ForWindow(c.keys, id);
    if (size_t at = keys.find("{other}"); at != std::string::npos) keys.replace(at, 7, other.id);
    screen.Run("xdotool " + keys + " key F12");
    ASSERT_TRUE(Poll([&] {
      PumpTranslated();
      return gEndSeen;
    }));
    EXPECT_EQ(gChars, c.chars);
  }

  DestroyWindow(window);
  PumpTranslated();
}

}  // namespace
