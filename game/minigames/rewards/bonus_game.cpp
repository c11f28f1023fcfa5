/*
 * Runs a bonus round of 21 crates laid over the screen's numbered select buttons. PrepareGame
 * splits a total into prize amounts by fixed fractions and shuffles them over the crates.
 * RestoreDeal instead lays back a saved deal after checking that it holds the same amounts as a
 * fresh split of that total. Scripts open crates through SelectPrize, which plays sound, sparkle
 * and text, or through RestorePick, which shows a crate as already open without any of them, and
 * DealtPrizes hands the amounts back for saving. A 50 ms animation timer ages each opened crate
 * and steps the sparkle, and Draw shows each crate's box, prize text or empty picture from the
 * look that LookAt derives from its state and open time.
 */
#include "game/minigames/rewards/bonus_game.h"

#include <algorithm>
#include <cmath>

#include "core/base/crt_rand.h"
#include "core/base/log.h"
#include "core/base/saturate.h"
#include "core/graphics/text/text_layout.h"
#include "core/graphics/texture.h"
#include "core/script/lua.h"
#include "core/script/script.h"
#include "core/windows/window_style.h"
#include "game/minigames/rewards/reward_parts.h"
#include "game/shell/world/world_drawing.h"
#include "game/shell/game_library.h"
#include "game/shell/sound_bridge.h"

// Each crate's share of the total in deal order, before the shuffle; a zero entry gives an empty
// crate, and any other entry at least 100.
const double TBonusGame::kPrizeFractions[kCrateCount] = {0.435, 0.435, 0.435, 0.4,  0.35, 0.35, 0.35,
                                                         0.35,  0.25,  0.25,  0.25, 0.25, 0.24, 0.24,
                                                         0.24,  0.15,  0.1,   0.05, 0.0,  0.0,  0.0};

namespace {

// The animation timer period, and also the time each tick adds to every opened crate.
constexpr uint32_t kTickMs = 50;
// The sparkle runs at twice the window's pace.
constexpr int32_t kSparkleStepMs = 100;
constexpr float kCrateScale = 0.4f;
// Past this an opened crate looks the same for ever; the count stops there instead of wrapping.
constexpr uint32_t kOpenTimeLimit = 1u << 30;

const TColor kMoneyText(0.0f, 0.0f, 0.0f, 1.0f);
const TColor kRevealedText(0.8f, 0.2f, 0.0f, 1.0f);
constexpr float kSparkleGreen[3] = {21.0f / 255.0f, 143.0f / 255.0f, 27.0f / 255.0f};

}  // namespace

TBonusGame::TBonusGame() {
  // The Raw bindings take the Lua state itself, to read tables and arguments of mixed type.
  mGlobals.Bind("PrepareGame", this, &TBonusGame::PrepareGame);
  mGlobals.BindRaw("SelectPrize", this, &TBonusGame::ScriptSelectPrize);
  mGlobals.BindRaw("RestoreDeal", this, &TBonusGame::ScriptRestoreDeal);
  mGlobals.BindRaw("DealtPrizes", this, &TBonusGame::ScriptDealtPrizes);
  mGlobals.BindRaw("RestorePick", this, &TBonusGame::ScriptRestorePick);
  mSparkle.BindParameter(TStr("gSparkleColorStart"), &mSparkleStart);
  mSparkle.BindParameter(TStr("gSparkleColorEnd"), &mSparkleEnd);
  // The parameters and the texture global are set before Load reads the sparkle script.
  if (TScript* script = mSparkle.GetScript()) script->SetGlobalString(TStr("gSparkleTexture"), TStr("money"));
  mSparkle.Load(TStr("glitz/sparkle.lua"));
}

TBonusGame::~TBonusGame() = default;

TWindow* TBonusGame::Create() { return new TBonusGame; }

void TBonusGame::Init(TWindowStyle& style) {
  TWindow::Init(style);
  // Any of these may be null; DrawCrate checks each one before drawing.
  mClosedBox = TTexture::Get(TStr("image/box_closed"), 0);
  mOpenBox = TTexture::Get(TStr("image/box_open"), 0);
  mOpenBoxMask = TTexture::Get(TStr("image/box_open_mask"), 0);
}

