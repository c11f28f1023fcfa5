// How the game's set-up learns of the reward games, the seed of their deals and their functions
// outside their windows.
#include "core/base/crt_rand.h"
#include "core/base/log.h"
#include "core/base/random.h"
#include "core/script/lua.h"
#include "core/windows/window_manager.h"
#include "game/minigames/rewards/bonus_game.h"
#include "game/minigames/rewards/fireworks_window.h"
#include "game/minigames/rewards/rewards_setup.h"
#include "game/minigames/rewards/slot_machine.h"
#include "game/shell/game_setup.h"

// Only a seed from GetReplaySeed reseeds the generator and logs it; without one, the deals keep
// whatever seed the generator already has.
void SeedRewardDeals() {
  uint32_t seed;
  if (!GetReplaySeed(&seed)) return;
  OrvellaSrand(seed);
  LogPrintf("Reward games: deals seeded with %u", seed);
}

namespace {

// IsCrateDeal(total, deal) for scripts: a total that is not a number counts as 0, and the answer
// is true only when argument 2 reads as a full deal that is one of the total. The && keeps
// IsDealOf from reading a deal that ReadDeal did not fill.
int IsCrateDeal(lua_State* L) {
  TBonusGame::Deal deal;
  const double total = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) : 0;
  lua_pushboolean(L, TBonusGame::ReadDeal(L, 2, &deal) && TBonusGame::IsDealOf(deal, total));
  return 1;
}

}  // namespace

void RegisterRewardFunctions() {
  TWindowManager* manager = TWindowManager::Get();
  if (lua_State* L = manager ? manager->GetScriptState() : nullptr) lua_register(L, "IsCrateDeal", &IsCrateDeal);
}

void ProvideRewards(TGameSetup& setup) {
  setup.SetWindowClass("CratesGame", &TBonusGame::Create);
  setup.SetWindowClass("FireworksWindow", &TFireworksWindow::Create);
  setup.SetWindowClass("SlotMachine", &SlotMachine::GetFactory);
  setup.start.push_back(&SeedRewardDeals);
  setup.start.push_back(&RegisterRewardFunctions);
}
