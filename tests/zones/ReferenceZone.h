#pragma once

// Independent references for the zone tests. A reference zone keeps its
// bounds as (64-bit constant, strictness) pairs, closes them with a plain
// Floyd-Warshall loop and never uses the library's word encoding or code;
// it only translates to and from raw words at the boundary with the
// library under test.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zones/Dbm.h"

namespace zones::test {

struct RefBound {
    bool finite = false;
    int64_t constant = 0;
    bool strict = true;

    static RefBound infinite() { return {}; }
    static RefBound lessEqual(int64_t c) { return {true, c, false}; }
    static RefBound less(int64_t c) { return {true, c, true}; }

    // True when this bound admits strictly fewer differences than `other`.
    bool tighterThan(const RefBound& other) const;
    RefBound plus(const RefBound& other) const;
    bool operator==(const RefBound& other) const = default;

    // Infinity, or a finite bound whose raw form fits a word.
    bool fitsWord() const;
    // The raw form; only for bounds that fit a word.
    raw_t toRaw() const;
    static RefBound fromRaw(raw_t raw);
};

// A conjunction of difference constraints over clocks 0..dim-1, clock 0
// the reference clock. Built from the initial zone (all clocks >= 0).
class RefZone {
public:
    explicit RefZone(int dim);
    static RefZone fromRaw(const raw_t* dbm, int dim);

    int dim() const { return dim_; }
    RefBound& at(int i, int j) { return bounds_[i * dim_ + j]; }
    const RefBound& at(int i, int j) const { return bounds_[i * dim_ + j]; }

    // Adds x_i - x_j bounded by `bound` without closing.
    void add(int i, int j, const RefBound& bound);

    // Floyd-Warshall closure; answers false when a negative cycle shows the
    // zone empty.
    bool close();
    bool isEmpty() const;  // of a closed zone

    // Zone operations on a closed non-empty zone; the result is closed.
    void up();
    void free(int k);
    void reset(int k, int64_t value);
    void relaxColumn(int k);

    // Every bound fits a word: the library can hold this zone.
    bool fitsWord() const;
    std::vector<raw_t> toRaw() const;
    bool equalsRaw(const raw_t* dbm) const;
    // Each bound of this closed zone is at least as loose as `other`'s.
    bool includes(const RefZone& other) const;

    // Membership of a valuation given in units of 1/scale, clock 0 first
    // and always 0.
    bool contains(const std::vector<int64_t>& point, int64_t scale) const;

    std::string describe() const;

private:
    int dim_;
    std::vector<RefBound> bounds_;
};

// The random source of one case: a fixed seed, named in every failure.
struct CaseRandom {
    explicit CaseRandom(uint32_t seed) : engine(seed) {}
    int below(int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

    std::mt19937 engine;
};

// The range of a shape whose constants crowd the ends of the constant range
// (see randomConstraint).
inline constexpr int kEdgeRange = kMaxConstant;

// A random difference constraint with a constant in -range..range. With
// kEdgeRange the constant is near +-kMaxConstant, near half of it, small, or
// anywhere in the range, so that chains of bounds end on both sides of the
// word's limits.
struct RandomConstraint {
    int i;
    int j;
    RefBound bound;
};
RandomConstraint randomConstraint(CaseRandom& random, int dim, int range);

// A closed non-empty zone made from random constraints, delays and resets
// with constants in -range..range, whose bounds all fit a word.
RefZone randomZone(CaseRandom& random, int dim, int range);

// The initial zone with random constraints written into its entries and not
// closed; may be empty.
RefZone randomUnclosed(CaseRandom& random, int dim, int range);

// The largest lower bound a client's state may give a clock: x >= 2^30 - 2.
inline constexpr int64_t kTopOfTheRange = 1073741822;

// A client's state at the top of the range, closed, non-empty and within
// the word: some clocks at least kTopOfTheRange less a little, some of them
// no higher than that, a few differences of two clocks within -4..4.
RefZone randomZoneAtTheTop(CaseRandom& random, int dim);

}  // namespace zones::test
