// End to end: the renderer's debug overlay (Alt+F1) as a player uses it on the menu, through the
// harness on the manual clock: shown and taken away at once, in full screen and in a window,
// kept across Alt+Enter both ways, with the frames a second the game presents (the menu draws
// only when something on it changes), the texture memory it holds and the sprites alive (the
// menu has none, a factory has many). The figures are read as the overlay last drew them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"

namespace {

constexpr int kAlt = 18, kF1 = 112, kReturn = 13;
// Two buttons of the menu one above the other: the pointer going between them changes what is
// lit. And a spot of the menu's backdrop, where the pointer changes nothing.
constexpr int kMenuFactory[] = {400, 310}, kMenuCoffee[] = {400, 362}, kBackdrop[] = {700, 530};

struct Figures {
  double fps = -1;
  long sprites = -1, mem = -1, texMem = -1, maxMem = -1, maxTexMem = -1;
};

long NumberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

Figures Read(const std::string& text) {
  Figures f;
  size_t br = text.find("<br>");
  if (br != std::string::npos) f.fps = std::strtod(text.c_str() + br + 4, nullptr);
  f.sprites = NumberAfter(text, "Sprites: ");
  f.mem = NumberAfter(text, "<br>Mem: ");
  f.texMem = NumberAfter(text, ">TexMem: ");
  f.maxMem = NumberAfter(text, "MaxMem: ");
  f.maxTexMem = NumberAfter(text, "MaxTexMem: ");
  return f;
}

// The overlay's box: black behind red letters, at the picture's top left corner.
bool OverlayShown(const std::vector<uint32_t>& frame) {
  int black = 0, red = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 300; x++) {
      uint32_t p = frame[(size_t)y * 800 + x] & 0xFFFFFFu;
      uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (p == 0)
        ++black;
      else if (r > 0x80 && g < 0x20 && b < 0x20)
        ++red;
    }
  return black > 300 * 64 / 2 && red > 200;
}

struct OverlaySteps : Steps {
  OverlaySteps& AltF1() {
    Add("key " + std::to_string(kAlt) + " down").Key(kF1);
    Add("key " + std::to_string(kAlt) + " up");
    return *this;
  }
  OverlaySteps& Rest() {
    Add("move " + std::to_string(kBackdrop[0]) + " " + std::to_string(kBackdrop[1]));
    return *this;
  }
  // A frame and the figures, a moment after the last step: within the menu's pacing, long
  // before the overlay would refresh its figures by itself.
  OverlaySteps& Look(const std::string& capture) {
    Wait(5).Capture(capture).Add("read debugoverlay");
    return *this;
  }
};

TEST(DebugOverlayTest, ShownAtOnceInBothModesAndAcrossTheSwitchWithTheFiguresOfTheGame) {
  GameWorld world;
  auto shot = [&](const char* name) { return world.File(std::string(name) + ".png"); };
  OverlaySteps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(30);  // the first start: full screen
  s.Rest();
  s.AltF1();
  s.Look(shot("full_on"));
  s.Wait(150).Add("read debugoverlay");  // three seconds on the still menu
  // Long enough for a whole second of it to be figured.
  for (int i = 0; i < 120; i++) {
    const int* at = i % 2 ? kMenuCoffee : kMenuFactory;
    s.Add("move " + std::to_string(at[0]) + " " + std::to_string(at[1]));
  }
  s.Add("read debugoverlay");
  s.Rest();
  // Then the switches, each looked at a moment after: Alt+F1 or Alt+Enter, and whether the
  // overlay is to be seen.
  struct Moment {
    const char* name;
    bool altEnter, shown;
  } moments[] = {{"full_off", false, false}, {"full_again", false, true}, {"window", true, true},
                 {"window_off", false, false}, {"window_on", false, true}, {"full_back", true, true}};
  for (const Moment& m : moments) {
    if (m.altEnter)
      s.AltEnter().Wait(30);
    else
      s.AltF1();
    s.Look(shot(m.name));
  }
  s.Add("click factory").Wait(60);
  s.Look(shot("factory"));
  s.Add("quit");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out;

  EXPECT_TRUE(OverlayShown(Frame(shot("full_on"))));
  for (const Moment& m : moments) EXPECT_EQ(OverlayShown(Frame(shot(m.name))), m.shown) << m.name;
  EXPECT_TRUE(OverlayShown(Frame(shot("factory"))));

  // Read while it is off, it has no text.
  std::vector<std::string> texts = ReadTexts(run.report, "debugoverlay");
  ASSERT_EQ(texts.size(), 8u) << run.report;
  size_t offReads = 0;
  for (size_t at = run.report.find("no window debugoverlay"); at != std::string::npos;
       at = run.report.find("no window debugoverlay", at + 1))
    ++offReads;
  EXPECT_EQ(offReads, 2u) << run.report;
  std::vector<Figures> figures;
  for (const std::string& text : texts) figures.push_back(Read(text));
  for (size_t i = 0; i < figures.size(); i++) {
    SCOPED_TRACE(texts[i]);
    const Figures& f = figures[i];
    // Memory outside textures is not counted in this system.
    EXPECT_EQ(f.mem, 0);
    EXPECT_EQ(f.maxMem, 0);
    // The menu's pictures are held in texture memory, also after the display was made anew.
    EXPECT_GT(f.texMem, 100);
    EXPECT_GE(f.maxTexMem, f.texMem);
    // At most a frame every 12 ms: the menu's pacing.
    EXPECT_LE(f.fps, 1000.0 / 12);
  }
  // The still menu draws the overlay's own frame once a second, and nothing else.
  EXPECT_GT(figures[1].fps, 0.5);
  EXPECT_LE(figures[1].fps, 1.5);
  // The pointer going from button to button: a frame at nearly every turn of 21 ms.
  EXPECT_GT(figures[2].fps, 20.0);
  EXPECT_EQ(figures[0].sprites, 0);
  EXPECT_GT(figures.back().sprites, 10);  // the factory's machine
}

}  // namespace