void TBonusGame::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  for (uint32_t k = 1; k <= kCrateCount; ++k) {
    Crate& crate = mCrates[k - 1];
    // Every crate is reset to closed even when its button is missing; such a crate keeps the area
    // it already had.
    crate.state = kClosed;
    TWindow* button = FindChild(TStr::Format("select_%lu", (unsigned long)k));
    if (!button) continue;
    TRect r = button->GetScreenRect();
    // The button's screen corners are turned into this window's coordinates and widened by 20 on
    // each side; a button from x 100 to 180 gives an area of 80..200 and a centreX of 140.
    TPoint topLeft(r.left, r.top), bottomRight(r.right, r.bottom);
    ScreenToLocal(topLeft);
    ScreenToLocal(bottomRight);
    crate.area = TRect(topLeft.x - 20, topLeft.y, bottomRight.x + 20, bottomRight.y);
    crate.centreX = (float)(crate.area.left + crate.area.right) * 0.5f;
    crate.centreY = (float)(crate.area.top + crate.area.bottom) * 0.5f;
  }
  SetAnimTimer(kTickMs, true, true, false);
}

TBonusGame::Deal TBonusGame::PrizesOf(double total) {
  // The total is truncated and clamped, then each share is rounded to nearest, cut to whole
  // hundreds and raised to 100 if its fraction is nonzero: for 1000, 0.435 gives 435 then 400,
  // 0.05 gives 50, then 0, then 100, and 0.0 stays 0.
  const uint32_t whole = SaturateToUInt32(std::trunc(total));
  Deal prizes;
  for (uint32_t i = 0; i < kCrateCount; ++i) {
    const double f = kPrizeFractions[i];
    uint32_t v = SaturateToUInt32(f * (double)whole + 0.5);
    uint32_t amount = v / 100 * 100;
    if (amount < 100 && f > 0) amount = 100;
    prizes[i] = amount;
  }
  return prizes;
}

bool TBonusGame::IsDealOf(const Deal& amounts, double total) {
  // Both sides are sorted, so any shuffle of the shares of total matches, while a deal with one
  // amount changed does not.
  Deal shares = PrizesOf(total), sorted = amounts;
  std::sort(shares.begin(), shares.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted == shares;
}

bool TBonusGame::ReadDeal(lua_State* L, int index, Deal* deal) {
  if (!lua_istable(L, index)) return false;
  // Made absolute because lua_pushnil and lua_next push onto the stack and would shift a relative
  // index.
  if (index < 0) index = lua_gettop(L) + index + 1;
  uint32_t entries = 0;
  bool whole = true;
  lua_pushnil(L);
  // The loop stops at the first pair whose key is not a whole 1..kCrateCount or whose value is not
  // a whole 0..UINT32_MAX.
  while (whole && lua_next(L, index) != 0) {
    const double k = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
    const double amount = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : -1;
    whole = k >= 1 && k <= kCrateCount && k == std::trunc(k) && amount >= 0 && amount <= UINT32_MAX &&
            amount == std::trunc(amount);
    if (whole) {
      (*deal)[(uint32_t)k - 1] = (uint32_t)amount;
      ++entries;
    }
    // A good pair pops only the value so lua_next can go on from its key; a bad pair pops the key
    // as well, since iteration ends there.
    lua_pop(L, whole ? 1 : 2);
  }
  // Keys are unique, so 21 entries of 1..21 are every crate once.
  return whole && entries == kCrateCount;
}

// Returns the sum of the amounts actually dealt, which rounding and the 100 floor can make differ
// from total.
double TBonusGame::PrepareGame(double total) {
  const Deal prizes = PrizesOf(total);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < kCrateCount; ++i) {
    mCrates[i].amount = prizes[i];
    sum += prizes[i];
  }
  for (uint32_t i = 0; i < kCrateCount; ++i) {
    // Each place is swapped with a random place, which may be itself, so the amounts remain the
    // set PrizesOf gave, which IsDealOf relies on later.
    uint32_t j = (uint32_t)OrvellaRand() % kCrateCount;
    std::swap(mCrates[i].amount, mCrates[j].amount);
  }
  return (double)sum;
}

bool TBonusGame::RestoreDeal(double total, const Deal& deal) {
  // A refused deal leaves every crate's amount untouched; only amounts are ever set here, never
  // states.
  if (!IsDealOf(deal, total)) {
    LogError("RestoreDeal: those amounts are no deal of %.0f; the crates are left as they were", total);
    return false;
  }
  for (uint32_t i = 0; i < kCrateCount; ++i) mCrates[i].amount = deal[i];
  return true;
}

TBonusGame::Deal TBonusGame::GetDeal() const {
  Deal deal;
  for (uint32_t i = 0; i < kCrateCount; ++i) deal[i] = mCrates[i].amount;
  return deal;
}

