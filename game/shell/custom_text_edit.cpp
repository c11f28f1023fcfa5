// The game's text entry: typing sounds, initial text, width limit, the window it enables and the
// script functions it calls after each character and for each one it refuses.
#include "game/shell/custom_text_edit.h"

#include "core/graphics/sound/sound.h"
#include "core/graphics/text/text_layout.h"
#include "core/script/lua_function.h"
#include "core/windows/modal_window.h"
#include "core/windows/window_style.h"
#include "game/shell/world/world_script.h"

namespace {

const char* const kTypingSounds[] = {"sfx/sfx_typing_01.ogg?group=1000", "sfx/sfx_typing_02.ogg?group=1000",
                                     "sfx/sfx_typing_03.ogg?group=1000", "sfx/sfx_typing_04.ogg?group=1000",
                                     nullptr};
// A character is refused once less room than this is left at the right.
constexpr int kMinFreeWidth = 20;

}  // namespace

TCustomTextEdit::TCustomTextEdit() { mSounds.AddAssets(const_cast<const char**>(kTypingSounds)); }

TCustomTextEdit::~TCustomTextEdit() = default;

TWindow* TCustomTextEdit::Create() { return new TCustomTextEdit; }

void TCustomTextEdit::Init(TWindowStyle& style) {
  mInitialCleared = !style.GetBool("clearinitial", false);
  mEnableWindow = style.GetString("enablewindow", TStr());
  mOnKey.reset(style.GetFunction("onkey"));
  mOnRefused.reset(style.GetFunction("onrefused"));
  mWidthLimited = style.GetBool("widthlimited", false);
  TTextEdit::Init(style);
  // A field holds one line, which a player looks for in its middle: unless the script places it
  // up or down itself, the line is centred from top to bottom.
  const int vertical = TTextLayout::kVerticalCentre | TTextLayout::kBottom;
  if (mLayout && !(mLayout->GetFlags() & vertical)) mLayout->SetFlags(mLayout->GetFlags() | TTextLayout::kVerticalCentre);
}

void TCustomTextEdit::ClearInitial() {
  if (mInitialCleared) return;
  mInitialCleared = true;
  SetText(TStr());
}

bool TCustomTextEdit::OnMouseUp(TPoint point) {
  if (!mInitialCleared) {
    ClearInitial();
    return true;
  }
  return TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::OnEditEvent(int kind, uint8_t character) {
  ClearInitial();
  if (kind != kInsert) return TTextEdit::OnEditEvent(kind, character);
  if (!HasRoom()) return false;
  if (!TTextEdit::OnEditEvent(kind, character)) return false;
  PlayTypingSound();
  return true;
}

bool TCustomTextEdit::HasRoom() { return !mWidthLimited || GetWidth() - GetTextBounds().Width() >= kMinFreeWidth; }

void TCustomTextEdit::PlayTypingSound() {
  int n = (int)(mRandom.genrand_res53() * 4) + 1;
  TStr name = TStr::Format("sfx/sfx_typing_%02d.ogg?group=1000", n);
  // Asked only when held: a missing sound plays nothing and logs nothing at each key.
  if (!mSounds.HasAsset(name)) return;
  if (std::shared_ptr<TSound> sound = mSounds.GetSound(name)) sound->Play(false);
}

void TCustomTextEdit::UpdateEnableWindow() {
  if (mEnableWindow.IsEmpty()) return;
  // Outside a modal window (a field being built, or one moved out) there is nothing to find.
  TModalWindow* modal = GetParentModal();
  TWindow* target = modal ? modal->FindChild(mEnableWindow, -1) : nullptr;
  if (!target) return;
  TStr text;
  GetText(text);
  // Blanks alone are no text: a name of spaces, or of characters that draw nothing, is none.
  if (!TrimBlanks(text).IsEmpty())
    EnableWindowSafe(target);
  else
    DisableWindowSafe(target);
  RequestRedraw();
}

// Asked after every change that the keys make, once the text is what it has become: Delete and
// paste change it without an edit event that says how, and without a character, so the script
// hears of the change here.
bool TCustomTextEdit::OnKeyDown(uint8_t key, uint32_t modifiers) {
  const TStr before = mText;
  bool handled = TTextEdit::OnKeyDown(key, modifiers);
  UpdateEnableWindow();
  if (mText != before) RunOnKey();
  return handled;
}

bool TCustomTextEdit::OnChar(uint8_t character) {
  mInChar = true;
  bool handled = TTextEdit::OnChar(character);
  mInChar = false;
  NoteRefusal(TStr((const char*)&character, 1), handled);
  RunOnKey();
  return handled;
}

bool TCustomTextEdit::OnWideChar(TStr character) {
  bool handled = TTextEdit::OnWideChar(character);
  UpdateEnableWindow();
  if (!mInChar) {
    NoteRefusal(character, handled);
    RunOnKey();
  }
  return handled;
}

void TCustomTextEdit::NoteRefusal(const TStr& character, bool taken) {
  // Control characters (Enter, Escape, Tab, Backspace) are keys for the dialog, not letters.
  uint8_t first = character.IsEmpty() ? 0 : (uint8_t)character[0];
  if (taken || !mOnRefused || first < 32 || first == 127 || !mEditable) return;
  RunScriptFunction(*mOnRefused);
}

void TCustomTextEdit::RunOnKey() {
  if (mOnKey) RunScriptFunction(*mOnKey);
}
