// The chocolate game's flow: reset, pause and resume, the game states and their entry actions,
// the 10 ms step (clock, wind-down, tasks, the ingredient wheel), misses, the messages of the
// machine's parts, and the player's mouse and keys.
#include <cmath>

#include "core/base/game_state.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/graphics/sprites/animated_sprite.h"
#include "core/windows/message.h"
#include "core/windows/window_manager.h"
#include "game/minigames/chocolate/chocolate_factory.h"
#include "game/minigames/chocolate/chocolate_gun.h"
#include "game/minigames/chocolate/chocolate_product.h"
#include "game/minigames/chocolate/chocolate_tray.h"
#include "game/minigames/chocolate/flying_ring.h"
#include "game/minigames/chocolate/recycler.h"
#include "game/minigames/factory_parts.h"
#include "game/minigames/ingredient.h"
#include "game/minigames/ingredient_queue.h"
#include "game/shell/run_game.h"
#include "game/shell/sound_bridge.h"

namespace {

// Every animation tick advances the clock and every task by this many ms.
constexpr uint32_t kStep = kFactoryStepMs;
// The wheel's full turn: with a 10 ms step that is 40 steps.
constexpr uint32_t kWheelTurnMs = 400;

// Does nothing when no game-state instance exists.
void SetGameStateValue(const char* key, const char* value) {
  if (TGameState* state = TGameState::GetInstance()) state->SetState(TStr(key), TStr(value));
}

}  // namespace

// Reads 0 before the machine is built, because the tray task's rate is the machine speed.
float ChocolateFactory::GetMachineSpeed() const { return mTrayTask ? mTrayTask->GetRate() : 0.0f; }

// The recycler, when there is one, comes first, then trays, belt, gun, rings and products. Null
// tasks are skipped, so callers can loop over the result without checks.
std::vector<TScalingTask*> ChocolateFactory::Tasks() const {
  std::vector<TScalingTask*> tasks;
  if (mRecyclerTask) tasks.push_back(mRecyclerTask.get());
  for (TScalingTask* task : {(TScalingTask*)mTrayTask.get(), (TScalingTask*)mIngredientQueueTask.get(),
                             (TScalingTask*)mGunTask.get(), (TScalingTask*)mRingTask.get(),
                             (TScalingTask*)mProductQueueTask.get()})
    if (task) tasks.push_back(task);
  return tasks;
}

// On an unbuilt factory this does nothing. Otherwise it marks the clock "restart", zeroes the
// recycle count, resets, starts the step timer and enters the countdown before resuming.
void ChocolateFactory::StartGame() {
  if (!IsBuilt()) return;
  SetGameStateValue("ChocolateFactoryTime", "restart");
  SetGameStateValue("RecycleCount", "0");
  ResetGame();
  SetAnimTimer(kStep, true, false, true);
  SetGameState(kCountdown);
  ResumeGame();
}

void ChocolateFactory::ResetMachine() {
  // Every task is reset to rate 1.0, so a sped-up machine from the last game starts at normal
  // speed.
  for (TScalingTask* task : Tasks()) task->Reset(1.0f);
  // What the last game left on the belt or in the air counted for it or not at all: the new
  // game starts at nothing.
  mProductQueueTask->Clear();
  mRingTask->Clear();
}

void ChocolateFactory::StopMachine() {
  for (TScalingTask* task : Tasks()) task->Stop();
}

void ChocolateFactory::StartMachine() {
  for (TScalingTask* task : Tasks()) task->Start(0);
}

// The "ChocolateFactoryTime" game-state key reads "0" while paused and "1" while running;
// StartGame writes "restart" first.
void ChocolateFactory::OnPauseChanged(bool paused) { SetGameStateValue("ChocolateFactoryTime", paused ? "0" : "1"); }

TScalingTask* ChocolateFactory::GetSpeedTask() const { return mTrayTask.get(); }

