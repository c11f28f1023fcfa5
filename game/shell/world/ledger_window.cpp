// The ledger: binding to its script's children, its task, the money count and the badge's flash,
// and the set-up's functions that grab and release it.
#include "game/shell/world/ledger_window.h"

#include <cmath>

#include "core/graphics/texture.h"
#include "core/windows/text.h"
#include "core/windows/widgets/image.h"
#include "core/windows/window_host.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_spider.h"
#include "game/shell/game_library.h"
#include "game/shell/world/dookie_dropper.h"
#include "game/shell/world/world_drawing.h"
#include "game/shell/world/world_script.h"

// Shared by the ledger and its task so that either can go first: the window's destructor empties
// ledger, and the task's destructor empties task only if the link still names it.
struct LedgerWindow::Link {
  LedgerWindow* ledger = nullptr;
  TLedgerAnimTask* task = nullptr;
};

namespace {

// The ledger that Get returns; each constructor takes it over, and only that same window's
// destructor clears it.
LedgerWindow* theLedger = nullptr;

constexpr const char* kBadgeComplete = "image/badge_button_indicator_complete";
constexpr const char* kBadgeIncomplete = "image/badge_button_indicator_incomplete";

// Every status panel below a window, depth-first in child order.
class DookieCollector : public TWindowSpider {
 public:
  explicit DookieCollector(std::vector<DookieDropper*>* panels) : mPanels(panels) {}
  // A status panel ends the descent, so panels inside a panel are not collected; any other window
  // has its children searched in order.
  bool Process(TWindow* window) override {
    if (window->IsKindOf(&DookieDropper::Create))
      mPanels->push_back(static_cast<DookieDropper*>(window));
    else
      window->ForEachChild(*this);
    return true;
  }

 private:
  std::vector<DookieDropper*>* mPanels;
};

void Invalidate() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->Invalidate();
}

}  // namespace

// Registers itself in the link, which is how GetTask sees it and how StartTask knows not to make a
// second one.
LedgerWindow::TLedgerAnimTask::TLedgerAnimTask(std::shared_ptr<LedgerWindow::Link> link) : mLink(std::move(link)) {
  mLink->task = this;
}

LedgerWindow::TLedgerAnimTask::~TLedgerAnimTask() {
  if (mLink->task == this) mLink->task = nullptr;
}

// Reaches the ledger only through the link, so a task that outlives its window never touches it.
bool LedgerWindow::TLedgerAnimTask::Animate() {
  if (!mLink->ledger) return false;
  mLink->ledger->Tick();
  return true;
}

LedgerWindow::LedgerWindow() : mLink(std::make_shared<Link>()) {
  mLink->ledger = this;
  theLedger = this;
  mFill = false;
  mGlobals.Bind("RealUpdateLedger", this, &LedgerWindow::RealUpdateLedger);
  mGlobals.Bind("SetLedgerQuestIndicator", this, &LedgerWindow::SetLedgerQuestIndicator);
  mGlobals.Bind("AnimateProduction", this, &LedgerWindow::AnimateProduction);
}

// The link is emptied first, so anything still holding it finds no ledger from here on.
LedgerWindow::~LedgerWindow() {
  mLink->ledger = nullptr;
  // Also when the background stopped its timer: then it would never tick again to end.
  DeleteWorldTask(mLink->task);
  mPanels.clear();
  if (theLedger == this) theLedger = nullptr;
}

TWindow* LedgerWindow::Create() { return new LedgerWindow; }

LedgerWindow* LedgerWindow::Get() { return theLedger; }

LedgerWindow::TLedgerAnimTask* LedgerWindow::GetTask() const { return mLink->task; }

// Must run after the ledger's script has made its children. Shown and target money start equal, so
// nothing counts up at first; without a Player table both are 0.
void LedgerWindow::Bind() {
  std::unique_ptr<TLuaTable> player = GlobalTable("Player");
  mShownMoney = mTargetMoney = player ? player->GetNumber("money", 0) : 0.0;
  mMoneyText = FindChildText(this, "money", -1);
  DookieCollector collector(&mPanels);
  ForEachChild(collector);
  RealUpdateLedger("all", TStr());
  // The money shows from the start, not only once it changes.
  ShowMoney();
}

// At most one task exists. With no world host the new task is deleted, and its destructor empties
// the link, so a later call can try again.
void LedgerWindow::StartTask() {
  if (mLink->task) return;
  auto* task = new TLedgerAnimTask(mLink);
  task->SetTimer(kTickMs, true, true, false);
  if (TWindowHost* host = WorldHost())
    host->GetTaskList().AddTask(task);
  else
    delete task;
}

void LedgerWindow::SetActive(bool active) {
  TLedgerAnimTask* task = mLink->task;
  if (!task) return;
  if (active)
    task->SetTimer(kTickMs, true, true, false);
  else
    task->StopTimer();
}

