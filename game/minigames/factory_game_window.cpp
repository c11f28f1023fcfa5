// FactoryGameWindow: the shared keys, pause and resume, reset, clock, misses, drawing and keys.
#include "game/minigames/factory_game_window.h"

#include "core/base/log.h"
#include "core/base/platform.h"
#include "core/base/random.h"
#include "core/graphics/renderer.h"
#include "core/graphics/sprites/sprite.h"
#include "core/windows/modal_window.h"
#include "core/windows/text.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_style.h"
#include "game/minigames/factory_parts.h"
#include "game/minigames/ingredient.h"
#include "game/shell/run_game.h"
#include "game/shell/scaling_task.h"
#include "game/shell/sound_bridge.h"
#include "game/shell/sound_handler.h"

// Binds the four script functions to this window; mRoot holds every sprite that Draw renders over
// the window.
FactoryGameWindow::FactoryGameWindow(const char* tune, const char* firstMiss)
    : mRoot(TSprite::Create(0)), mSoundHandler(new TSoundHandler), mTune(tune), mFirstMiss(firstMiss) {
  mGlobals.Bind("StartGame", this, &FactoryGameWindow::StartGame);
  mGlobals.Bind("PauseGame", this, &FactoryGameWindow::PauseGame);
  mGlobals.Bind("ResumeGame", this, &FactoryGameWindow::ResumeGame);
  mGlobals.Bind("GetScore", this, &FactoryGameWindow::GetScore);
}

// The sound handler is deleted only when the manager still had it as a listener and removed it.
FactoryGameWindow::~FactoryGameWindow() {
  // A screen closed in play would leave the menu with the gun's aimer for a pointer.
  if (mAimer) ShowPointer(false);
  // Closed from its pause (the Menu button, the way to the main menu): the sound output it
  // stopped would stay stopped under the next screen's music.
  if (mPaused) ResumeSounds();
  SetTopModalOnly(false);
  TWindowManager* manager = TWindowManager::Get();
  if (manager && manager->RemoveMessageListener(mSoundHandler)) delete mSoundHandler;
}

// The order matters. The recipe must name an ingredient before BuildMachine runs, and a window
// with no recipe closes its screen without building. The timer sprites come after the machine, and
// the window ends paused, so the first ResumeGame starts the game.
void FactoryGameWindow::Init(TWindowStyle& style) {
  TQRNWindow::Init(style);
  if (TPlatform* platform = TPlatform::GetInstance()) SeedRandom(platform->GetTime());
  if (TModalWindow* modal = GetParentModal())
    modal->SetFocus(this);
  else
    LogError("%s: not inside a modal window; it gets no keys and its game cannot run", GetClassName());

  mWarnOnMiss = style.GetBool("warnOnMiss", false) ? 1 : 0;
  // The defaults, in ms: a 3000 countdown, 60000 of play, and a warning from 8000 before the end.
  mClock.SetTimes(MsOf(style, "countdowntime", 3000), MsOf(style, "gametime", 60000), MsOf(style, "warntime", 8000));
  mProductName = style.GetString("productName", TStr());
  mProductCode = style.GetString("productCode", TStr());
  mRecipe = StringsOf(style, "recipe");
  if (mRecipe.empty()) {
    LogError("%s \"%s\": the recipe names no ingredient; the factory closes", GetClassName(), mProductName.c_str());
    CloseFactoryScreen(this);
    return;
  }
  BuildMachine(style);
  mMissSlots = PointsOf(style, "missed");
  mTimerFace = AddSprite(mRoot, "image/timer_face", 0, TVec2());
  mTimerHand = AddSprite(mTimerFace, "image/timer_hand", 0, TVec2());
  mClock.SetHand(mTimerHand);
  PauseGame(TStr("game_paused"));
}

