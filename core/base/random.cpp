// The program-wide generator and the seeding arithmetic of start-up.
#include "core/base/random.h"

#include <cmath>

#include "core/base/crt_rand.h"
#include "core/base/settings.h"

TMersenneTwister& GetProgramRandom() {
  // Built on first use, which is before any caller can observe it.
  static TMersenneTwister generator;
  return generator;
}

void SeedRandom(uint32_t seed) { GetProgramRandom().init_genrand(seed); }

int RandomInRange(int lo, int hi) {
  double span = (double)hi - (double)lo + 1.0;
  return (int)((int64_t)lo + (int64_t)std::floor(GetProgramRandom().genrand_res53() * span));
}

uint32_t StartupCrtSeed(uint32_t now) { return (now * 8627u) % 104729u; }

uint32_t CrtSeedWord() {
  uint32_t a = (uint32_t)OrvellaRand();
  uint32_t b = (uint32_t)OrvellaRand();
  uint32_t c = (uint32_t)OrvellaRand();
  return a * b * 8u + (c >> 3);
}

void SeedFromCrtRand(TMersenneTwister& generator) {
  uint32_t words[4];
  for (uint32_t& w : words) w = CrtSeedWord();
  generator.init_by_array(words, 4);
}

bool GetReplaySeed(uint32_t* seed) {
  TStr fixed = GetSetting(TStr(kSettingRandSeed));
  if (fixed.IsEmpty()) return false;
  *seed = (uint32_t)fixed.ToInt();
  return true;
}

bool GetReplaySeedWords(uint32_t words[4]) {
  uint32_t seed;
  if (!GetReplaySeed(&seed)) return false;
  // Spread over all four words, as a GUID's bits are.
  TMersenneTwister spread;
  spread.init_genrand(seed);
  for (int i = 0; i < 4; ++i) words[i] = spread.genrand_int32();
  return true;
}
