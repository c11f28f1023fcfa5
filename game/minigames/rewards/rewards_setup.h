// The seed of the generator the crates and the fireworks draw from ("rand()" in the original
// sense): the setting "randseed" when given (tests, replays), else the wall clock; and the reward
// games' functions for scripts outside their windows.
#pragma once

#include <cstdint>

uint32_t RewardSeed();
// Seeds that generator once, at the game's start.
void SeedRewardDeals();
// The reward games' script functions that need no window of theirs: IsCrateDeal(total, deal),
// whether a table is a deal of the crates' total (a save's board is checked as the game loads).
void RegisterRewardFunctions();