// Text children exist only now, so the clock's texts and the score text are looked up here.
void FactoryGameWindow::PostChildrenInit(TWindowStyle& style) {
  TQRNWindow::PostChildrenInit(style);
  mClock.FindTexts(this);
  mScoreText = FindChildText(this, TStr("score"));
  if (mTimerFace) {
    TVec2 face(720, 80);
    if (mScoreText) {
      TRect r = mScoreText->GetScreenRect();
      // Centres the timer face on the score text. A rect with left 600, right 700, top 50 and
      // bottom 90 gives (650, 70); with no score text it stays at (720, 80).
      face = TVec2((float)(r.left + (r.right - r.left) / 2), (float)(r.top + (r.bottom - r.top) / 2));
    }
    PlaceAt(*mTimerFace, face);
  }
  SetAlpha(1.0f, true);
  if (IsBuilt()) ResetGame();
}

void FactoryGameWindow::Draw() {
  TQRNWindow::Draw();
  TRenderer* renderer = TRenderer::Get();
  // When the 2D pass cannot begin, the sprites are not drawn this frame.
  if (!renderer->Begin2d()) return;
  mRoot->Draw(TDrawSpec());
  renderer->End2d();
}

void FactoryGameWindow::ResetGame() {
  if (!IsBuilt()) return;
  mClock.Reset();
  mScore = 0;
  mMissCount = 0;
  // Set before PauseGame, which does nothing in kGameOver; a reset after a finished game would
  // otherwise not pause.
  mGameState = kCountdown;
  mStarted = false;
  mStoppedByMisses = false;
  ResetMachine();
  PauseGame(TStr("game_paused"));
  // Miss sprites go before the new game, so its miss slots start empty.
  for (const auto& sprite : mMissedSprites) mRoot->RemoveChild(sprite);
  mMissedSprites.clear();
  SetTextOf(mScoreText, TStr("0"));
  mClock.ClearTimeText();
  SoundEvent(Tune("_intro"));
  EnableScreenWindow(this, "go", false);
  EnableScreenWindow(this, "pause", false);
}

// The pointer is reset on every call. Everything else happens only on the first pause, and sounds
// are paused only once a game state has begun.
void FactoryGameWindow::PauseGame(TStr text) {
  if (mGameState == kGameOver || !IsBuilt()) return;
  ShowPointer(false);
  if (!mPaused) {
    if (mGameState != kNotStarted) PauseSounds();
    OnPauseChanged(true);
    EnableScreenWindow(this, "go", true);
    EnableScreenWindow(this, "pause", false);
    mPaused = 1;
    StopMachine();
    DetachAnim();
    if (FindScreenWindow(this, "information")) {
      SetScriptGlobal("gPauseText", text);
      FillInformation(this, "ui/game_pause.lua");
    }
  }
  SetTopModalOnly(false);
}

void FactoryGameWindow::ResumeGame() {
  if (!IsBuilt()) return;
  ShowPointer(true);
  if (mPaused) {
    ResumeSounds();
    OnPauseChanged(false);
    EnableScreenWindow(this, "go", false);
    EnableScreenWindow(this, "pause", true);
    EnableScreenWindow(this, "information", false);
    StartMachine();
    SetAnimTimer(kFactoryStepMs, true, false, true);
    // Cleared first: a state's entry may pause again, or end the game and start the next.
    mPaused = 0;
    mStarted = true;
    // Re-runs the entry action of the stored state. kCountdown stops the machine again, and
    // kPlaying restarts the tasks and the belt.
    SetGameState(mGameState);
  }
  SetTopModalOnly(true);
}

// True when the application window is inactive. The game is then paused, and the caller skips its
// step.
bool FactoryGameWindow::PauseWhenInactive() {
  TPlatform* platform = TPlatform::GetInstance();
  if (!platform || platform->IsWindowActive()) return false;
  PauseGame(TStr("game_paused"));
  return true;
}

// The clock moves one 10 ms step in countdown or in play. Countdown passes to kPlaying, and play
// passes to TimeUp.
void FactoryGameWindow::StepClock() {
  if (mGameState == kCountdown) {
    if (mClock.StepCountdown(kFactoryStepMs) == FactoryClock::kPlayStarts) SetGameState(kPlaying);
  } else if (mGameState == kPlaying) {
    if (mClock.StepPlay(kFactoryStepMs) == FactoryClock::kTimeUp) TimeUp();
  }
}

