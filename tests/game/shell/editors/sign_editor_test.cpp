// The sign editor: the colour of hue, saturation and value, a sign built from a design, the
// sliders and script functions that change it, and an editor made without a design.
#include "game/shell/editors/sign_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/graphics/text/font_cache.h"
#include "core/graphics/text/mini_vec_draw.h"
#include "core/graphics/text/text_sprite.h"
#include "core/graphics/texture.h"
#include "platform/directx/directx_test_control.h"
#include "tests/game/shell/editors/editor_fixture.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"

namespace {

TEST(SignColourTest, HueSaturationAndValueGiveTheColour) {
  struct Case {
    float h, s, v, a;
    TColor rgb;
  };
  const Case cases[] = {
      {0, 0, 0, 100, TColor(0, 0, 0, 1)},          // the default: black, opaque
      {120, 100, 100, 100, TColor(0, 1, 0, 1)},    // pure green
      {0, 100, 100, 50, TColor(1, 0, 0, 0.5f)},    // red, half seen
      {240, 100, 100, 100, TColor(0, 0, 1, 1)},
      {60, 100, 100, 100, TColor(1, 1, 0, 1)},
      {300, 50, 80, 100, TColor(0.8f, 0.4f, 0.8f, 1)},
      {30, 100, 100, 100, TColor(1, 0.5f, 0, 1)},  // between red and yellow
      {330, 100, 100, 100, TColor(1, 0, 0.5f, 1)},
      {200, 0, 40, 100, TColor(0.4f, 0.4f, 0.4f, 1)},  // no saturation: grey of the value
      // A hue outside the circle is the same colour a whole turn on.
      {360, 100, 100, 100, TColor(1, 0, 0, 1)},
      {480, 100, 100, 100, TColor(0, 1, 0, 1)},
      {-120, 100, 100, 100, TColor(0, 0, 1, 1)},
      {720 + 60, 100, 100, 100, TColor(1, 1, 0, 1)},
      {NAN, 100, 100, 100, TColor(1, 0, 0, 1)},
      // Saturation, value and opacity stay within their percentages.
      {120, 250, 100, 100, TColor(0, 1, 0, 1)},
      {0, 0, 180, 300, TColor(1, 1, 1, 1)},
      {0, 100, -20, -5, TColor(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    TColor got = HsvToRgb(c.h, c.s, c.v, c.a);
    EXPECT_NEAR(got.r, c.rgb.r, 1e-5) << c.h << " " << c.s << " " << c.v;
    EXPECT_NEAR(got.g, c.rgb.g, 1e-5) << c.h << " " << c.s << " " << c.v;
    EXPECT_NEAR(got.b, c.rgb.b, 1e-5) << c.h << " " << c.s << " " << c.v;
    EXPECT_NEAR(got.a, c.rgb.a, 1e-5) << c.h << " " << c.s << " " << c.v;
  }
}

class SignEditorTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    for (const char* name : {"logo/bg1", "logo/bg2", "logo/logo1", "logo/logo2"}) PutImage(name, 32, 16);
  }
  // The editor with a design table and its sliders inside it.
  SignEditor* Open(const std::string& design) {
    std::string sliders;
    for (const char* name : {"textH", "textS", "textV", "textA", "textX", "textY", "textSize", "logoScale", "logoA",
                             "logoR", "logoX", "logoY", "other"})
      sliders += std::string("Slider { name = '") + name + "', x = 0, y = 0, w = 100, h = 10 },";
    Make("SignEditor { name = 'signeditor', x = 10, y = 20, w = 400, h = 300, " + design + sliders + "}");
    return Find<SignEditor>("signeditor");
  }
  static float Angle(const TSprite& sprite) {
    const TMat3& m = sprite.GetDrawSpec().mMatrix;
    return std::atan2(m.m[0][1], m.m[0][0]) * 180.0f / (float)M_PI;
  }
  static float Scale(const TSprite& sprite) {
    const TMat3& m = sprite.GetDrawSpec().mMatrix;
    return std::hypot(m.m[0][0], m.m[0][1]);
  }
};

TEST_F(SignEditorTest, AnEmptyDesignShowsTheDefaultSign) {
  SignEditor* editor = Open("sign = {}, signx = 200, signy = 150,");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->GetSign());
  const Sign& sign = *editor->GetSign();
  EXPECT_EQ(sign.GetTexture(), TTexture::Get("logo/bg1"));
  EXPECT_EQ(sign.GetLogo()->GetTexture(), TTexture::Get("logo/logo1"));
  EXPECT_EQ(sign.GetDrawSpec().GetPosition(), TVec2(200, 150));
  EXPECT_EQ(sign.GetLogo()->GetDrawSpec().GetPosition(), TVec2(0, 0));
  EXPECT_FLOAT_EQ(Scale(*sign.GetLogo()), 1.0f);
  EXPECT_FLOAT_EQ(sign.GetLogo()->GetAlpha(), 1.0f);
  EXPECT_EQ(sign.GetLogo()->GetLayer(), 1);
  TTextLayout* text = sign.GetText()->GetLayout();
  EXPECT_EQ(sign.GetText()->GetLayer(), 2);
  EXPECT_STREQ(text->GetFontName().c_str(), "fonts/fertigo.mvec");
  EXPECT_EQ(text->GetFontSize(), 30);
  EXPECT_STREQ(text->GetText().c_str(), "");
  EXPECT_EQ(sign.GetText()->GetAlignment(), 5);
}

