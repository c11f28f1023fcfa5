// Flying rings: launch, flight and landing.
#include "game/minigames/chocolate/flying_ring.h"

#include "core/graphics/texture.h"
#include "core/windows/window.h"
#include "game/minigames/chocolate/chocolate_tray.h"
#include "game/minigames/factory_parts.h"
#include "game/minigames/ingredient.h"
#include "game/shell/editors/curve.h"

// Draws the ring image tinted with the colour table's entry for the given colour; the position is
// left unset, and the first Advance places it.
FlyingRing::FlyingRing(uint8_t colour) : TSprite(15) {
  SetTexture(TTexture::Get(TStr("image/item_ring")));
  GetDrawSpec().mColor = GetColourTint(colour);
}

std::shared_ptr<FlyingRing> FlyingRing::Create(uint8_t colour, const TVec2& start, const TVec2& target) {
  std::shared_ptr<FlyingRing> ring(new FlyingRing(colour));
  // Both inner points of the curve repeat its two ends, so the path runs straight from start to
  // target.
  ring->mPath = CreateCurve(start, start, target, target);
  return ring;
}

bool FlyingRing::Advance(float step) {
  // Progress is the share of the flight covered. Capping it at 1 puts the last placement exactly
  // on the target: from 0.8 with a step of 0.4, it becomes 1.0, not 1.2.
  mProgress += step;
  if (mProgress > 1.0f) mProgress = 1.0f;
  PlaceAt(*this, mPath->GetPoint(mProgress));
  // This is false on the call that reaches 1, so the ring already sits on the target when the task
  // drops it.
  return mProgress < 1.0f;
}

// The period is how long one whole flight takes; FactoryPeriod settles it with kDefaultPeriod
// (500) as the default.
FlyingRingTask::FlyingRingTask(float period) : mPeriod(FactoryPeriod("FlyingRingTask", period, kDefaultPeriod)) {}

void FlyingRingTask::Add(std::shared_ptr<FlyingRing> ring) { AddOnce(mRings, std::move(ring)); }

// Takes each ring's sprite off its parent before dropping the list, and sends no landing message.
void FlyingRingTask::Clear() {
  for (const auto& ring : mRings)
    if (TSprite* parent = ring->GetParent()) parent->RemoveChild(ring);
  mRings.clear();
}

bool FlyingRingTask::Update() {
  // The step is the share of one period that has passed since the last update, the same for every
  // ring.
  float step = UpdateCycle(mPeriod);
  TWindow* factory = nullptr;
  bool looked = false;
  // The index only moves past rings still in flight, because erasing a ring shifts the next one
  // into slot i.
  for (size_t i = 0; i < mRings.size();) {
    std::shared_ptr<FlyingRing> ring = mRings[i];
    if (ring->Advance(step)) {
      ++i;
      continue;
    }
    if (TSprite* parent = ring->GetParent()) parent->RemoveChild(ring);
    // The factory window is looked up at most once per update, and only when some ring has landed.
    if (!looked) {
      factory = FindFactoryWindow();
      looked = true;
    }
    // Each landed ring sends its own message, so several landings in one update are counted one by
    // one.
    OfferFactoryMessage(factory, kFactoryRingLanded);
    mRings.erase(mRings.begin() + (ptrdiff_t)i);
  }
  return true;
}

FlyingRingStartMessage::FlyingRingStartMessage(std::shared_ptr<ChocolateTray> tray, uint8_t colour, TWindow* window)
    : TMessage(kFactoryRingStart, TStr(), window), mTray(std::move(tray)), mColour(colour) {}

// The address of a per-class static serves as the class's identity for IsKindOf.
const void* FlyingRingStartMessage::ClassId() {
  static const char token = 0;
  return &token;
}

void FlyingRingStartMessage::Launch(FlyingRingTask* task, const TVec2& target) {
  // Launches nothing without a task, or without a tray that sits in a parent sprite.
  TSprite* parent = mTray ? mTray->GetParent() : nullptr;
  if (!parent || !task) return;
  std::vector<TVec2> points;
  mTray->GetSlotPoints(points);
  for (const TVec2& point : points) {
    auto ring = FlyingRing::Create(mTray->GetColour(), point, target);
    parent->AddChild(ring);
    task->Add(ring);
  }
}
