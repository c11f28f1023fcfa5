// The port screen: its task, the opening fade, hover and glow, clicks, music.
#include "game/shell/world/port_window.h"

#include <cmath>

#include "core/base/random.h"
#include "core/base/saturate.h"
#include "core/graphics/draw_spec.h"
#include "core/graphics/renderer.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/texture.h"
#include "core/script/lua_table.h"
#include "core/windows/modal_window.h"
#include "core/windows/window_host.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_style.h"
#include "game/shell/editors/path_sprite.h"
#include "game/shell/sound_bridge.h"
#include "game/shell/window_fader.h"
#include "game/shell/world/rollover.h"
#include "game/shell/world/world_drawing.h"
#include "game/shell/world/world_script.h"

namespace {

PortWindow* gPort = nullptr;
PortCurveEditing gCurveEditing;

// Passed as the alpha threshold to every HitTest in this file, for buildings and for path sprites
// alike.
constexpr int kHitAlpha = 128;

// Asks the running window manager to redraw; without a manager nothing happens.
void Invalidate() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->Invalidate();
}

// Turns the label on and sets the alpha of its whole window tree; a building without a label is
// skipped.
void ShowLabel(TWindow* label, float alpha) {
  if (!label) return;
  label->SetFlags(label->GetFlags() | kWindowEnabled);
  SetTreeAlpha(label, alpha);
}

}  // namespace

// Clears the window's pointer to this task, so the window's destructor does not try to delete a
// task that is already gone.
PortAnimTask::~PortAnimTask() {
  if (mWindow) mWindow->mAnimTask = nullptr;
}

// The window's destructor nulls mWindow before deleting the task, so a tick that still arrives
// afterwards returns false without touching the window.
bool PortAnimTask::Animate() {
  if (!mWindow) return false;
  mWindow->Animate();
  return true;
}

// Registers this window as the one PortWindow::Get returns; a later window replaces an earlier
// one.
PortWindow::PortWindow() { gPort = this; }

// gPort is cleared only if it still points here, so destroying an older window keeps a newer one
// registered. The task is detached before DeleteWorldTask, so neither its destructor nor a late
// tick reaches this half-destroyed window.
PortWindow::~PortWindow() {
  if (gPort == this) gPort = nullptr;
  if (mAnimTask) {
    mAnimTask->mWindow = nullptr;
    DeleteWorldTask(mAnimTask);
  }
}

TWindow* PortWindow::Create() { return new PortWindow; }

PortWindow* PortWindow::Get() { return gPort; }

void PortWindow::SetCurveEditing(const PortCurveEditing& editing) { gCurveEditing = editing; }

// Uses the animation task's clock once the task exists, otherwise the host's clock, and 0 when
// there is no host; the fade and music times share this clock.
uint32_t PortWindow::Now() const {
  if (mAnimTask) return mAnimTask->GetTime();
  TWindowHost* host = WorldHost();
  return host ? host->GetTime() : 0;
}

void PortWindow::Init(TWindowStyle& style) {
  TWindow::Init(style);
  // The origin moves to the sprite's top-left corner, so DrawBackdropAt lays the picture from the
  // window's corner.
  mBackground = TSprite::Create(0, TTexture::Get(style.GetString("background", TStr()), 0));
  mBackground->GetDrawSpec().SetOrigin(TVec2(0, 0));
  if (TModalWindow* modal = GetParentModal()) modal->SetFocus(this);
  mGlobals.Bind("PausePortAnimations", this, &PortWindow::PausePortAnimations);
}

void PortWindow::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // Without a scene table the port is its background alone.
  if (std::unique_ptr<TLuaTable> port{style.GetTable("port")}) {
    BuildBuildings(port.get());
    BuildScene(port.get());
  }
  // The task is made after the scene, so the first tick finds every building. It joins the task
  // list only when a host exists, but its timer is set either way.
  mAnimTask = new PortAnimTask(this);
  if (TWindowHost* host = WorldHost()) host->GetTaskList().AddTask(mAnimTask);
  mAnimTask->SetTimer(kTickMs, true, true, true);
  // The scene starts at kDarkTint; Animate raises it to full brightness over kFadeMs.
  SetSceneTint(TColor(kDarkTint, kDarkTint, kDarkTint, 1.0f));
  mFadeStart = mLastAnimate = Now();
  // The first music change is due after style "musicDelay" ms (25000 by default). The number is
  // truncated and passed through SaturateToUInt32 before it is added to the current time.
  mMusicDue = Now() + SaturateToUInt32(std::trunc(style.GetNumber("musicDelay", 25000)));
}