TEST_F(SignEditorTest, TheDesignAndTheSlidersPlaceColourAndSizeTheLogoAndTheText) {
  SignEditor* editor = Open(
      "sign = { background = 'bg2', logo = 'logo2', text = 'Cocoa & Co', textH = 480, textS = 100, textV = 100,"
      "  textSize = 22.9, logoScale = 50, logoR = 90, logoX = 12, logoY = -8, logoA = 40, textX = 3, textY = 4 },");
  ASSERT_NE(editor, nullptr);
  const Sign& sign = *editor->GetSign();
  EXPECT_EQ(sign.GetTexture(), TTexture::Get("logo/bg2"));
  EXPECT_EQ(sign.GetLogo()->GetDrawSpec().GetPosition(), TVec2(12, -8));
  EXPECT_NEAR(Angle(*sign.GetLogo()), 90, 1e-3);
  EXPECT_NEAR(Scale(*sign.GetLogo()), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(sign.GetLogo()->GetAlpha(), 0.4f);
  // The text's box is the design's, beside the logo (the boards here are too small to letter).
  TRectF area = sign.GetLetteringArea(editor->GetDesign());
  EXPECT_EQ(area.top, 4);
  EXPECT_GT(area.left, 3);
  EXPECT_EQ(sign.GetText()->GetDrawSpec().GetPosition(), TVec2(std::floor(area.left), 4));
  EXPECT_EQ(sign.GetText()->GetLayout()->GetFontSize(), 22);
  EXPECT_STREQ(sign.GetText()->GetLayout()->GetText().c_str(), "Cocoa & Co");

  struct Case {
    const char* slider;
    float value;
    float TSignDesign::*field;
    float expected;
  };
  const Case cases[] = {
      {"textH", 0.5f, &TSignDesign::textH, 180},     {"textS", 0.25f, &TSignDesign::textS, 25},
      {"textV", 1, &TSignDesign::textV, 100},        {"textA", 0.5f, &TSignDesign::textA, 50},
      {"textX", 0.5f, &TSignDesign::textX, 0.5f},    {"textY", 1, &TSignDesign::textY, 1},
      {"textSize", 0, &TSignDesign::textSize, 15},   {"textSize", 1, &TSignDesign::textSize, 115},
      {"logoScale", 0.5f, &TSignDesign::logoScale, 50}, {"logoA", 0.25f, &TSignDesign::logoA, 25},
      {"logoR", 1, &TSignDesign::logoR, 100},        {"logoX", 0.5f, &TSignDesign::logoX, 0.5f},
      {"logoY", 0.75f, &TSignDesign::logoY, 0.75f},
  };
  for (const Case& c : cases) {
    Slide(c.slider, c.value);
    EXPECT_FLOAT_EQ(editor->GetDesign().*c.field, c.expected) << c.slider;
  }
  const TSignDesign& d = editor->GetDesign();
  // The design keeps the size asked for; the letters are drawn at it, or smaller to fit.
  EXPECT_LE(sign.GetText()->GetLayout()->GetFontSize(), 115);
  EXPECT_GT(sign.GetText()->GetLayout()->GetFontSize(), 22);
  EXPECT_NEAR(Angle(*sign.GetLogo()), 100, 1e-3);
  EXPECT_NEAR(Scale(*sign.GetLogo()), 0.5f, 1e-5);
  EXPECT_EQ(sign.GetLogo()->GetDrawSpec().GetPosition(), TVec2(0.5f, 0.75f));
  EXPECT_FLOAT_EQ(sign.GetLogo()->GetAlpha(), 0.25f);
  EXPECT_EQ(sign.GetText()->GetDrawSpec().GetPosition().y, 1);
  // Hue 180 at saturation 25 and full value: a pale cyan, half seen.
  TColor colour = HsvToRgb(d.textH, d.textS, d.textV, d.textA);
  EXPECT_NEAR(colour.r, 0.75f, 1e-5);
  EXPECT_NEAR(colour.g, 1.0f, 1e-5);
  EXPECT_NEAR(colour.a, 0.5f, 1e-5);
  // Faded once, by its colour: the lettering's sprite stays whole.
  EXPECT_FLOAT_EQ(sign.GetText()->GetAlpha(), 1.0f);

  // A slider of another name changes nothing.
  TSignDesign before = editor->GetDesign();
  Slide("other", 0.3f);
  for (const Case& c : cases) EXPECT_EQ(before.*c.field, editor->GetDesign().*c.field) << c.slider;

  // The script functions change the pictures, the font and the text.
  Run("SetBackground('bg1') SetLogo('logo1') SetFont('serif.mvec') SetText('Bean <b>Bros</b>')");
  EXPECT_EQ(sign.GetTexture(), TTexture::Get("logo/bg1"));
  EXPECT_EQ(sign.GetLogo()->GetTexture(), TTexture::Get("logo/logo1"));
  EXPECT_STREQ(sign.GetText()->GetLayout()->GetFontName().c_str(), "fonts/serif.mvec");
  EXPECT_STREQ(sign.GetText()->GetLayout()->GetText().c_str(), "Bean <b>Bros</b>");
}

// The script keeps the design: it hears of every value a slider sets (after the editor has taken
// it) and reads each back by its key; a slider of another name is not a change of the design.
TEST_F(SignEditorTest, TheScriptHearsOfEverySliderAndReadsTheDesignBack) {
  Run("gChanges = 0");
  SignEditor* editor = Open(
      "sign = { textH = 42, textSize = 26, logoR = 12 }, onchange = function() gChanges = gChanges + 1"
      "  gSize = GetSignValue('textSize') gTurn = GetSignValue('logoR') end,");
  ASSERT_NE(editor, nullptr);
  Run("gH, gOther, gFont = GetSignValue('textH'), GetSignValue('nothing'), GetSignValue('font')");
  EXPECT_EQ(Global("gH"), "42");
  EXPECT_EQ(Global("gOther"), "0");
  EXPECT_EQ(Global("gFont"), "0");
  EXPECT_EQ(Global("gChanges"), "0");
  Slide("textSize", 1);
  EXPECT_EQ(Global("gChanges"), "1");
  EXPECT_EQ(Global("gSize"), "115");
  EXPECT_EQ(Global("gTurn"), "12");
  Slide("logoR", 0.5f);
  EXPECT_EQ(Global("gChanges"), "2");
  EXPECT_EQ(Global("gTurn"), "50");
  Slide("other", 0.5f);
  EXPECT_EQ(Global("gChanges"), "2");
}

// The inside of each board's inner border, in the board picture's pixels, as the boards are drawn
// (the gold frame of bg2 and the sea frame of bg3 are lines within the outline; bg1 has only its
// outline): a rounded rectangle.
struct InnerBorder {
  const char* board;
  float left, top, right, bottom, radius;
};
const InnerBorder kInnerBorders[] = {
    {"bg1", 9.5f, 9.5f, 310.5f, 130.5f, 18.5f},
    {"bg2", 18, 18, 302, 122, 2},
    {"bg3", 19.5f, 19.5f, 300.5f, 120.5f, 12.5f},
};

// Whether the point lies inside the rounded rectangle by at least `gap'.
bool InsideBy(const InnerBorder& b, float x, float y, float gap) {
  const float l = b.left + gap, t = b.top + gap, r = b.right - gap, btm = b.bottom - gap;
  const float radius = std::max(0.0f, b.radius - gap);
  if (x < l || x > r || y < t || y > btm) return false;
  const float cx = std::clamp(x, l + radius, r - radius), cy = std::clamp(y, t + radius, btm - radius);
  return std::hypot(x - cx, y - cy) <= radius;
}

// The lettering as it is drawn, in the board picture's pixels: the box round every pixel its
// glyphs cover (bold pens and accents included); right < left when it draws nothing.
TRect DrawnLettering(const TTextSprite& lettering) {
  constexpr int kAround = 48, kWidth = 320 + 2 * kAround, kHeight = 140 + 2 * kAround;
  std::vector<uint32_t> pixels((size_t)kWidth * kHeight, 0xFFFFFFFFu);
  const TVec2 at = lettering.GetDrawSpec().GetPosition();  // from the board's centre
  lettering.GetLayout()->DrawToPixels(TVec2(at.x + 160 + kAround, at.y + 70 + kAround), -1, 1.0f, 0, 1.0f,
                                      TPixelTarget{pixels.data(), kWidth, kHeight, kWidth});
  TRect ink(kWidth, kHeight, -1, -1);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      if (pixels[(size_t)y * kWidth + x] != 0xFFFFFFFFu) {
        ink.left = std::min(ink.left, x - kAround);
        ink.top = std::min(ink.top, y - kAround);
        ink.right = std::max(ink.right, x - kAround + 1);
        ink.bottom = std::max(ink.bottom, y - kAround + 1);
      }
  return ink;
}

// The lettering stays on the board at every letter size, logo size, turn and fade, whatever the
// text, board and lettering: it wraps between words and shrinks where it must, every line inside
// the board's frame and clear of the logo's outline, every word drawn whole, and what it draws
// (the bold faces' pens and the accents reach past the letters' advances) inside the board's
// inner border. The logo is faded out before the other sliders move and brought back after them,
// as a player trying the sign without it would. At a size where the text fits, it keeps that
// size. Every logo setting is tried on one board and lettering; every board and lettering with
// a few logo settings. The boards, logos and faces are the game's own.
TEST_F(SignEditorTest, TheLetteringStaysOnTheBoardAtEverySliderPosition) {
  for (const char* key : {"logo/bg1.png", "logo/bg2.png", "logo/bg3.png", "logo/logo1.png", "logo/logo2.png",
                          "logo/logo3.png", "fonts/fertigo.mvec", "fonts/title.mvec", "fonts/serif.mvec"})
    PutAsset(key, ReadHostFile(ToolPath("assets/") + key));
  // The game's faces, not the built-in one standing in for them.
  for (const char* face : {"fonts/fertigo.mvec", "fonts/title.mvec", "fonts/serif.mvec"})
    ASSERT_NE(TFontCache::Get().GetFont(face), nullptr) << face;
  // The border lines are where the table says: the line just outside each inside, the board's
  // fill just inside it, half-way down the left side.
  for (const auto& [board, line, fill] : {std::tuple{"bg2", 0xE0B43Au, 0x6B3E26u}, {"bg3", 0x3F7FBFu, 0xF5E6C8u}}) {
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    ASSERT_TRUE(TestControl::Display::ReadPng(ToolPath("assets/logo/") + board + ".png", picture, w, h)) << board;
    const InnerBorder& b = *std::find_if(std::begin(kInnerBorders), std::end(kInnerBorders),
                                         [&](const InnerBorder& i) { return std::string(i.board) == board; });
    EXPECT_EQ(picture[(size_t)70 * w + (int)std::ceil(b.left) - 2] & 0xFFFFFF, line) << board;
    EXPECT_EQ(picture[(size_t)70 * w + (int)std::ceil(b.left) + 1] & 0xFFFFFF, fill) << board;
  }
  const char* const texts[] = {
      "Mara's Sweets",
      "Mara's Sweets and Coffee",   // 24 letters, as many as the field takes
      "Chocolatiersupremeworks",    // one long word
      "Chokladfabrik",
      "A b c d e f g h i j k l",    // many short words
      "WWWWWWWWWWWW WWWWWWWWWWW",
      "WWWWW",
      "Åsa Öberg-Läck",             // accents over the capitals
      "ÅÄÖ ÉÈÊ ÇÑ Ŵŷ",
  };
  const float sizes[] = {0, 0.11f, 0.3f, 0.5f, 0.75f, 1};
  struct Logo {
    float scale, turn, fade;
  };
  std::vector<Logo> everyLogo, someLogos = {{0.8f, 0, 1}, {1, 1, 0.4f}, {0, 0, 0}};
  for (float scale : {0.0f, 0.5f, 0.8f, 1.0f})
    for (float turn : {0.0f, 0.45f, 1.0f})
      for (float fade : {0.0f, 0.4f, 1.0f}) everyLogo.push_back({scale, turn, fade});
  struct Setting {
    const char* board;
    const char* font;
    const std::vector<Logo>* logos;
  };
  std::vector<Setting> settings = {{"bg3", "fertigo.mvec", &everyLogo}};
  for (const char* board : {"bg1", "bg2", "bg3"})
    for (const char* font : {"fertigo.mvec", "title.mvec", "serif.mvec"}) settings.push_back({board, font, &someLogos});

  SignEditor* editor = Open(
      "sign = { background = 'bg3', logo = 'logo3', textSize = 26, textX = -129, textY = -100,"
      "  logoScale = 80, logoX = -104, logoY = 0 }, signx = 200, signy = 150,");
  ASSERT_NE(editor, nullptr);
  const Sign& sign = *editor->GetSign();
  const TRectF board{-160, -70, 160, 70};
  for (const Setting& setting : settings) {
    Run(std::string("SetBackground('") + setting.board + "') SetFont('" + setting.font + "')");
    const InnerBorder& border = *std::find_if(std::begin(kInnerBorders), std::end(kInnerBorders),
                                              [&](const InnerBorder& i) { return std::string(i.board) == setting.board; });
    for (const char* text : texts) {
      Run(std::string("SetText([[") + text + "]])");
      std::vector<std::string> words;
      for (const char* p = text; *p;) {
        const char* end = std::strchr(p, ' ');
        if (!end) end = p + std::strlen(p);
        if (end > p) words.emplace_back(p, end);
        p = *end ? end + 1 : end;
      }
      for (float size : sizes)
        for (const Logo& logo : *setting.logos) {
          Slide("logoA", 0);
          Slide("textSize", size);
          Slide("logoScale", logo.scale);
          Slide("logoR", logo.turn);
          Slide("logoA", logo.fade);
          std::string where = std::string(setting.board) + " " + setting.font + " [" + text + "] size " +
                              std::to_string(size) + " logo " + std::to_string(logo.scale) + " turn " +
                              std::to_string(logo.turn) + " fade " + std::to_string(logo.fade);
          const TTextSprite& lettering = *sign.GetText();
          TTextLayout& layout = *lettering.GetLayout();
          TVec2 at = lettering.GetDrawSpec().GetPosition();
          TRect bounds;
          layout.GetBounds(bounds, 1.0f);
          // Every line inside the board's frame.
          EXPECT_GE(at.x + bounds.left, board.left + 16) << where;
          EXPECT_LE(at.x + bounds.right, board.right - 16) << where;
          EXPECT_GE(at.y + bounds.top, board.top + 16) << where;
          EXPECT_LE(at.y + bounds.bottom, board.bottom - 16) << where;
          EXPECT_LE(layout.GetTotalHeight(), (int)lettering.GetBoxHeight()) << where;
          // What is drawn, inside the inner border, all four corners of it at least a pixel in.
          TRect ink = DrawnLettering(lettering);
          ASSERT_LT(ink.left, ink.right) << where;
          for (auto [x, y] : {std::pair{ink.left, ink.top}, {ink.right, ink.top}, {ink.left, ink.bottom},
                              {ink.right, ink.bottom}})
            EXPECT_TRUE(InsideBy(border, (float)x, (float)y, 1.0f))
                << where << ": ink " << ink.left << "," << ink.top << " - " << ink.right << "," << ink.bottom
                << " size " << layout.GetFontSize();
          // And inside the box laid out for it, which keeps clear of the logo and the border.
          const float boxLeft = at.x + 160, boxTop = at.y + 70;
          EXPECT_GE(ink.left, boxLeft) << where;
          EXPECT_GE(ink.top, boxTop) << where;
          EXPECT_LE(ink.right, boxLeft + lettering.GetBoxWidth()) << where;
          EXPECT_LE(ink.bottom, boxTop + lettering.GetBoxHeight()) << where;
          // Clear of the logo's outline (its turned box), which stands at the left, however faded.
          TRect logoBox = sign.GetLogo()->GetRect(TDrawSpec());
          if (!logoBox.IsEmpty()) {
            EXPECT_GE(at.x + bounds.left, logoBox.right) << where;
            EXPECT_GE(ink.left - 160, logoBox.right) << where;
          }
          // Every word on a line of its own text, whole: the lines read the words in order.
          std::vector<std::string> drawn;
          for (const auto& line : layout.GetLines()) {
            std::string s;
            for (const TTextRun& run : line->runs)
              if (run.endIndex >= run.startIndex) s += std::string(text + run.startIndex, text + run.endIndex + 1);
            for (size_t p = 0; p < s.size();) {
              size_t end = s.find(' ', p);
              if (end == std::string::npos) end = s.size();
              if (end > p) drawn.push_back(s.substr(p, end - p));
              p = end + 1;
            }
          }
          EXPECT_EQ(drawn, words) << where << " lines " << layout.GetLineCount() << " size " << layout.GetFontSize()
                                  << " box " << lettering.GetBoxWidth() << "x" << lettering.GetBoxHeight();
          // The size asked for is kept whenever the text fits it.
          if (std::string(text) == "Mara's Sweets" && size <= 0.11f) {
            EXPECT_EQ(layout.GetFontSize(), (int)std::trunc(size * 100 + 15)) << where;
          }
        }
    }
  }
}

// Made without a design, the editor shows nothing, and its functions and sliders change nothing.
TEST_F(SignEditorTest, WithoutADesignItsFunctionsAndSlidersDoNothing) {
  SignEditor* editor = Open("");
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->GetSign());
  for (const char* slider : {"textH", "textSize", "logoA", "logoR", "textX"}) Slide(slider, 0.5f);
  Run("SetBackground('bg1') SetLogo('logo1') SetFont('serif.mvec') SetText('x')");
  Frame();
  EXPECT_FALSE(editor->GetSign());
}

TEST_F(SignEditorTest, ItsScriptFunctionsGoWithIt) {
  Run("function SetText() return 'mine' end");
  ASSERT_NE(Open("sign = {},"), nullptr);
  Run("PopModal('screen')");
  manager->DeleteClosedWindows();
  Run("gMine = SetText()");
  EXPECT_EQ(Global("gMine"), "mine");
  for (const char* name : {"SetBackground", "SetLogo", "SetFont", "GetSignValue"}) EXPECT_EQ(Global(name), "nil") << name;
}

}  // namespace
