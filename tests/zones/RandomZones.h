#pragma once

// Random closed, non-empty zones for the randomized zone tests, with the
// shapes that stress encodings: initial zones, clocks tied by zero cycles,
// bounds at the edge of 16-bit cells and at the ends of the constant range.

#include <random>

#include "MatrixFixture.h"
#include "zones/Dbm.h"

namespace zones::test {

// Where the constants of a random zone come from.
enum class Constants {
    Small,     // 0..20
    Near16,    // around the largest bound a 16-bit cell holds
    Extreme,   // at and near kMaxConstant
    Mixed,     // any of the above, per bound
};

class RandomZones {
public:
    // Small constants run from 0 to smallLimit.
    explicit RandomZones(unsigned seed, int smallLimit = 20) : rng_(seed), smallLimit_(smallLimit) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }
    std::mt19937& engine() { return rng_; }

    int32_t constant(Constants kind) {
        switch (kind) {
        case Constants::Small: return uniform(0, smallLimit_);
        case Constants::Near16: return uniform(16375, 16390);
        case Constants::Extreme: return kMaxConstant - uniform(0, 3);
        case Constants::Mixed: break;
        }
        const int pick = uniform(0, 9);
        return constant(pick < 6 ? Constants::Small : pick < 9 ? Constants::Near16 : Constants::Extreme);
    }

    // A bound on x_i - x_j of the given constant's magnitude: an upper
    // bound for j = 0, a lower bound for i = 0, either sign otherwise.
    // Constants at the range limit bound single clocks only: chained
    // differences of them would reach past what a word holds, where the
    // closure clamps and zones are no longer exact.
    raw_t bound(int i, int j, Constants kind) {
        int32_t c = constant(kind);
        if (i != 0 && j != 0 && c > 100000) c = constant(Constants::Small);
        if (i == 0 || (j != 0 && chance(40))) c = -c;
        return chance(50) ? strictBound(c) : nonStrictBound(c);
    }

    // The initial zone constrained by up to `constraints` random bounds
    // (those that would empty it are skipped), some clocks tied equal or at
    // a fixed distance, sometimes delayed.
    Matrix zone(int dim, Constants kind, int constraints) {
        Matrix d(dim);
        if (dim < 2) return d;
        for (int n = 0; n < constraints; ++n) {
            const int i = uniform(0, dim - 1);
            const int j = uniform(0, dim - 1);
            if (i == j) continue;
            Matrix trial = d;
            bool nonEmpty;
            if (chance(15)) {
                // Tie the two clocks: x_i - x_j = c.
                const int32_t c = i == 0 ? -constant(kind) : j == 0 ? constant(kind) : uniform(-tieLimit(), tieLimit());
                nonEmpty = dbmConstrain(trial.data(), dim, i, j, nonStrictBound(c)) &&
                           dbmConstrain(trial.data(), dim, j, i, nonStrictBound(-c));
            } else {
                nonEmpty = dbmConstrain(trial.data(), dim, i, j, bound(i, j, kind));
            }
            if (nonEmpty) d = trial;
        }
        if (chance(25)) dbmUp(d.data(), dim);
        return d;
    }

    // A zone of dim with a random number of constraints and constants.
    Matrix anyZone(int dim) {
        if (chance(10)) return Matrix(dim);
        const Constants kinds[] = {Constants::Small, Constants::Near16, Constants::Extreme,
                                   Constants::Mixed};
        return zone(dim, kinds[uniform(0, 3)], uniform(1, 3 * dim));
    }

private:
    int tieLimit() const { return smallLimit_ < 3 ? smallLimit_ : 3; }

    std::mt19937 rng_;
    int smallLimit_;
};

}  // namespace zones::test
