/*
 * Checks a zone of the library by brute force: it walks a finite grid of clock values and
 * compares, point by point, membership in the zone with a predicate. A predicate starts from a
 * reference zone in in() and can be wrapped by the delay and free-value builders, each of which
 * searches for a witness through the predicate it was given. The builders capture by value, so
 * predicates can be nested and outlive their arguments. Points and limits must use the same scale,
 * which is why in() takes it as a parameter.
 */
#include "ValuationGrid.h"

#include <sstream>

namespace zones::test {

// For 2 clocks and constants up to 3 the scale is 6 and the top (2 * 3 + 2) * 6 = 48, so each
// clock takes the 25 even values 0 to 48.
ValuationGrid::ValuationGrid(int clocks, int maxConstant)
    : clocks_(clocks),
      scale_(2 * (clocks + 1)),
      top_((static_cast<int64_t>(clocks) * maxConstant + 2) * 2 * (clocks + 1)) {}

void ValuationGrid::forEachPoint(const std::function<void(const Valuation&)>& visit) const {
    Valuation point(clocks_ + 1, 0);
    for (;;) {
        visit(point);
        // Counts like an odometer: clocks that cannot step go back to 0 and carry into the next. A
        // carry past the last clock ends the walk, and clock 0 is never touched.
        int k = 1;
        while (k <= clocks_ && point[k] + 2 > top_) point[k++] = 0;
        if (k > clocks_) return;
        point[k] += 2;
    }
}

std::string ValuationGrid::show(const Valuation& point) const {
    std::ostringstream out;
    out << "(";
    for (int k = 1; k <= clocks_; ++k) out << (k > 1 ? ", " : "") << point[k] << "/" << scale_;
    out << ")";
    return out.str();
}

testing::AssertionResult ValuationGrid::sameSet(const raw_t* dbm, const ValuationTest& test) const {
    const RefZone zone = RefZone::fromRaw(dbm, clocks_ + 1);
    std::string mismatch;
    forEachPoint([&](const Valuation& point) {
        // The walk cannot be stopped early, so later points are skipped to keep the first
        // mismatch.
        if (!mismatch.empty()) return;
        const bool expected = test(point);
        if (zone.contains(point, scale_) != expected)
            mismatch = show(point) + (expected ? " missing from" : " wrongly in") + " the zone\n" +
                       zone.describe();
    });
    if (mismatch.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << mismatch;
}

testing::AssertionResult ValuationGrid::coveredBy(const raw_t* dbm, const ValuationTest& test) const {
    const RefZone zone = RefZone::fromRaw(dbm, clocks_ + 1);
    // Adding the zone's own points to the test leaves a difference only where the test accepts a
    // point outside the zone.
    return sameSet(dbm, [&](const Valuation& point) { return test(point) || zone.contains(point, scale_); });
}

bool ValuationGrid::anyPoint(const ValuationTest& test) const {
    bool found = false;
    forEachPoint([&](const Valuation& point) { found = found || test(point); });
    return found;
}

ValuationTest ValuationGrid::in(const RefZone& zone, int64_t scale) {
    // Only the finite bounds between different clocks can exclude a point.
    struct Limit {
        int i;
        int j;
        int64_t limit;
        bool strict;
    };
    std::vector<Limit> limits;
    for (int i = 0; i < zone.dim(); ++i)
        for (int j = 0; j < zone.dim(); ++j)
            if (i != j && zone.at(i, j).finite)
                limits.push_back({i, j, zone.at(i, j).constant * scale, zone.at(i, j).strict});
    // The diagonal is left out of the limits, so emptiness has to be captured separately. At scale
    // 6, x1 < 1 becomes a strict limit of 6: 5 passes and 6 does not.
    return [limits, empty = zone.isEmpty()](const Valuation& point) {
        if (empty) return false;
        for (const Limit& l : limits) {
            const int64_t difference = point[l.i] - point[l.j];
            if (difference > l.limit || (l.strict && difference == l.limit)) return false;
        }
        return true;
    };
}

ValuationTest ValuationGrid::delayedFrom(const ValuationTest& zone) const {
    return [zone, clocks = clocks_](const Valuation& point) {
        Valuation earlier = point;
        for (;;) {
            if (zone(earlier)) return true;
            // Steps all clocks back by one unit, half a grid step, until one would fall below
            // zero.
            for (int k = 1; k <= clocks; ++k)
                if (--earlier[k] < 0) return false;
        }
    };
}

ValuationTest ValuationGrid::delayingInto(const ValuationTest& zone) const {
    // The least delay into a zone of constants up to n*K stays below the
    // top of the grid, while the valuation reached may lie above it.
    return [zone, clocks = clocks_, top = top_](const Valuation& point) {
        Valuation later = point;
        for (int64_t t = 0; t <= top; ++t) {
            if (zone(later)) return true;
            for (int k = 1; k <= clocks; ++k) ++later[k];
        }
        return false;
    };
}

ValuationTest ValuationGrid::anyValueOf(const ValuationTest& zone, int k) const {
    // Clock k is tied to the others by constants up to n*K, so a value that
    // fits lies within twice the grid.
    return [zone, k, top = top_](const Valuation& point) {
        Valuation other = point;
        // Tries odd values too, since the only fitting value may lie between two grid points.
        for (int64_t v = 0; v <= 2 * top; ++v) {
            other[k] = v;
            if (zone(other)) return true;
        }
        return false;
    };
}

}  // namespace zones::test
