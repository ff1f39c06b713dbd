#pragma once

// Zones as sets of points: every valuation of up to three clocks on the
// grid of step 1/(n+1) over [0, n*K + 2], n clocks and K the largest
// constant. The grid holds a point of every region of such zones (half
// steps would miss 0 < x1 < x2 < 1), so two zones with constants up to K
// are equal exactly when they hold the same grid points.

#include <cstdint>
#include <functional>
#include <vector>

#include "zones/Dbm.h"

namespace zones::test {

class ValuationGrid {
public:
    ValuationGrid(int clocks, int largestConstant)
        : clocks_(clocks), scale_(clocks + 1), top_((clocks * largestConstant + 2) * (clocks + 1)) {}

    // Whether the point `scaled` (clock values times the scale, clock 0
    // first and 0) satisfies every bound of the matrix.
    bool contains(const raw_t* dbm, const std::vector<int64_t>& scaled) const {
        const int dim = clocks_ + 1;
        for (int i = 0; i < dim; ++i) {
            for (int j = 0; j < dim; ++j) {
                const raw_t bound = dbm[i * dim + j];
                if (!boundIsFinite(bound)) continue;
                const int64_t difference = scaled[i] - scaled[j];
                const int64_t limit = int64_t{boundConstant(bound)} * scale_;
                if (difference > limit || (difference == limit && boundIsStrict(bound))) return false;
            }
        }
        return true;
    }

    // Calls visit on every point of the grid.
    void forEachPoint(const std::function<void(const std::vector<int64_t>&)>& visit) const {
        std::vector<int64_t> point(clocks_ + 1, 0);
        walk(point, 1, visit);
    }

private:
    void walk(std::vector<int64_t>& point, int clock,
              const std::function<void(const std::vector<int64_t>&)>& visit) const {
        if (clock > clocks_) {
            visit(point);
            return;
        }
        for (int64_t v = 0; v <= top_; ++v) {
            point[clock] = v;
            walk(point, clock + 1, visit);
        }
    }

    int clocks_;
    int64_t scale_;
    int64_t top_;
};

}  // namespace zones::test
