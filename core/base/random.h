// The program-wide random numbers: the shared MT19937 generator and the start-up seeding helpers.
#pragma once

#include <cstdint>

#include "core/base/mersenne_twister.h"

// The program-wide generator (main thread only): seeded from the clock as the program starts (but
// with "randseed" given, which keeps its fixed seeding), and again as each factory game begins.
TMersenneTwister& GetProgramRandom();
void SeedRandom(uint32_t seed);
// lo + floor(genrand_res53() * (hi - lo + 1)), both bounds included.
int RandomInRange(int lo, int hi);

// The C library generator's start-up seed: (now * 8627) mod 104729, in unsigned 32-bit.
uint32_t StartupCrtSeed(uint32_t now);
// One seeding word from the C library generator: rand() * rand() * 8 + (rand() >> 3), drawn in
// that order and computed in unsigned 32-bit so the product wraps instead of overflowing.
uint32_t CrtSeedWord();
// Seeds a generator by init_by_array over four CrtSeedWord() values.
void SeedFromCrtRand(TMersenneTwister& generator);

// The setting "randseed" (tests, replays): true and the seed when it is given (not empty).
// Generators otherwise seeded from the clock or a GUID take their seed from it instead.
bool GetReplaySeed(uint32_t* seed);
// Four seeding words for init_by_array derived from the replay seed, in place of a GUID's;
// false (words untouched) without one.
bool GetReplaySeedWords(uint32_t words[4]);
