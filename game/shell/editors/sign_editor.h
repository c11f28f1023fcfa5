// The sign editor: the player designs a shop's sign (a background board, a logo placed, scaled,
// turned and faded over it, and a line of text in a font, size, colour and place). The design
// is a script table the interface keeps; the editor builds a Sign sprite from it and follows the
// sliders and the four script functions. Script type "SignEditor".
#pragma once

#include <memory>

#include "core/base/color.h"
#include "core/base/str.h"
#include "core/graphics/sprites/sprite.h"
#include "core/windows/window.h"
#include "game/shell/script_globals.h"

class TLuaFunction;
class TLuaTable;
class TTextSprite;

// A rectangle in a sprite's units.
struct TRectF {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The design keys of a sign table, with their defaults.
struct TSignDesign {
  TStr background = "bg1";
  TStr logo = "logo1";
  TStr font = "fertigo.mvec";
  TStr text;
  float textH = 0, textS = 0, textV = 0, textA = 100;
  float textX = 0, textY = 0, textSize = 30;
  float logoScale = 100, logoA = 100, logoR = 0, logoX = 0, logoY = 0;

  // Null gives the defaults.
  static TSignDesign Read(TLuaTable* table);
};

// Hue in degrees (wrapped into 0..360), saturation, value and alpha in percent (kept within
// 0..100) as a colour.
TColor HsvToRgb(float hue, float saturation, float value, float alpha);

// A sign: the background board as its own picture, the logo (layer 1) and the text (layer 2).
class Sign : public TSprite {
 public:
  static std::shared_ptr<Sign> Create(const TSignDesign& design);
  static TClassId ClassId();
  const char* GetClassName() const override { return "Sign"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TSprite::IsKindOf(id); }
  ~Sign() override;

  const std::shared_ptr<TSprite>& GetLogo() const { return mLogo; }
  const std::shared_ptr<TTextSprite>& GetText() const { return mText; }
  // Where the lettering may go, in the sign's units: the design's text box kept inside the
  // board's frame, beside the logo (however faded) when a side of it is wide enough.
  TRectF GetLetteringArea(const TSignDesign& design) const;
  // Lays the text out in that area, wrapped, at the design's letter size or smaller where that
  // size would run off the board or split a word; the text's opacity is the design's.
  void FitText(const TSignDesign& design);

 private:
  Sign() : TSprite(0) {}

  std::shared_ptr<TSprite> mLogo;
  std::shared_ptr<TTextSprite> mText;
};

class SignEditor : public TWindow {
 public:
  // Binds SetBackground, SetLogo, SetFont, SetText and GetSignValue, handed back when the editor
  // goes.
  SignEditor();
  ~SignEditor() override;

  static TWindow* Create();
  const char* GetClassName() const override { return "SignEditor"; }
  bool IsKindOf(TWindowFactory classId) const override {
    return classId == &SignEditor::Create || TWindow::IsKindOf(classId);
  }

  // Keys "sign" (the design), "signx", "signy" (where the sign sits) and "onchange" (a function
  // run after each slider has changed the design).
  void PostChildrenInit(TWindowStyle& style) override;
  void Draw() override;
  // The sliders "textH", "textS", "textV", "textA", "textX", "textY", "textSize", "logoScale",
  // "logoA", "logoR", "logoX" and "logoY"; never handled, so others see them too.
  bool OnMessage(TMessage* message) override;

  // Script functions; without a sign they change nothing.
  void SetBackground(TStr name);
  void SetLogo(TStr name);
  void SetFont(TStr name);
  void SetText(TStr text);
  // The design's number of that key as the sliders have set it (the twelve slider names); 0 for
  // any other key. The script reads them back to keep the player's design.
  double GetSignValue(TStr key);

  const std::shared_ptr<Sign>& GetSign() const { return mSign; }
  const TSignDesign& GetDesign() const { return mDesign; }

 private:
  void UpdateTextColour();
  void UpdateLogoPlacement();
  void FitText();

  std::shared_ptr<Sign> mSign;
  TSignDesign mDesign;  // the values the sliders have set
  std::unique_ptr<TLuaFunction> mOnChange;
  TScriptGlobals mGlobals;
};