void ChocolateFactory::SetGameState(uint32_t state) {
  // Stored first: the game-over panel's script may start the next game from inside.
  mGameState = state;
  switch (state) {
    case kCountdown:
      // During the countdown only the trays, and the recycler if there is one, move; the belt,
      // gun, rings and products stand still.
      mTrayTask->Start(0);
      for (TScalingTask* task : {(TScalingTask*)mIngredientQueueTask.get(), (TScalingTask*)mGunTask.get(),
                                 (TScalingTask*)mRingTask.get(), (TScalingTask*)mProductQueueTask.get()})
        task->Stop();
      if (mRecyclerTask) mRecyclerTask->Start(0);
      break;
    case kPlaying:
      SoundEvent(TStr("chocolate_making_game"));
      for (TScalingTask* task : Tasks()) task->Start(0);
      break;
    case kTimeUp:
      SoundEvent(TStr("game_over"));
      SoundEvent(TStr("chocolate_making_game_outro"));
      mIngredientQueueTask->Stop();
      mIngredientQueueTask->Reset(1.0f);
      // A tray that is full when time runs out is hurried along at rate 5 so it can deliver before
      // WindDown slows the machine.
      if (mTrayTask->HasCompleteTray()) mTrayTask->SetRate(5.0f);
      break;
    case kShutDown:
      // Unlike at time-up, the gun stops and the pointer hides, but the trays keep moving until
      // WindDown stops them.
      ShowPointer(false);
      SoundEvent(TStr("game_over"));
      SoundEvent(TStr("chocolate_making_game_outro"));
      mIngredientQueueTask->Stop();
      mIngredientQueueTask->Reset(1.0f);
      mGunTask->Stop();
      break;
    case kGameOver:
      // Everything stops and the belt is reset before the game-over panel is shown.
      StopMachine();
      mIngredientQueueTask->Reset(1.0f);
      ShowGameOver();
      break;
    default:
      break;
  }
}

bool ChocolateFactory::OnAnimate() {
  if (!IsBuilt()) return false;
  // While paused for inactivity the step is skipped but still reported as handled; otherwise the
  // wind-down runs before the clock, so a time-up set by this step is first acted on in the next
  // one.
  if (PauseWhenInactive()) return true;
  WindDown();
  StepClock();
  for (TScalingTask* task : Tasks()) task->Advance(kStep);
  TurnWheel();
  RequestRedraw();
  return true;
}

void ChocolateFactory::WindDown() {
  // The chocolates and rings already under way land first, in both endings: they count for the
  // game that made them.
  bool landed = mRingTask->GetRings().empty() && mProductQueueTask->GetProducts().empty();
  // At time-up the machine also waits for shots in flight and full trays. Then each step takes 5%
  // off the rate: from 1.0 it stays at or above 0.05 for 58 steps, and the 59th step ends the
  // game.
  bool still = landed && (mGameState == kShutDown || (mGameState == kTimeUp && mGunTask->GetFlying().empty() &&
                                                       !mTrayTask->HasCompleteTray()));
  if (!still) return;
  float speed = mTrayTask->GetRate() * 0.95f;
  if (speed >= 0.05f)
    mTrayTask->SetRate(speed);
  else
    SetGameState(kGameOver);
}

// Does the same as the kTimeUp entry of SetGameState but stores the state directly rather than
// going through it.
void ChocolateFactory::TimeUp() {
  SoundEvent(TStr("game_over"));
  SoundEvent(TStr("chocolate_making_game_outro"));
  mIngredientQueueTask->Stop();
  mIngredientQueueTask->Reset(1.0f);
  if (mTrayTask->HasCompleteTray()) mTrayTask->SetRate(5.0f);
  mGameState = kTimeUp;
}

void ChocolateFactory::TurnWheel() {
  // 0 means the wheel stands; a delivery sets it to 1. From there it goes 11, 21 … 391, then 401,
  // which reaches kWheelTurnMs and resets it to 0, so the angle sweeps one full turn and ends at
  // 0.
  if (mWheelTurn == 0) return;
  mWheelTurn += kStep;
  if (mWheelTurn >= kWheelTurnMs) mWheelTurn = 0;
  float a = (float)mWheelTurn * 2.0f * (float)M_PI / (float)kWheelTurnMs;
  TurnSprite(mTrayWheel, a);
  TurnSprite(mFingerUpper, -a);
  TurnSprite(mFingerLower, a);
}

