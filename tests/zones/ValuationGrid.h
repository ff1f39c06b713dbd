#pragma once

// The second independent reference: a zone of n clocks as the set of its
// valuations on the grid of step 1/(n+1) over [0, n*K + 2], K the largest
// absolute constant. That grid tells zones with such constants apart
// (0 < x1 < x2 < 1 already needs thirds); coordinates are counted in half
// grid steps, so that the search for some delay or some clock value can
// try every half step and still be exact.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReferenceZone.h"

namespace zones::test {

using Valuation = std::vector<int64_t>;  // clock 0 first, always 0
using ValuationTest = std::function<bool(const Valuation&)>;

class ValuationGrid {
public:
    ValuationGrid(int clocks, int maxConstant);

    // Units per time unit.
    int64_t scale() const { return scale_; }
    // The largest coordinate of a grid point, in units.
    int64_t top() const { return top_; }

    // Calls `visit` for every grid point, each coordinate a multiple of two
    // units in 0..top().
    void forEachPoint(const std::function<void(const Valuation&)>& visit) const;

    // Success when `test` and the zone `dbm` of the library hold for the
    // same grid points; otherwise names the first point that differs.
    testing::AssertionResult sameSet(const raw_t* dbm, const ValuationTest& test) const;
    // Success when every grid point that `test` accepts lies in `dbm`.
    testing::AssertionResult coveredBy(const raw_t* dbm, const ValuationTest& test) const;
    bool anyPoint(const ValuationTest& test) const;

    // Valuation tests built from a zone of valuations by the zone operations.
    static ValuationTest in(const RefZone& zone, int64_t scale);
    // u - t is in the zone for some t >= 0.
    ValuationTest delayedFrom(const ValuationTest& zone) const;
    // u + t is in the zone for some t >= 0.
    ValuationTest delayingInto(const ValuationTest& zone) const;
    // Some valuation of the zone agrees with u outside clock k.
    ValuationTest anyValueOf(const ValuationTest& zone, int k) const;

private:
    std::string show(const Valuation& point) const;

    int clocks_;
    int64_t scale_;
    int64_t top_;
};

}  // namespace zones::test
