// The factory windows' screen, keys and clock.
#include "game/minigames/factory_screen.h"

#include <cmath>
#include <cstring>

#include "core/base/log.h"
#include "core/base/saturate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/texture.h"
#include "core/script/lib_aux.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/windows/message.h"
#include "core/windows/modal_window.h"
#include "core/windows/text.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_style.h"
#include "game/minigames/factory_parts.h"
#include "game/shell/editors/curve.h"
#include "game/shell/game_library.h"
#include "game/shell/qrn_window.h"
#include "game/shell/sound_bridge.h"

// The sprite is created and placed before it is attached, so a null parent still yields a
// free-standing sprite that the caller can attach later.
std::shared_ptr<TSprite> AddSprite(const std::shared_ptr<TSprite>& parent, const char* texture, int32_t layer,
                                   const TVec2& at) {
  auto sprite = TSprite::Create(layer, TTexture::Get(TStr(texture)));
  PlaceAt(*sprite, at);
  if (parent) parent->AddChild(sprite);
  return sprite;
}

// The table wrapper is owned here and released on return; a key without a table builds no curve
// and gives null.
std::shared_ptr<TCurve> CurveOf(TWindowStyle& style, const char* key) {
  std::unique_ptr<TLuaTable> table(style.GetTable(key));
  return table ? CreateCurveFromTable(table.get()) : nullptr;
}

// def is used when the key gives no number; the value passes through SaturateToUInt32 before being
// used as milliseconds.
uint32_t MsOf(TWindowStyle& style, const char* key, double def) { return SaturateToUInt32(style.GetNumber(key, def)); }

std::vector<TStr> StringsOf(TWindowStyle& style, const char* key) {
  std::vector<TStr> out;
  if (std::unique_ptr<TLuaTable> table{style.GetTable(key)}) {
    TLuaObjectWrapper* k = nullptr;
    // Next advances k and hands back a value wrapper that this loop owns, so each wrapper is
    // deleted once its string is copied.
    while (TLuaObjectWrapper* value = table->Next(&k)) {
      out.push_back(value->AsString());
      delete value;
    }
  }
  return out;
}

std::vector<TVec2> PointsOf(TWindowStyle& style, const char* key) {
  std::vector<TVec2> out;
  if (std::unique_ptr<TLuaTable> table{style.GetTable(key)}) {
    lua_State* L = table->GetState();
    TLuaObjectWrapper* k = nullptr;
    while (TLuaObjectWrapper* value = table->Next(&k)) {
      // The value is pushed to be tested; in the table branch it is left to the TLuaTable built
      // from L, otherwise it is popped here so that skipped values do not pile up on the stack.
      value->Push();
      if (lua_istable(L, -1)) {
        TLuaTable point(L);
        out.push_back(TableToVec2(&point));
      } else {
        lua_pop(L, 1);
      }
      delete value;
    }
  }
  return out;
}

void TurnSprite(const std::shared_ptr<TSprite>& sprite, float angle) {
  if (!sprite) return;
  // Only the rotation is rebuilt: the translation and m[2][2] are saved and written back, so the
  // sprite turns where it stands, and any earlier rotation is replaced rather than added to.
  TMat3& m = sprite->GetDrawSpec().mMatrix;
  TVec2 at = m.GetTranslation();
  float z = m.m[2][2];
  m = TMat3::MakeRotation(angle);
  m.SetTranslation(at);
  m.m[2][2] = z;
}

void TurnToward(const std::shared_ptr<TSprite>& sprite, const TVec2& d) {
  float y = d.y < -1.0f ? -1.0f : (d.y > 1.0f ? 1.0f : d.y);  // rounding may leave a unit vector a hair long
  // acos gives the angle from +y in 0..π and the sign of x picks the side; e.g. d = (0, 1) gives a
  // = 0 and a turn of π, while d = (1, 0) gives a = -π/2 and a turn of π/2.
  float a = std::acos(y);
  if (d.x > 0.0f) a = -a;
  TurnSprite(sprite, a + (float)M_PI);
}

void SetTextOf(TText* text, TStr value) {
  if (text) text->SetText(value);
}

TWindow* FindScreenWindow(const TWindow* factory, const char* name) {
  // A null factory or a factory with no parent finds nothing, and the enable, disable and fill
  // helpers then act on null.
  TWindow* parent = factory ? factory->GetParent() : nullptr;
  return parent ? parent->FindChild(TStr(name), -1) : nullptr;
}

void EnableScreenWindow(const TWindow* factory, const char* name, bool on) {
  if (on)
    EnableWindowSafe(FindScreenWindow(factory, name));
  else
    DisableWindowSafe(FindScreenWindow(factory, name));
}

void SetScriptGlobal(const char* name, TStr value) {
  TWindowManager* manager = TWindowManager::Get();
  // Does nothing while there is no window manager or no script.
  if (TWindowScript* script = manager ? manager->GetScript() : nullptr) script->SetGlobalString(TStr(name), value);
}

