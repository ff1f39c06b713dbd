/*
 * Grows each zone by a seeded random walk, trying every constraint on a copy so that one which
 * would empty the zone is dropped and the walk goes on.
 */
#pragma once

// Zones as a search meets them: from the initial zone, rounds of delay,
// random guards and resets, then maximal-constant extrapolation.

#include <random>
#include <vector>

#include "zones/Dbm.h"

namespace bench {

inline constexpr int kLargestConstant = 20;

// `count` non-empty closed zones over `clocks` clocks, dimension clocks + 1.
inline std::vector<std::vector<zones::raw_t>> typicalZones(int clocks, int count, unsigned seed) {
    using namespace zones;
    // Index 0 is the reference clock, so real clocks start at 1; `clocks` must be at least 1, or
    // pick(1, clocks) gets an empty range.
    const int dim = clocks + 1;
    std::mt19937 rng(seed);
    // All draws share one generator, so adding or reordering a call changes the zones a seed
    // gives.
    const auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::vector<int32_t> max(dim, kLargestConstant);
    max[0] = 0;
    std::vector<std::vector<raw_t>> zones;
    while (static_cast<int>(zones.size()) < count) {
        std::vector<raw_t> d(dim * dim);
        dbmInit(d.data(), dim);
        for (int step = pick(1, 6); step > 0; --step) {
            dbmUp(d.data(), dim);
            std::vector<raw_t> trial = d;
            const int clock = pick(1, clocks);
            const int32_t c = pick(0, kLargestConstant);
            // With c = 7 this asks for x <= 7 or, written as 0 - x <= -7, for x >= 7.
            const bool guarded = pick(0, 1) == 0 ? dbmConstrain(trial.data(), dim, clock, 0, nonStrictBound(c))
                                                 : dbmConstrain(trial.data(), dim, 0, clock, nonStrictBound(-c));
            if (guarded) d = trial;
            if (clocks > 1 && pick(0, 2) == 0) {
                trial = d;
                const int other = pick(1, clocks);
                // Equal clocks would constrain the diagonal, so that draw is skipped.
                if (other != clock && dbmConstrain(trial.data(), dim, clock, other, strictBound(pick(-3, 3)))) d = trial;
            }
            // No delay follows the last reset, so some clock is exactly 0 when extrapolation
            // starts.
            dbmResetClock(d.data(), dim, pick(1, clocks), 0);
        }
        dbmExtrapolateMaxPlus(d.data(), dim, max.data());
        zones.push_back(d);
    }
    return zones;
}

}  // namespace bench
