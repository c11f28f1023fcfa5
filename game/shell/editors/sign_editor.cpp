// The sign and its editor.
#include "game/shell/editors/sign_editor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/base/saturate.h"
#include "core/graphics/text/mini_vec_draw.h"
#include "core/graphics/text/text_sprite.h"
#include "core/graphics/texture.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/windows/message.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/window_style.h"
#include "game/shell/editors/editor_drawing.h"
#include "game/shell/world/world_script.h"

namespace {

constexpr uint32_t kTextWidth = 350, kTextHeight = 200;
constexpr int kTextLayout = 5;  // centred both ways
// The lettering keeps inside the board's inner border by these margins (every board's border
// lies within 20 units of its edge, rounded at the corners), and clear of the logo by the gap;
// a side of the board narrower than the least width is too small to letter beside the logo.
constexpr float kBoardMarginX = 24, kBoardMarginY = 24, kLogoGap = 6, kLeastWidth = 60;
// The smallest letters the sign shrinks to; a text the player can type always fits at it.
constexpr int kLeastSize = 8;

float Percent(float value) { return value > 0 ? (value < 100 ? value : 100) : 0; }  // NaN 0

float Radians(float degrees) { return degrees * 2.0f * (float)M_PI / 360.0f; }

int FontSize(float size) { return SaturateToInt32(std::trunc((double)size)); }

std::shared_ptr<TTexture> Board(const TStr& name) { return TTexture::Get("logo/" + name, 0); }

void PlaceLogo(TSprite& logo, const TSignDesign& d) {
  logo.GetDrawSpec() = TDrawSpec(TVec2(d.logoX, d.logoY), d.logoA / 100.0f, d.logoScale / 100.0f, 0);
  logo.GetDrawSpec().mMatrix.Rotate(Radians(d.logoR));
}

TColor TextColour(const TSignDesign& d) { return HsvToRgb(d.textH, d.textS, d.textV, d.textA); }

// The design's numbers, by their key, which is also the name of the slider that sets each: its
// value v gives v * scale + offset, then the part of the sign it changes is brought up to date.
enum Update { kColour, kText, kLogo, kLogoAlpha };
struct Control {
  const char* name;
  float TSignDesign::*value;
  float scale, offset;
  Update update;
};
const Control kControls[] = {
    {"textH", &TSignDesign::textH, 360, 0, kColour},      {"textS", &TSignDesign::textS, 100, 0, kColour},
    {"textV", &TSignDesign::textV, 100, 0, kColour},      {"textA", &TSignDesign::textA, 100, 0, kColour},
    {"textX", &TSignDesign::textX, 1, 0, kText},          {"textY", &TSignDesign::textY, 1, 0, kText},
    {"textSize", &TSignDesign::textSize, 100, 15, kText}, {"logoScale", &TSignDesign::logoScale, 100, 0, kLogo},
    {"logoA", &TSignDesign::logoA, 100, 0, kLogoAlpha},   {"logoR", &TSignDesign::logoR, 100, 0, kLogo},
    {"logoX", &TSignDesign::logoX, 1, 0, kLogo},          {"logoY", &TSignDesign::logoY, 1, 0, kLogo},
};

// A line that ends inside a word: the next line goes on right after it, with no blank or line
// break between them.
bool SplitsAWord(const TTextLayout& layout) {
  int previousEnd = -1;
  for (const auto& line : layout.GetLines()) {
    int start = -1, end = -1;
    for (const TTextRun& run : line->runs) {
      if (run.endIndex < run.startIndex) continue;
      if (start < 0) start = run.startIndex;
      end = std::max(end, run.endIndex);
    }
    if (start < 0) continue;
    if (previousEnd >= 0 && start == previousEnd + 1) return true;
    previousEnd = end;
  }
  return false;
}

// Ink that may fall outside the box is looked for this far round it.
constexpr int kInkMargin = 32;
constexpr uint32_t kPaper = 0xFFFFFFFFu;

// Whether every pixel the text draws lies inside the layout's box. The letters' ink is not their
// advances: a bold face's pen, an overhanging stroke or an accent reach past those, and most at
// the largest sizes. The layout draws in opaque black whatever the sign's colour, so that a
// faded or white lettering measures as it will look once shown.
bool InkInsideBox(TTextLayout& layout) {
  const int w = layout.GetWidth(), h = layout.GetHeight();
  const int width = w + 2 * kInkMargin, height = h + 2 * kInkMargin;
  std::vector<uint32_t> pixels((size_t)width * (size_t)height, kPaper);
  layout.DrawToPixels(TVec2((float)kInkMargin, (float)kInkMargin), -1, 1.0f, 0, 1.0f,
                      TPixelTarget{pixels.data(), width, height, width});
  for (int y = 0; y < height; y++) {
    const bool outsideRow = y < kInkMargin || y >= kInkMargin + h;
    const uint32_t* row = &pixels[(size_t)y * (size_t)width];
    for (int x = 0; x < width; x++)
      if (row[x] != kPaper && (outsideRow || x < kInkMargin || x >= kInkMargin + w)) return false;
  }
  return true;
}

// Every line inside the layout's box, every letter's ink too, and no word split across two lines.
bool FitsBox(TTextLayout& layout, int size) {
  layout.SetFontSize(size);
  TRect bounds;
  layout.GetBounds(bounds, 1.0f);
  const int w = layout.GetWidth(), h = layout.GetHeight();
  if (layout.GetTotalHeight() > h || bounds.left < 0 || bounds.right > w) return false;
  return !SplitsAWord(layout) && InkInsideBox(layout);
}

}  // namespace