// The background and every sprite in mTintedSprites get the same colour, so the whole scene fades
// as one.
void PortWindow::SetSceneTint(const TColor& colour) {
  mBackground->GetDrawSpec().mColor = colour;
  for (const std::shared_ptr<TSprite>& sprite : mTintedSprites) sprite->GetDrawSpec().mColor = colour;
}

bool PortWindow::Animate() {
  uint32_t now = Now();
  // The fade still runs while the previous tick came no later than the fade's end. The signed
  // difference survives clock wrap. One tick after kFadeMs has passed, e ≥ kFadeMs sets brightness
  // to exactly 1.
  if ((int32_t)(mLastAnimate - (mFadeStart + kFadeMs)) <= 0) {
    uint32_t e = now - mFadeStart;
    float b = e < kFadeMs ? kDarkTint + (float)e * (1.0f - kDarkTint) / (float)kFadeMs : 1.0f;
    SetSceneTint(TColor(b, b, b, 1.0f));
    if (e > 1000) {
      // Labels of buildings that are not hovered fade out from the first second to the second: at
      // e = 1500, a = 0.5; from e = 2000 on, a = 0.
      float a = std::max(0.0f, 2.0f - (float)e / 1000.0f);
      for (size_t i = 0; i < mBuildings.size(); i++)
        if (i != mHovered) ShowLabel(mBuildings[i].label, a);
    }
  }
  mLastAnimate = now;

  if (mHovered != kNone) {
    Building& hovered = mBuildings[mHovered];
    // The phase wraps every kPulseMs. p climbs from 0 to 1 over the first half of the cycle and
    // falls back to 0 over the second half.
    mPulsePhase = (mPulsePhase + kTickMs) % kPulseMs;
    float p = (float)mPulsePhase / (kPulseMs / 2);
    if (p > 1) p = 2 - p;
    // Alpha holds at 0.8 while p ≤ 0.4 and then drops linearly: 0.8 at p = 0.4 (no jump), 0.5 at p
    // = 1. The glow scale grows to 1 + pulse at the peak.
    float alpha = p <= 0.4f ? 0.8f : 1.0f - 0.5f * p;
    TDrawSpec& glow = hovered.highlight->GetDrawSpec();
    glow = TDrawSpec(hovered.highlight->GetPosition(), alpha, 1.0f + hovered.pulse * p, 0);
    // Added to the scene behind the building, the larger copy lights its surroundings.
    glow.mBlendMode = kBlendAdditive;
  }

  for (const std::shared_ptr<TPathSprite>& sprite : mPathSprites) sprite->Update(kTickMs);
  // A signed difference, so the due time is reached correctly even across clock wrap.
  if ((int32_t)(now - mMusicDue) >= 0) ChangeMusic();
  Invalidate();
  return true;
}

// Alternates between states. Playing → stop, then 10–15 s of silence. Silent → start
// port_music1..3 at random, then change again after 40–60 s.
void PortWindow::ChangeMusic() {
  uint32_t wait;
  if (mMusicPlaying) {
    mMusicPlaying = 0;
    SoundEvent("Stop_Music");
    wait = (uint32_t)RandomInRange(10000, 15000);
  } else {
    mMusicPlaying = 1;
    SoundEvent(TStr::Format("port_music%lu", (unsigned long)RandomInRange(1, 3)));
    wait = (uint32_t)RandomInRange(40000, 60000);
  }
  mMusicDue = Now() + wait;
}

// DrawBackdropAt fills the window with cream when the background texture is missing.
void PortWindow::Draw() { DrawBackdropAt(mBackground, this); }

