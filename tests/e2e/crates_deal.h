// The bonus crates' deal of a run seeded with options=randseed=N, and where each crate lies on
// the screen: what a test expects a crate to hold, for the crates' screen and the kills in it; a
// board begun, as a save keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/crt_rand.h"

// The deal of 1000 after OrvellaSrand(seed), crate by crate: the shares in their table's order,
// crate i changed with crate rand() % 21 for each i in turn.
inline std::vector<uint32_t> CratesDeal(uint32_t seed) {
  std::vector<uint32_t> shares = {400, 400, 400, 400, 300, 300, 300, 300, 200, 200, 200,
                                  200, 200, 200, 200, 100, 100, 100, 0,   0,   0};
  OrvellaSrand(seed);
  for (size_t i = 0; i < shares.size(); ++i) std::swap(shares[i], shares[(size_t)OrvellaRand() % 21]);
  return shares;
}

// A board of the crates begun as a save keeps it: crate k's amount deal[k - 1], the crates opened.
inline std::string BoardLines(const std::vector<uint32_t>& deal, const std::vector<int>& opened) {
  std::string lines;
  for (size_t k = 1; k <= deal.size(); ++k)
    lines += "crateBoard.deal." + std::to_string(k) + "=n:" + std::to_string(deal[k - 1]) + "\n";
  for (int k : opened) lines += "crateBoard.opened." + std::to_string(k) + "=b:true\n";
  return lines;
}

// The centre of crate k (0-based) on the screen: seven a row.
inline std::string CrateAt(size_t k) {
  return std::to_string(130 + 90 * (int)(k % 7)) + " " + std::to_string(200 + 96 * (int)(k / 7));
}