bool ChocolateFactory::OnMessage(TMessage* message) {
  // Before the machine is built, every message goes to the base window.
  if (!IsBuilt()) return TQRNWindow::OnMessage(message);
  switch (message->GetType()) {
    case kFactoryIngredientMissed:
      // The type is checked before the cast, so a message with this type but another class is
      // swallowed without action.
      if (message->IsKindOf(MissedIngredientMessage::ClassId()))
        OnIngredientMissed(static_cast<MissedIngredientMessage*>(message)->GetIngredient());
      return true;
    case kFactoryTrayDelivered:
      // A delivery during a turn does not restart it; the wheel only starts from standing.
      if (mWheelTurn == 0) mWheelTurn = 1;
      SoundEvent(TStr("snatch"));
      mProductQueueTask->AddProduct(mRoot);
      return true;
    case kFactoryTrayBonus:
      mProductQueueTask->AddProduct(mRoot);
      return true;
    case kFactoryRingLanded:
    case kFactoryProductCounted:
      ++mScore;
      ShowScore();
      return true;
    case kFactoryTrayCompleted:
      // Each completed tray multiplies the rate by mSpeedUp, capped at mMaxSpeed: 7.5 × 1.1 = 8.25
      // becomes 8.0. Unlike the other handled cases, this one returns false.
      mTrayTask->MultiplyScale(mSpeedUp);
      if (mTrayTask->GetRate() > mMaxSpeed) mTrayTask->SetRate(mMaxSpeed);
      return false;
    case kFactoryRingStart:
      if (message->IsKindOf(FlyingRingStartMessage::ClassId()))
        static_cast<FlyingRingStartMessage*>(message)->Launch(mRingTask.get(), TVec2(kRingTargetX, kRingTargetY));
      return true;
    default:
      return TQRNWindow::OnMessage(message);
  }
}

bool ChocolateFactory::OnMouseDown(TPoint point) {
  // A click on the field while the game stands paused would take a shot that hangs in the air.
  if (!IsBuilt() || mGameState != kPlaying || mPaused) return mSwallowMouse;
  // The shot is taken before firing, and only when the belt's head is at 1.0; otherwise it is
  // null.
  std::shared_ptr<Ingredient> shot = mIngredientQueue->GetHead() == 1.0f ? mIngredientQueue->PeekFront() : nullptr;
  // Logging happens only when the gun reports that it fired and verbose debugging is on.
  if (mGunTask->Fire(point.x, point.y) && GetSettingBool(SettingKey(kSettingVerboseDebug))) LogShot(shot, point);
  return mSwallowMouse;
}

// With "verbosedebug" each shot is logged with what the player saw: the belt behind it and the
// trays, so that a recorded play can be followed (and aimed again).
void ChocolateFactory::LogShot(const std::shared_ptr<Ingredient>& shot, TPoint at) const {
  TStr line = TStr::Format("Chocolate factory: %s (colour %u) shot at (%d, %d); next:", shot->GetName().c_str(),
                           (unsigned)shot->GetColour(), (int)at.x, (int)at.y);
  for (const auto& next : mIngredientQueue->GetBelt())
    line += TStr::Format(" %s/%u", next->GetName().c_str(), (unsigned)next->GetColour());
  line += "; trays:";
  for (const auto& tray : mTrayTask->GetTrays()) {
    TVec2 p = tray->GetPosition();
    line += TStr::Format(" (%.0f, %.0f) %u/%u colour %u;", (double)p.x, (double)p.y, tray->GetFilled(),
                         (unsigned)tray->GetPlaces().size(), (unsigned)tray->GetColour());
  }
  if (mRecyclerTask)
    for (const auto& bin : mRecyclerTask->GetRecyclers())
      line += TStr::Format(" bin (%.0f, %.0f);", (double)bin->GetPosition().x, (double)bin->GetPosition().y);
  LogPrintf("%s speed %.3f", line.c_str(), (double)mTrayTask->GetRate());
}

bool ChocolateFactory::OnMouseMove(TPoint point) {
  if (!IsBuilt()) return mSwallowMouse;
  // The gun follows the pointer in every state of a built game, not only while playing.
  TurnToward(mGun, mGunTask->Aim(TVec2((float)point.x, (float)point.y)));
  return mSwallowMouse;
}

void ChocolateFactory::PauseRunningGame() {
  // Does nothing when no factory exists.
  if (sCurrent) sCurrent->PauseGame(TStr("game_paused"));
}