TBonusGame::Crate* TBonusGame::CrateOf(double k, const char* caller) {
  // Truncated first, so 3.7 names crate 3; NaN and infinities fail the range test and are logged
  // by the non-finite branch.
  k = std::trunc(k);
  if (k >= 1 && k <= kCrateCount) return &mCrates[(uint32_t)k - 1];
  if (std::isfinite(k))
    LogError("%s: there is no crate %.0f (crates are 1 to %u)", caller, k, kCrateCount);
  else
    LogError("%s: no crate named (crates are 1 to %u)", caller, kCrateCount);
  return nullptr;
}

uint32_t TBonusGame::SelectPrize(double k, bool reveal) {
  Crate* crate = CrateOf(k, "SelectPrize");
  if (!crate) return 0;
  // Opening happens once: a crate that is already open only reports its amount again, with no
  // sound.
  if (crate->state != kClosed) return crate->amount;
  SoundEvent(TStr("crate_click"));
  crate->state = kOpened;
  // The sparkle and the money sound come only when a crate holding money is opened without reveal.
  if (crate->amount > 0 && !reveal) {
    StartSparkle(*crate);
    SoundEvent(TStr("crate_with_money"));
  }
  FillCrate(*crate, reveal);
  // An empty crate opened with reveal becomes kRevealedEmpty, which LookAt shrinks and DrawCrate
  // shows without its box.
  if (crate->amount == 0) {
    if (reveal) crate->state = kRevealedEmpty;
    SoundEvent(TStr("crate_no_money"));
  }
  return crate->amount;
}

uint32_t TBonusGame::RestorePick(double k) {
  Crate* crate = CrateOf(k, "RestorePick");
  if (!crate) return 0;
  if (crate->state != kClosed) return crate->amount;
  crate->state = kOpened;
  // The open time jumps to kOpeningMs, so a restored crate shows as already opened, without sound
  // or sparkle.
  crate->openTime = kOpeningMs;
  FillCrate(*crate, false);
  return crate->amount;
}

void TBonusGame::FillCrate(Crate& crate, bool reveal) {
  if (crate.amount > 0) {
    // The layout is owned with TTextLayout::Destroy as its deleter; revealed amounts get the
    // smaller size and the other colour.
    crate.text = {TTextLayout::Create(Dollars(crate.amount), crate.area.Width(), crate.area.Height(),
                                      TTextLayout::kCentre | TTextLayout::kVerticalCentre,
                                      TStr("fonts/fertigo.mvec"), reveal ? 14 : 16, reveal ? kRevealedText : kMoneyText),
                  &TTextLayout::Destroy};
  } else {
    // An empty crate gets a picture instead of text.
    crate.content = TTexture::Get(TStr("image/whammy_devil"), 0);
  }
}

namespace {

// A crate's number as a script gives it; anything but a number names no crate.
double CrateArgument(lua_State* L, int index) {
  // NaN rather than 0, so a missing or wrong argument reaches CrateOf's no-crate message instead
  // of naming a number.
  return lua_isnumber(L, index) ? lua_tonumber(L, index) : std::nan("");
}

}  // namespace

int TBonusGame::ScriptSelectPrize(lua_State* L) {
  double k = CrateArgument(L, 1);
  // A number counts as true when nonzero and any other value by Lua truthiness, so 0 means no
  // reveal.
  bool reveal = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) != 0 : lua_toboolean(L, 2) != 0;
  lua_pushnumber(L, (lua_Number)SelectPrize(k, reveal));
  return 1;
}

int TBonusGame::ScriptRestorePick(lua_State* L) {
  lua_pushnumber(L, (lua_Number)RestorePick(CrateArgument(L, 1)));
  return 1;
}

int TBonusGame::ScriptRestoreDeal(lua_State* L) {
  const double total = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) : 0;
  Deal deal;
  bool laid = false;
  // Either failure leaves the crates as they were and answers false to the script.
  if (ReadDeal(L, 2, &deal))
    laid = RestoreDeal(total, deal);
  else
    LogError("RestoreDeal: no deal given (the amounts of crates 1 to %u); the crates are left as they were",
             kCrateCount);
  lua_pushboolean(L, laid);
  return 1;
}

int TBonusGame::ScriptDealtPrizes(lua_State* L) {
  const Deal deal = GetDeal();
  lua_newtable(L);
  for (uint32_t i = 0; i < kCrateCount; ++i) {
    lua_pushnumber(L, (lua_Number)deal[i]);
    // The keys run from 1, matching the crate numbers SelectPrize takes.
    lua_rawseti(L, -2, (int)i + 1);
  }
  return 1;
}

