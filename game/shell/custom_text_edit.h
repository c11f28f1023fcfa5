// TCustomTextEdit: the game's text entry, registered as "TextEdit" in place of the toolkit's. On
// top of the toolkit's entry it plays a typing sound for each accepted character, can clear an
// initial text on first use, can refuse characters once the text fills the field's width, keeps
// a named window (an OK button) enabled only while the field holds a visible character, calls
// a script function after each character, and another when it refuses one the player typed.
#pragma once

#include <memory>

#include "core/base/asset_map.h"
#include "core/base/mersenne_twister.h"
#include "core/windows/widgets/text_edit.h"

class TLuaFunction;

class TCustomTextEdit : public TTextEdit {
 public:
  TCustomTextEdit();
  ~TCustomTextEdit() override;

  // Makes a new entry; the class identity.
  static TWindow* Create();
  const char* GetClassName() const override { return "TCustomTextEdit"; }
  bool IsKindOf(TWindowFactory classId) const override {
    return classId == &TCustomTextEdit::Create || TTextEdit::IsKindOf(classId);
  }

  // Keys "clearinitial", "enablewindow", "onkey", "onrefused" and "widthlimited", then the entry's own; a
  // "padding" without a vertical alignment centres the line from top to bottom.
  void Init(TWindowStyle& style) override;
  bool OnMouseUp(TPoint point) override;
  // The editing keys, then the named window again.
  bool OnKeyDown(uint8_t key, uint32_t modifiers) override;
  bool OnChar(uint8_t character) override;
  bool OnWideChar(TStr character) override;
  bool OnEditEvent(int kind, uint8_t character) override;

  // The named window is enabled while the text holds a visible character (see TrimBlanks).
  void UpdateEnableWindow();
  // False once a width-limited field's text fills it: the next character would be refused.
  bool HasRoom();

 private:
  // The initial text goes at the first click or edit.
  void ClearInitial();
  void PlayTypingSound();
  void RunOnKey();
  // A character the player typed that the entry did not take: "onrefused" runs, so the screen
  // can say why (the length, the width, letters a byte entry does not take).
  void NoteRefusal(const TStr& character, bool taken);

  TAssetMap mSounds;
  TMersenneTwister mRandom;
  bool mInitialCleared = true;
  bool mWidthLimited = false;
  bool mInChar = false;  // OnChar runs; its OnWideChar is part of it
  TStr mEnableWindow;
  std::unique_ptr<TLuaFunction> mOnKey;
  std::unique_ptr<TLuaFunction> mOnRefused;
};