// Returns the hit building on the highest layer, or kNone. A later building replaces the current
// pick only if its layer is strictly higher, so on ties the earlier index wins: layers 2, 5, 5 all
// hit → index 1.
size_t PortWindow::FindBuildingAt(TPoint point) {
  TVec2 at((float)point.x, (float)point.y);
  size_t found = kNone;
  for (size_t i = 0; i < mBuildings.size(); i++) {
    TSprite& sprite = *mBuildings[i].sprite;
    if (found != kNone && sprite.GetLayer() <= mBuildings[found].sprite->GetLayer()) continue;
    if (sprite.HitTest(at, kHitAlpha)) found = i;
  }
  return found;
}

// Only a change of building updates the hover. The old highlight is cleared first, and the pulse
// restarts from phase 0. Always returns false, so the move is never consumed.
bool PortWindow::OnMouseMove(TPoint point) {
  size_t b = FindBuildingAt(point);
  if (b == mHovered) return false;
  if (mHovered != kNone) ClearHover();
  mHovered = b;
  if (b != kNone) {
    mBuildings[b].highlight->SetVisible(true);
    ShowLabel(mBuildings[b].label, 1.0f);
    mPulsePhase = 0;
  }
  return false;
}

// Requires mHovered to be a valid index; callers set mHovered afterwards.
void PortWindow::ClearHover() {
  Building& hovered = mBuildings[mHovered];
  hovered.highlight->SetVisible(false);
  if (hovered.label) hovered.label->SetFlags(hovered.label->GetFlags() & ~kWindowEnabled);
  mPulsePhase = 0;
  Invalidate();
}

// Returns the "curve_editor" child only when an editor class is configured, the child is of that
// class, and it is enabled; otherwise returns null.
TWindow* PortWindow::FindCurveEditor() {
  if (!gCurveEditing.editorClass) return nullptr;
  TWindow* editor = FindChild("curve_editor", -1);
  if (!editor || !editor->IsKindOf(gCurveEditing.editorClass) || !(editor->GetFlags() & kWindowEnabled)) return nullptr;
  return editor;
}

// While the curve editor is active, the point goes through screen coordinates into the editor's
// own. If the editor declines the click, the first path sprite under the point hands its curve to
// setCurve. Building presses are not recorded in this mode.
bool PortWindow::OnMouseDown(TPoint point) {
  if (TWindow* editor = FindCurveEditor()) {
    TPoint local = point;
    LocalToScreen(local);
    editor->ScreenToLocal(local);
    if (editor->OnMouseDown(local)) return true;
    TVec2 at((float)point.x, (float)point.y);
    for (const std::shared_ptr<TPathSprite>& sprite : mPathSprites) {
      if (!sprite->HitTest(at, kHitAlpha)) continue;
      if (gCurveEditing.setCurve) gCurveEditing.setCurve(editor, sprite->GetCurve());
      break;
    }
    return false;
  }
  // Records the pressed building for OnMouseUp; a press on empty ground is not consumed.
  mPressed = FindBuildingAt(point);
  return mPressed != kNone;
}

bool PortWindow::OnMouseUp(TPoint point) {
  size_t pressed = mPressed;
  mPressed = kNone;
  // A click counts only when the button is released over the same building it was pressed on;
  // mPressed is cleared whatever happens.
  if (pressed == kNone || FindBuildingAt(point) != pressed) return false;
  // The hover is dropped before the script runs, so no highlight stays lit over whatever the click
  // opens.
  if (mHovered != kNone) {
    ClearHover();
    mHovered = kNone;
  }
  // Building names come from data: the call is made safe for any name.
  RunScriptText(TStr("gCurrentBuilding=nil;") + ScriptMethodCall(mBuildings[pressed].name, "OnClick"));
  return true;
}

// Stops ticking while the host window is inactive. On reactivation the timer restarts, unless the
// animations were paused through the bound PausePortAnimations.
void PortWindow::OnActivationChange() {
  if (!mAnimTask) return;
  TWindowHost* host = WorldHost();
  if (host && !host->IsWindowActive())
    mAnimTask->StopTimer();
  else if (!mAnimPaused)
    mAnimTask->SetTimer(kTickMs, true, true, true);
}

// Forwards activation changes to the current port window, if one exists.
void NotifyPortActivation() {
  if (PortWindow* port = PortWindow::Get()) port->OnActivationChange();
}