void FillInformation(const TWindow* factory, const char* script) {
  TWindow* information = FindScreenWindow(factory, "information");
  if (!information) return;
  FillWindowFromScript(information, TStr(script));
  EnableWindowSafe(information);
}

void SetTopModalOnly(bool on) {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetTopModalOnly(on);
}

void CloseFactoryScreen(TWindow* factory) {
  TModalWindow* modal = factory ? factory->GetParentModal() : nullptr;
  TWindowManager* manager = TWindowManager::Get();
  // The close is posted as a kCloseWindow message to the manager rather than done inside this
  // call; with no modal ancestor nothing is sent.
  if (modal && manager) manager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString(), modal));
}

void OpenDeveloperMenu(const char* who) {
  TWindowManager* manager = TWindowManager::Get();
  TWindowScript* script = manager ? manager->GetScript() : nullptr;
  if (!script) return;
  lua_State* L = script->GetState();
  static const char kText[] = "DoModal('dev/dev_menu.lua')";
  // A compile error leaves its message on the stack, so it is logged and popped to keep the stack
  // balanced.
  if (luaL_loadbuffer(L, kText, std::strlen(kText), "=developer menu") != 0) {
    LogError("%s: the developer menu cannot be opened: %s", who, lua_tostring(L, -1));
    lua_pop(L, 1);
    return;
  }
  // The compiled chunk is wrapped and delivered to the script rather than run here with a direct
  // call.
  TLuaFunction command(L);
  script->DeliverMessage(nullptr, &command);
}

void FactoryClock::SetTimes(uint32_t countdown, uint32_t game, uint32_t warn) {
  mCountdownTime = countdown;
  mGameTime = game;
  mWarnTime = warn;
}

void FactoryClock::Reset() {
  // Summed in 64 bits so that a game time and countdown near the 32-bit limit clamp to UINT32_MAX
  // instead of wrapping; the defaults give 60000 + 3000 = 63000.
  uint64_t total = (uint64_t)mGameTime + mCountdownTime;
  mTimeLeft = total > UINT32_MAX ? UINT32_MAX : (uint32_t)total;
}

void FactoryClock::FindTexts(TWindow* factory) {
  mTimeText = FindChildText(factory, TStr("time"));
  mCountdownText = FindChildText(factory, TStr("countdown"));
}

void FactoryClock::ClearTimeText() { SetTextOf(mTimeText, TStr()); }

FactoryClock::Event FactoryClock::StepCountdown(uint32_t step) {
  // mTimeLeft holds the countdown and the game together, so the countdown runs on while more than
  // mGameTime plus this step remains.
  if ((uint64_t)mTimeLeft > (uint64_t)mGameTime + step) {
    uint32_t seconds = mTimeLeft / 1000;
    mTimeLeft -= step;
    // A tick happens only on a step that crosses a whole second, and the number rounds the
    // countdown part up: with a step of 50, 63000 becomes 62950, 62 < 63 ticks, and the text is
    // (2950 + 999) / 1000 = 3.
    if (mTimeLeft / 1000 < seconds) {
      SoundEvent(TStr("clock_tick"));
      SetTextOf(mCountdownText, TStr::Format("%d", (int)((mTimeLeft - mGameTime + 999) / 1000)));
    }
    return kRunning;
  }
  // A countdown and game shorter than a step end here, at 0, never below it.
  mTimeLeft = mTimeLeft > step ? mTimeLeft - step : 0;
  // The overshoot of the ending step is already taken from play time: 60030 left with a step of 50
  // leaves 59980.
  SoundEvent(TStr("start_bell"));
  SetTextOf(mCountdownText, TStr());
  return kPlayStarts;
}

FactoryClock::Event FactoryClock::StepPlay(uint32_t step) {
  // mTimeLeft is not lowered here, so every later call also answers kTimeUp and shows 0:00 again.
  if (mTimeLeft <= step) {
    TurnSprite(mHand, 0.0f);
    SetTextOf(mTimeText, TStr("0:00"));
    return kTimeUp;
  }
  uint32_t before = mTimeLeft;
  mTimeLeft -= step;
  // The whistle sounds only on the step that crosses mWarnTime from above: with a warning time of
  // 8000, 8030 to 7980 whistles and the next step does not.
  if (before > mWarnTime && mTimeLeft <= mWarnTime) SoundEvent(TStr("whistle"));
  // Seconds round up, so the text reads 0:01 until the time is out; 61000 ms shows 1:01.
  unsigned long s = (mTimeLeft + 999ul) / 1000;
  // The hand then turns by -2π × left / game; half the game left gives -π.
  SetTextOf(mTimeText, TStr::Format("%lu:%02lu", s / 60, s % 60));
  // A game of no time has no turn to share out.
  if (mGameTime > 0) TurnSprite(mHand, -2.0f * (float)M_PI * (float)mTimeLeft / (float)mGameTime);
  return kRunning;
}