TSignDesign TSignDesign::Read(TLuaTable* t) {
  TSignDesign d;
  if (!t) return d;
  d.background = t->GetString("background", d.background);
  d.logo = t->GetString("logo", d.logo);
  d.font = t->GetString("font", d.font);
  d.text = t->GetString("text", d.text);
  for (const Control& c : kControls) d.*c.value = (float)t->GetNumber(c.name, d.*c.value);
  return d;
}

TColor HsvToRgb(float hue, float saturation, float value, float alpha) {
  // A stored hue may lie outside the circle: it is the same colour a whole turn on.
  float h = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0.0f;
  if (h < 0) h += 360.0f;
  const float v = Percent(value) / 100.0f, s = Percent(saturation) / 100.0f, a = Percent(alpha) / 100.0f;
  if (s <= 0) return TColor(v, v, v, a);
  float h6 = h / 360.0f * 6.0f;
  if (h6 >= 6.0f) h6 = 0.0f;
  int i = (int)h6;
  float f = h6 - (float)i;
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return TColor(v, t, p, a);
    case 1: return TColor(q, v, p, a);
    case 2: return TColor(p, v, t, a);
    case 3: return TColor(p, q, v, a);
    case 4: return TColor(t, p, v, a);
    default: return TColor(v, p, q, a);
  }
}

TClassId Sign::ClassId() {
  static const char token = 0;
  return &token;
}

std::shared_ptr<Sign> Sign::Create(const TSignDesign& d) {
  std::shared_ptr<Sign> sign(new Sign);
  sign->SetTexture(Board(d.background));
  sign->mLogo = TSprite::Create(1, Board(d.logo));
  PlaceLogo(*sign->mLogo, d);
  sign->AddChild(sign->mLogo);
  sign->mText = TTextSprite::Create(kTextWidth, kTextHeight, kTextLayout, "fonts/" + d.font, FontSize(d.textSize),
                                    TextColour(d), 2);
  sign->AddChild(sign->mText);
  sign->mText->SetText(d.text);
  sign->FitText(d);
  return sign;
}

TRectF Sign::GetLetteringArea(const TSignDesign& d) const {
  // The design's own box, kept on the board inside its frame.
  TRectF area{d.textX, d.textY, d.textX + kTextWidth, d.textY + kTextHeight};
  if (std::shared_ptr<TTexture> board = GetTexture()) {
    const float w = (float)board->GetWidth(), h = (float)board->GetHeight();
    TRectF inner{-w * 0.5f + kBoardMarginX, -h * 0.5f + kBoardMarginY, w * 0.5f - kBoardMarginX,
                 h * 0.5f - kBoardMarginY};
    // A board too small for its frame's margins is lettered as the design says.
    if (inner.right - inner.left >= kLeastWidth && inner.bottom > inner.top) {
      area = {std::max(area.left, inner.left), std::max(area.top, inner.top), std::min(area.right, inner.right),
              std::min(area.bottom, inner.bottom)};
      // A box the design put (nearly) off the board gives way to the board's own.
      if (area.right - area.left < kLeastWidth || area.bottom - area.top <= 0) area = inner;
    }
  }
  // Beside the logo, on the wider side of it, when that side is wide enough to letter. Its fade
  // does not count: a logo faded out and back in would find the text laid out under it.
  if (mLogo && mLogo->GetTexture()) {
    TRect logo = mLogo->GetRect(TDrawSpec());
    if (!logo.IsEmpty() && logo.right > area.left && logo.left < area.right) {
      float leftSide = (float)logo.left - kLogoGap - area.left, rightSide = area.right - ((float)logo.right + kLogoGap);
      if (rightSide >= leftSide && rightSide >= kLeastWidth)
        area.left = (float)logo.right + kLogoGap;
      else if (leftSide > rightSide && leftSide >= kLeastWidth)
        area.right = (float)logo.left - kLogoGap;
    }
  }
  return area;
}