// Large sums get a smaller font so they fit: 150,000,000 uses size 25, 2,000,000,000 size 22, and
// 1e11 or more size 20.
TStr LedgerWindow::MoneyText(double money) {
  TStr text = Dollars(money);
  if (money >= 1e11) return TStr("<font size='20'>") + text + "</font>";
  if (money >= 1e9) return TStr("<font size='22'>") + text + "</font>";
  if (money >= 1e8) return TStr("<font size='25'>") + text + "</font>";
  return text;
}

void LedgerWindow::ShowMoney() {
  if (mMoneyText) mMoneyText->SetText(MoneyText(mShownMoney));
}

// The shown money moves toward the target by mMoneyStep each tick and snaps to it on overshoot or
// a zero step. For example, with shown 100, target 250 and step 100, it shows 200 and then 250
// rather than 300.
void LedgerWindow::Tick() {
  bool changed = false;
  if (mTargetMoney != mShownMoney) {
    mShownMoney += mMoneyStep;
    if (mMoneyStep == 0 || (mMoneyStep > 0 && mShownMoney > mTargetMoney) ||
        (mMoneyStep < 0 && mShownMoney < mTargetMoney))
      mShownMoney = mTargetMoney;
    ShowMoney();
    changed = true;
  }
  if (mBadgeFlashing) {
    // The counter runs down to 0 and stays there. The badge shows incomplete while the counter
    // modulo 2·kFlashHalfMs is at least kFlashHalfMs, so it alternates every kFlashHalfMs and
    // rests on complete at 0.
    mBadgeCounter = mBadgeCounter <= kTickMs ? 0 : mBadgeCounter - kTickMs;
    changed |= SetBadge(mBadgeCounter % (2 * kFlashHalfMs) >= kFlashHalfMs ? kBadgeIncomplete : kBadgeComplete);
  }
  for (DookieDropper* panel : mPanels) {
    // A panel counts as changing while its counter is below kRunMs, read before it animates.
    changed |= panel->GetAnimCounter() < DookieDropper::kRunMs;
    panel->Animate();
  }
  // Frames are drawn on demand: the flash and the panels' runs show only when they ask for one.
  if (changed) Invalidate();
}

// Returns true only when the picture really changes, which keeps Tick from asking for a frame
// every tick. Returns false when the child is missing or is not an image.
bool LedgerWindow::SetBadge(const char* picture) {
  TWindow* badge = FindChild("ledger_questgoals", -1);
  if (!badge || !badge->IsKindOf(&TImage::GetFactory)) return false;
  TImage* image = static_cast<TImage*>(badge);
  std::shared_ptr<TTexture> texture = TTexture::Get(picture, 0);
  if (image->GetTexture() == texture) return false;
  image->SetTexture(texture, 1.0f);
  return true;
}

void LedgerWindow::ShowWindow(const char* name, bool shown) {
  if (TWindow* window = FindChild(name, -1))
    window->SetFlags(shown ? window->GetFlags() | kWindowEnabled : window->GetFlags() & ~kWindowEnabled);
}

void LedgerWindow::SetText(const char* name, TStr text) {
  if (TText* window = FindChildText(this, name, -1)) window->SetText(text);
}

// For example, 1050 over 4 weeks gives 262; zero weeks gives 0.
double LedgerWindow::AverageMoney(double money, double weeks) {
  double average = weeks > 0 ? std::floor(money / weeks) : 0.0;
  // A loss shows as no money a week rather than wrapping round to billions.
  return average > 0 ? average : 0.0;
}

// An existing ledger is moved from its current parent to the top screen. A new one is built from
// its script, sized to its children, bound, and given its task, in that order.
void GrabLedger() {
  TWindowManager* manager = TWindowManager::Get();
  if (!manager) return;
  LedgerWindow* ledger = LedgerWindow::Get();
  if (ledger) {
    if (TWindow* parent = ledger->GetParent()) parent->RemoveChild(ledger);
  } else {
    ledger = new LedgerWindow;
    manager->RunWindowScript(ledger, "ui/ledger.lua");
    ledger->FitToChildren();
    ledger->Bind();
    ledger->StartTask();
  }
  // With no screen to go on the ledger waits, detached, for the next grab.
  if (TWindow* top = manager->GetTopModal()) {
    top->AddChild(ledger, true);
    ledger->ChangeOrder(1);
  }
}

// Only detaches the ledger; it stays alive for the next grab until DestroyDetachedLedger runs.
void ReleaseLedger() {
  LedgerWindow* ledger = LedgerWindow::Get();
  if (ledger && ledger->GetParent()) ledger->GetParent()->RemoveChild(ledger);
}

void SetLedgerActive() {
  LedgerWindow* ledger = LedgerWindow::Get();
  TWindowHost* host = WorldHost();
  // With no world host the ledger counts as active.
  if (ledger) ledger->SetActive(!host || host->IsWindowActive());
}

void DestroyDetachedLedger() {
  LedgerWindow* ledger = LedgerWindow::Get();
  // A ledger still on a screen is left alone.
  if (ledger && !ledger->GetParent()) delete ledger;
}
