/*
 * Models zones as matrices of bounds with a separate finite flag, constant and strictness, and
 * does the zone operations in the plainest way, as a reference to compare raw matrices with.
 * Bounds enter through fromRaw or add, close derives the implied ones, and toRaw or equalsRaw
 * leads back to raw words. Adding never closes, so emptiness and inclusion are meaningful only
 * after close. Constants may outgrow a raw word, which is why fitsWord comes before toRaw. The
 * random generators at the end draw zones and retry until the result is non-empty and fits.
 */
#include "ReferenceZone.h"

#include <sstream>
#include <stdexcept>

namespace zones::test {

// A strict order: equal bounds are not tighter than each other, infinity is never tighter, and < 5
// is tighter than <= 5.
bool RefBound::tighterThan(const RefBound& other) const {
    if (!finite) return false;
    if (!other.finite) return true;
    if (constant != other.constant) return constant < other.constant;
    return strict && !other.strict;
}

// The sum is strict as soon as one part is: < 3 plus <= 4 gives < 7. Nothing is clamped here.
RefBound RefBound::plus(const RefBound& other) const {
    if (!finite || !other.finite) return infinite();
    return {true, constant + other.constant, strict || other.strict};
}

bool RefBound::fitsWord() const {
    if (!finite) return true;
    const int64_t raw = 2 * constant + (strict ? 0 : 1);
    return raw >= kMinFinite && raw <= kMaxFinite;
}

// Infinity is handled first because it has a raw value of its own. A finite bound outside the
// range throws rather than wrapping.
raw_t RefBound::toRaw() const {
    if (!finite) return 0x7FFFFFFE;
    if (!fitsWord()) throw std::logic_error("reference bound beyond a word: " + std::to_string(constant));
    return static_cast<raw_t>(2 * constant + (strict ? 0 : 1));
}

RefBound RefBound::fromRaw(raw_t raw) {
    if (raw >= 0x7FFFFFFE) return infinite();
    const int64_t wide = raw;
    const bool strict = (wide & 1) == 0;
    // Taking the strictness bit off first makes the division exact: -5 gives (-5 - 1) / 2 = -3, so
    // <= -3, whereas -5 / 2 would truncate to -2.
    return {true, (wide - (strict ? 0 : 1)) / 2, strict};
}

RefZone::RefZone(int dim) : dim_(dim), bounds_(static_cast<std::size_t>(dim) * dim) {
    for (int j = 0; j < dim; ++j) at(0, j) = RefBound::lessEqual(0);
    for (int i = 0; i < dim; ++i) at(i, i) = RefBound::lessEqual(0);
}

RefZone RefZone::fromRaw(const raw_t* dbm, int dim) {
    RefZone zone(dim);
    for (int n = 0; n < dim * dim; ++n) zone.bounds_[n] = RefBound::fromRaw(dbm[n]);
    return zone;
}

// Can only tighten, and leaves the matrix unclosed.
void RefZone::add(int i, int j, const RefBound& bound) {
    if (bound.tighterThan(at(i, j))) at(i, j) = bound;
}

// Shortest paths with the intermediate clock k outermost, which the result depends on: x2 - x1 <=
// 3 and x1 <= 4 give x2 <= 7 at k = 1. A contradiction shows up as a diagonal entry below <= 0.
bool RefZone::close() {
    for (int k = 0; k < dim_; ++k)
        for (int i = 0; i < dim_; ++i)
            for (int j = 0; j < dim_; ++j) add(i, j, at(i, k).plus(at(k, j)));
    return !isEmpty();
}

bool RefZone::isEmpty() const {
    for (int i = 0; i < dim_; ++i)
        if (at(i, i).tighterThan(RefBound::lessEqual(0))) return true;
    return false;
}

// Dropping the upper bounds of a closed zone leaves it closed, so no close is needed.
void RefZone::up() {
    for (int i = 1; i < dim_; ++i) at(i, 0) = RefBound::infinite();
}

// Expects a closed zone: a bound between two other clocks that is implied only through x_k would
// be lost with its row and column. The final close derives the differences to x_k from x_k >= 0.
void RefZone::free(int k) {
    for (int i = 0; i < dim_; ++i) {
        if (i == k) continue;
        at(i, k) = RefBound::infinite();
        at(k, i) = RefBound::infinite();
    }
    at(0, k) = RefBound::lessEqual(0);
    close();
}

// The old bounds have to go first, since add would intersect with them. The value must not be
// negative, or x_k >= 0 empties the zone.
void RefZone::reset(int k, int64_t value) {
    free(k);
    add(k, 0, RefBound::lessEqual(value));
    add(0, k, RefBound::lessEqual(-value));
    close();
}

// Writes the entries directly because add cannot loosen a bound; close then restores what other
// bounds still imply.
void RefZone::relaxColumn(int k) {
    for (int i = 0; i < dim_; ++i)
        if (i != k && at(i, k).finite) at(i, k).strict = false;
    close();
}

bool RefZone::fitsWord() const {
    for (const RefBound& bound : bounds_)
        if (!bound.fitsWord()) return false;
    return true;
}

std::vector<raw_t> RefZone::toRaw() const {
    std::vector<raw_t> dbm(bounds_.size());
    for (std::size_t n = 0; n < bounds_.size(); ++n) dbm[n] = bounds_[n].toRaw();
    return dbm;
}

// Compares decoded bounds, so every raw value from 0x7FFFFFFE up counts as the same infinity.
bool RefZone::equalsRaw(const raw_t* dbm) const {
    for (std::size_t n = 0; n < bounds_.size(); ++n)
        if (!(RefBound::fromRaw(dbm[n]) == bounds_[n])) return false;
    return true;
}

// Entry by entry, which is exact when the other zone is closed; with implied bounds missing there
// it could deny an inclusion. Both need the same dimension.
bool RefZone::includes(const RefZone& other) const {
    for (std::size_t n = 0; n < bounds_.size(); ++n)
        if (bounds_[n].tighterThan(other.bounds_[n])) return false;
    return true;
}

// Coordinates are multiplied by scale so that fractions can be tested: with scale 2, 3 stands for
// 1.5 and the bound < 2 becomes 3 < 4. point[0] is the reference clock.
bool RefZone::contains(const std::vector<int64_t>& point, int64_t scale) const {
    for (int i = 0; i < dim_; ++i) {
        for (int j = 0; j < dim_; ++j) {
            const RefBound& b = at(i, j);
            if (!b.finite) continue;
            const int64_t difference = point[i] - point[j];
            const int64_t limit = b.constant * scale;
            if (difference > limit || (b.strict && difference == limit)) return false;
        }
    }
    return true;
}

std::string RefZone::describe() const {
    std::ostringstream out;
    for (int i = 0; i < dim_; ++i) {
        for (int j = 0; j < dim_; ++j) {
            const RefBound& b = at(i, j);
            if (!b.finite) {
                out << "    inf";
            } else {
                out << (b.strict ? "  <" : " <=");
                out.width(4);
                out << b.constant;
            }
        }
        out << '\n';
    }
    return out.str();
}

namespace {

// Of 20 picks, 12 lie within 3 of the limit, 3 near half of it, so that two add up to about the
// limit, 2 are small and 3 come from the whole range.
int64_t edgeConstant(CaseRandom& random) {
    const int64_t near = random.between(0, 3);
    // Upper bounds chain without emptying the zone, so they come more often.
    const int64_t sign = random.chance(75) ? 1 : -1;
    const int pick = random.below(20);
    if (pick < 12) return sign * (kMaxConstant - near);
    if (pick < 15) return sign * (kMaxConstant / 2 + near);
    if (pick < 17) return random.between(-20, 20);
    return random.between(-kMaxConstant, kMaxConstant);
}

}  // namespace

RandomConstraint randomConstraint(CaseRandom& random, int dim, int range) {
    int i = random.below(dim);
    int j = random.below(dim - 1);
    // Skips i without a redraw: for dim 4 and i = 1, the draws 0, 1, 2 become 0, 2, 3.
    if (j >= i) ++j;
    const bool edge = range == kEdgeRange;
    const int64_t constant = edge ? edgeConstant(random) : random.between(-range, range);
    if (edge && random.chance(70)) {
        // Links of chains along the clock order: x_k - x_(k-1) <= c for
        // c >= 0 and x_(k-1) - x_k <= c for c < 0, which add up to bounds
        // between distant clocks.
        const int k = random.between(1, dim - 1);
        i = constant >= 0 ? k : k - 1;
        j = constant >= 0 ? k - 1 : k;
    }
    return {i, j, random.chance(50) ? RefBound::less(constant) : RefBound::lessEqual(constant)};
}

RefZone randomZone(CaseRandom& random, int dim, int range) {
    if (dim < 2) return RefZone(dim);
    for (;;) {
        RefZone zone(dim);
        bool alive = true;
        const int steps = random.between(1, dim + 2);
        for (int step = 0; step < steps && alive; ++step) {
            const int kind = random.below(10);
            if (kind < 6) {
                const RandomConstraint c = randomConstraint(random, dim, range);
                zone.add(c.i, c.j, c.bound);
                alive = zone.close();
            } else if (kind < 8) {
                zone.up();
            } else {
                zone.reset(random.between(1, dim - 1), random.between(0, range));
            }
        }
        // Closing is exact beyond the word, so chained bounds may no longer fit; such zones are
        // drawn again, like empty ones.
        if (alive && zone.close() && zone.fitsWord()) return zone;
    }
}

// Left unclosed on purpose and possibly contradictory, so callers may not assume a non-empty zone.
RefZone randomUnclosed(CaseRandom& random, int dim, int range) {
    RefZone zone(dim);
    if (dim < 2) return zone;
    const int count = random.between(1, 2 * dim);
    for (int n = 0; n < count; ++n) {
        const RandomConstraint c = randomConstraint(random, dim, range);
        zone.add(c.i, c.j, c.bound);
    }
    return zone;
}

RefZone randomZoneAtTheTop(CaseRandom& random, int dim) {
    for (;;) {
        RefZone zone(dim);
        for (int k = 1; k < dim; ++k) {
            if (random.chance(60)) zone.add(0, k, RefBound::lessEqual(-(kTopOfTheRange - random.between(0, 3))));
            if (random.chance(20)) zone.add(k, 0, RefBound::lessEqual(kTopOfTheRange - random.between(0, 3)));
        }
        for (int n = dim > 2 ? random.between(0, 2) : 0; n > 0; --n) {
            const int i = random.between(1, dim - 1);
            // Picks a clock other than i: 1 to dim - 2 steps round the ring of dim - 1 clocks. For
            // dim 4 and i = 3, the draws 0 and 1 give 1 and 2.
            const int j = 1 + (i + random.between(0, dim - 3)) % (dim - 1);
            zone.add(i, j, RefBound::lessEqual(random.between(-4, 4)));
        }
        // An upper bound can fall below the lower bound of its clock, for instance top - 3 against
        // top, which empties the zone and starts a new draw.
        if (zone.close() && zone.fitsWord()) return zone;
    }
}

}  // namespace zones::test