void TBonusGame::StartSparkle(const Crate& crate) {
  // The sparkle moves to the crate's centre; its start and end colours differ only in alpha.
  mSparkleX = SaturateToInt32(crate.centreX);
  mSparkleY = SaturateToInt32(crate.centreY);
  mSparkleStart.SetColor(TColor(kSparkleGreen[0], kSparkleGreen[1], kSparkleGreen[2], 1.0f));
  mSparkleEnd.SetColor(TColor(kSparkleGreen[0], kSparkleGreen[1], kSparkleGreen[2], 0.2f));
  if (TScript* script = mSparkle.GetScript()) script->SetGlobalNumber(TStr("gSparkleTime"), 2.0);
}

bool TBonusGame::OnAnimate() {
  for (Crate& crate : mCrates)
    if (crate.state == kOpened) crate.openTime = std::min(crate.openTime + kTickMs, kOpenTimeLimit);
  mSparkle.Update(kSparkleStepMs);
  RequestRedraw();
  return true;
}

TBonusGame::Look TBonusGame::LookAt(uint32_t state, uint32_t openTime) {
  if (state == kClosed) return {1.0f, kCrateScale, 1.0f, 0.0f};
  const float t = (float)openTime;
  Look look;
  // The box fades out over 800 ms while growing toward 1.5 times the crate scale, and the text
  // grows to 1.5 at 400 ms, then falls back to 1 at 800 ms; at 200 ms this gives alpha 0.75, box
  // 0.45 and text 1.25.
  look.boxAlpha = 1.0f - t / 800.0f;
  look.boxScale = (1.0f + t / 1600.0f) * kCrateScale;
  look.textScale = t < 400.0f ? 1.0f + t / 800.0f : t < 800.0f ? 1.5f - (t - 400.0f) / 800.0f : 1.0f;
  uint32_t p = openTime % 1000;
  if (p > 500) p = 1000 - p;
  // p folds each second into a 0..500..0 triangle, so the content pulses between 0.5 and 1.0; a
  // revealed-empty crate stays at 0.25.
  look.contentScale = state == kRevealedEmpty ? 0.25f : (float)p / 1000.0f + 0.5f;
  return look;
}

void TBonusGame::Draw() {
  TWindow::Draw();
  TReward2dPass pass;
  // Nothing is drawn over the base window when the pass cannot open.
  if (!pass.IsOpen()) return;
  TVec2 origin = ScreenOrigin(this);
  for (const Crate& crate : mCrates) DrawCrate(crate, origin.x, origin.y);
  mSparkle.Draw(TVec3(origin.x + (float)mSparkleX, origin.y + (float)mSparkleY, 0.0f));
}

void TBonusGame::DrawCrate(const Crate& crate, float x0, float y0) {
  const float x = x0 + crate.centreX, y = y0 + crate.centreY;
  const Look look = LookAt(crate.state, crate.openTime);
  if (crate.state == kClosed) {
    if (mClosedBox) mClosedBox->DrawSprite(x, y, 1.0f, look.boxScale, 0.0f, 0);
    return;
  }
  // The mask is drawn after the content with the same alpha and scale, so the content sits between
  // the open box and its mask.
  const bool boxShows = look.boxAlpha > 0 && crate.state != kRevealedEmpty;
  if (boxShows && mOpenBox) mOpenBox->DrawSprite(x, y, look.boxAlpha, look.boxScale, 0.0f, 0);
  if (crate.amount > 0) {
    if (crate.text) {
      // Grown about the crate's centre rather than the layout's corner.
      TRect bounds;
      crate.text->GetBounds(bounds, look.textScale);
      TRect r;
      // The scaled bounds centre the text on the crate; the rect keeps the crate's width and is
      // made at least as tall as the scaled bounds.
      r.left = SaturateToInt32(x - (float)(bounds.left + bounds.right) * 0.5f);
      r.top = SaturateToInt32(y - (float)(bounds.top + bounds.bottom) * 0.5f);
      r.right = r.left + crate.area.Width();
      r.bottom = r.top + std::max(crate.area.Height(), bounds.bottom + 1);
      crate.text->DrawInRect(r, look.textScale, 0, 1.0f);
    }
  } else if (crate.content) {
    crate.content->DrawSprite(x, y, 1.0f, look.contentScale, 0.0f, 0);
  }
  if (boxShows && mOpenBoxMask) mOpenBoxMask->DrawSprite(x, y, look.boxAlpha, look.boxScale, 0.0f, 0);
}