void FactoryGameWindow::OnIngredientMissed(const std::shared_ptr<Ingredient>& ingredient) {
  if (ingredient) {
    std::shared_ptr<TSprite> sprite = std::static_pointer_cast<TSprite>(ingredient);
    mMissedSprites.push_back(sprite);
    if (mMissCount < mMissSlots.size()) {
      TMat3& m = sprite->GetDrawSpec().mMatrix;
      m.SetIdentity();
      m.Scale(0.6f);
      PlaceAt(*sprite, mMissSlots[mMissCount]);
    }
  }
  ++mMissCount;
  // The miss that fills the last slot shuts the factory down. The game counts as stopped by misses
  // only if it was in play.
  if (mMissCount == mMissSlots.size()) {
    mStoppedByMisses = mGameState == kPlaying;
    SetGameState(kShutDown);
    SoundEvent(TStr("ingredient_failure_factory shutdown"));
    return;
  }
  TScalingTask* speed = GetSpeedTask();
  // The speed rate is halved but not below 1: 3.0 becomes 1.5, and 1.6 becomes 1.0.
  float rate = speed->GetRate() * 0.5f;
  speed->SetRate(rate < 1.0f ? 1.0f : rate);
  SoundEvent(TStr::Format("ingredient_failure_%lu", (unsigned long)mMissCount));
  // With warnOnMiss, only the first miss pauses the game, with the firstMiss text.
  if (mWarnOnMiss && mMissCount == 1) PauseGame(TStr(mFirstMiss));
}

void FactoryGameWindow::ShowScore() { SetTextOf(mScoreText, TStr::Format("%lu", (unsigned long)mScore)); }

void FactoryGameWindow::ShowPointer(bool aimer) {
  // Recorded so that the destructor can put back the plain cursor. The aimer's hot spot is at its
  // centre (16, 16).
  mAimer = aimer;
  if (aimer)
    SetGameCursor("cursor/gun_aimer", 16, 16);
  else
    SetGameCursor("cursor/cursor", 1, 1);
}

void FactoryGameWindow::ShowGameOver() {
  ShowPointer(false);
  SetTopModalOnly(false);
  DetachAnim();
  EnableScreenWindow(this, "go", false);
  EnableScreenWindow(this, "pause", false);
  // The panel's title depends on whether misses ended the game. Presses on the panel are then
  // guarded.
  SetScriptGlobal("gOverText", mStoppedByMisses ? "factory_over_misses" : "factory_over_title");
  FillInformation(this, "ui/chocolate_gameover.lua");
  if (TWindowManager* manager = TWindowManager::Get()) manager->GuardPresses(FindScreenWindow(this, "information"));
}

bool FactoryGameWindow::OnKeyDown(uint8_t key, uint32_t modifiers) {
  // Only Escape is handled here. Both flags are cleared, so a stale decision never reaches OnChar.
  if (key != 27) return false;
  mEscapeTaken = mLeaveOnEscape = false;
  // Shift+Escape pauses the game and opens the developer menu, leaving the key unclaimed.
  if (modifiers & kModShift) {
    if (!mPaused) PauseGame(TStr("game_paused"));
    OpenDeveloperMenu(GetClassName());
    return false;
  }
  if (!IsBuilt()) return false;
  if (mGameState == kGameOver) {
    // The panel's Done takes Escape, but not while the panel ignores clicks: an Escape meant to
    // pause the game as it ended must not leave the screen.
    TWindowManager* manager = TWindowManager::Get();
    mEscapeTaken = manager && manager->IsGuardingPresses(FindScreenWindow(this, "information"));
    return mEscapeTaken;
  }
  mEscapeTaken = true;
  // Escape pauses a running game and resumes a paused, started one. Before the first start it
  // marks the screen to be left.
  if (!mPaused)
    PauseGame(TStr("game_paused"));
  else if (mStarted)
    ResumeGame();
  else
    mLeaveOnEscape = true;  // on the key's character: leaving now would hand it to the screen below
  return true;
}

// Acts only on the Escape that OnKeyDown took. It closes the screen here, when that key asked to
// leave.
bool FactoryGameWindow::OnChar(uint8_t character) {
  if (character != 27 || !mEscapeTaken) return false;
  mEscapeTaken = false;
  if (mLeaveOnEscape) {
    mLeaveOnEscape = false;
    CloseFactoryScreen(this);
  }
  return true;
}