void Sign::FitText(const TSignDesign& d) {
  TRectF area = GetLetteringArea(d);
  const uint32_t w = (uint32_t)std::max(1.0f, std::floor(area.right - area.left));
  const uint32_t h = (uint32_t)std::max(1.0f, std::floor(area.bottom - area.top));
  mText->SetBoxSize(w, h);
  // The lettering's opacity is in its colour already: the sprite's own stays whole, or it would fade twice.
  mText->GetDrawSpec() = TDrawSpec(TVec2(std::floor(area.left), std::floor(area.top)), 1.0f, 1.0f, 0);
  // The player's letter size where the text fits it; else the largest that wraps it onto the
  // board without splitting a word. Measured on a copy in black, the sign's own colour aside.
  TTextLayout& shown = *mText->GetLayout();
  std::unique_ptr<TTextLayout, void (*)(TTextLayout*)> measure(
      TTextLayout::Create(shown.GetText(), shown.GetWidth(), shown.GetHeight(), shown.GetFlags(),
                          shown.GetFontName(), shown.GetFontSize(), TColor(0, 0, 0, 1)),
      &TTextLayout::Destroy);
  measure->SetSpriteMode(true);
  TTextLayout& layout = *measure;
  int size = std::max(FontSize(d.textSize), kLeastSize);
  if (!FitsBox(layout, size)) {
    int fits = kLeastSize, tooLarge = size;
    while (tooLarge - fits > 1) {
      int middle = fits + (tooLarge - fits) / 2;
      if (FitsBox(layout, middle))
        fits = middle;
      else
        tooLarge = middle;
    }
    size = fits;
  }
  shown.SetFontSize(size);
}

Sign::~Sign() {
  mText.reset();
  mLogo.reset();
}

SignEditor::SignEditor() {
  mGlobals.Bind("SetBackground", this, &SignEditor::SetBackground);
  mGlobals.Bind("SetLogo", this, &SignEditor::SetLogo);
  mGlobals.Bind("SetFont", this, &SignEditor::SetFont);
  mGlobals.Bind("SetText", this, &SignEditor::SetText);
  mGlobals.Bind("GetSignValue", this, &SignEditor::GetSignValue);
}

SignEditor::~SignEditor() { mSign.reset(); }

TWindow* SignEditor::Create() { return new SignEditor; }

void SignEditor::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  mOnChange.reset(style.GetFunction("onchange"));
  std::unique_ptr<TLuaTable> design(style.GetTable("sign"));
  if (!design) return;
  mDesign = TSignDesign::Read(design.get());
  mSign = Sign::Create(mDesign);
  design.reset();
  mSign->SetPosition(TVec2((float)style.GetNumber("signx", 0), (float)style.GetNumber("signy", 0)));
}

void SignEditor::Draw() {
  if (mSign) DrawSpriteInWindow(mSign, this);
}

void SignEditor::SetBackground(TStr name) {
  if (mSign) mSign->SetTexture(Board(name));
  FitText();
}

void SignEditor::SetLogo(TStr name) {
  if (mSign) mSign->GetLogo()->SetTexture(Board(name));
  FitText();
}

void SignEditor::SetFont(TStr name) {
  if (mSign) mSign->GetText()->SetFont("fonts/" + name);
  FitText();
}

void SignEditor::SetText(TStr text) {
  if (mSign) mSign->GetText()->SetText(text);
  FitText();
}

double SignEditor::GetSignValue(TStr key) {
  for (const Control& c : kControls)
    if (key == TStr(c.name)) return mDesign.*c.value;
  return 0;
}

void SignEditor::FitText() {
  if (mSign) mSign->FitText(mDesign);
  RequestRedraw();
}

void SignEditor::UpdateTextColour() { mSign->GetText()->SetColor(TextColour(mDesign)); }

void SignEditor::UpdateLogoPlacement() { PlaceLogo(*mSign->GetLogo(), mDesign); }

bool SignEditor::OnMessage(TMessage* message) {
  if (message->GetType() != kSliderValChanged) return false;
  TWindow* found = FindChild(message->GetName(), -1);
  if (!found || !found->IsKindOf(&TSlider::GetFactory)) return false;
  const float v = static_cast<TSlider*>(found)->GetValue();
  RequestRedraw();
  if (!mSign) return false;  // built without a design: nothing to change
  for (const Control& c : kControls) {
    if (message->GetName() != TStr(c.name)) continue;
    mDesign.*c.value = v * c.scale + c.offset;
    switch (c.update) {
      case kColour: UpdateTextColour(); break;
      case kText: mSign->FitText(mDesign); break;
      case kLogo:
        UpdateLogoPlacement();
        mSign->FitText(mDesign);
        break;
      case kLogoAlpha: mSign->GetLogo()->SetAlpha(mDesign.logoA / 100.0f); break;
    }
    // The script keeps the design: it hears of every value a slider set.
    if (mOnChange) RunScriptFunction(*mOnChange);
    break;
  }
  return false;
}
