// The seed of the generator the crates and the fireworks draw from ("rand()" in the original
// sense), and the reward games' functions for scripts outside their windows.
#pragma once

#include <cstdint>

// At the game's start: the setting "randseed" (tests, replays) seeds that generator anew, so the
// deals replay; without it they go on from the seed the program's start took from the clock.
void SeedRewardDeals();
// The reward games' script functions that need no window of theirs: IsCrateDeal(total, deal),
// whether a table is a deal of the crates' total (a save's board is checked as the game loads).
void RegisterRewardFunctions();
