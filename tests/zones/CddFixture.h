#pragma once

// A started diagram package for one test, with its diagnostics captured and
// its ticks at 0, and the helpers the diagram tests share: diagrams of
// zones, evaluation of a diagram on one valuation, and the package census.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/zones/MatrixFixture.h"
#include "zones/Cdd.h"
#include "zones/CddNode.h"
#include "zones/CddPackage.h"
#include "zones/CddTesting.h"

namespace zones::test {

class CddTest : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostics_ = std::tmpfile();
        ASSERT_NE(diagnostics_, nullptr);
        cddtest::setDiagnostics(diagnostics_);
        cddtest::setTickSource([]() -> clock_t { return 0; });
    }

    void TearDown() override {
        ddDone();
        cddtest::setCollectOnAllocate(false);
        cddtest::setWidthLimit(0);
        cddtest::setTickSource(nullptr);
        cddtest::setDiagnostics(nullptr);
        std::fclose(diagnostics_);
    }

    // Starts the package with `clocks` clocks, the reference clock included.
    void start(int clocks, int scratchEntries = 10000, int cacheEntries = 10000) {
        ASSERT_EQ(ddInit(64, cacheEntries, scratchEntries), 0);
        ddAddClocks(clocks);
    }

    // Everything written on the diagnostics stream so far.
    std::string diagnostics() {
        std::fflush(diagnostics_);
        std::string text;
        std::rewind(diagnostics_);
        for (int c; (c = std::fgetc(diagnostics_)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

private:
    std::FILE* diagnostics_ = nullptr;
};

// The diagram of a closed zone with a node for every finite bound, not only
// the minimal ones: the same set as ddFromZone by another road.
inline ddref_t everyBoundDiagram(const Matrix& zone) {
    CDDHandle result(ddTrue);
    for (int level = static_cast<int>(cdd::thePackage.levels.size()) - 1; level >= 0; --level) {
        const cdd::LevelInfo& info = cdd::thePackage.levels[static_cast<std::size_t>(level)];
        if (info.type != cdd::kDifferenceLevel || info.i >= zone.dim) continue;
        raw_t lower = zone(info.j, info.i);
        raw_t upper = zone(info.i, info.j);
        std::vector<CddInterval> intervals;
        ddref_t below = result.get();
        if (boundIsFinite(lower)) intervals.push_back({ddFalse, boundNegation(lower)});
        if (boundIsFinite(upper)) {
            intervals.push_back({below, upper});
            intervals.push_back({ddFalse, kInfinity});
        } else {
            if (intervals.empty()) continue;
            intervals.push_back({below, kInfinity});
        }
        ddref_t flip = cdd::complementBit(intervals[0].child);
        for (CddInterval& interval : intervals) interval.child ^= flip;
        result.reset(ddMakeDiffNode(level, intervals.data(), static_cast<int>(intervals.size())) ^ flip);
    }
    ddref_t answer = result.get();
    return answer;
}

// True when the bound admits the difference `scaled`, a difference of
// valuations multiplied by `scale`.
inline bool admits(raw_t bound, int64_t scaled, int64_t scale) {
    if (!boundIsFinite(bound)) return true;
    int64_t limit = int64_t{boundConstant(bound)} * scale;
    return boundIsStrict(bound) ? scaled < limit : scaled <= limit;
}

// Whether the diagram holds the valuation (clock 0 first, always 0), given
// multiplied by `scale`.
inline bool holds(ddref_t diagram, const std::vector<int64_t>& valuation, int64_t scale) {
    ddref_t at = diagram;
    for (;;) {
        const cdd::Node* node = cdd::nodeOf(at);
        if (cdd::levelOf(node) == cdd::kTerminalLevel) return at == ddTrue;
        const cdd::LevelInfo& info = cdd::thePackage.levels[cdd::levelOf(node)];
        ddref_t flip = cdd::complementBit(at);
        const CddInterval* intervals = cdd::intervalsOf(node);
        int64_t difference = valuation[static_cast<std::size_t>(info.i)] - valuation[static_cast<std::size_t>(info.j)];
        uint32_t m = 0;
        while (!admits(intervals[m].upper, difference, scale)) ++m;
        at = intervals[m].child ^ flip;
    }
}

// Whether a closed matrix holds the valuation.
inline bool zoneHolds(const Matrix& zone, const std::vector<int64_t>& valuation, int64_t scale) {
    for (int i = 0; i < zone.dim; ++i)
        for (int j = 0; j < zone.dim; ++j)
            if (i != j && !admits(zone(i, j), valuation[static_cast<std::size_t>(i)] -
                                                  valuation[static_cast<std::size_t>(j)], scale))
                return false;
    return true;
}

// Calls visit(valuation) for every point of the grid of step 1/scale over
// [0, limit] in every clock of dimension dim (clock 0 stays 0), with the
// valuation multiplied by scale.
template <typename Visit>
void forEachGridPoint(int dim, int64_t limit, int64_t scale, Visit visit) {
    std::vector<int64_t> valuation(static_cast<std::size_t>(dim), 0);
    for (;;) {
        visit(static_cast<const std::vector<int64_t>&>(valuation));
        int clock = 1;
        for (; clock < dim; ++clock) {
            int64_t& value = valuation[static_cast<std::size_t>(clock)];
            if (value < limit * scale) {
                ++value;
                break;
            }
            value = 0;
        }
        if (clock >= dim) return;
    }
}

// The census summed over every manager.
struct CensusTotals {
    int tableNodes = 0;
    int unsaturated = 0;
    int64_t countSum = 0;
};

inline CensusTotals censusTotals() {
    CensusTotals totals;
    for (const cddtest::ManagerCensus& entry : cddtest::census()) {
        totals.tableNodes += entry.tableNodes;
        totals.unsaturated += entry.unsaturated;
        totals.countSum += entry.countSum;
    }
    return totals;
}

// Every manager's counters agree with its tables and free list.
inline void expectConsistentCounters() {
    for (const cddtest::ManagerCensus& entry : cddtest::census()) {
        SCOPED_TRACE("manager of width " + std::to_string(entry.width));
        EXPECT_EQ(entry.tableNodes + entry.free, entry.total);
        EXPECT_EQ(entry.freeListed, entry.free);
        EXPECT_EQ(entry.markedDead, entry.dead);
        EXPECT_EQ(entry.live + entry.dead, entry.tableNodes);
    }
}

}  // namespace zones::test

namespace zones::test {

// The diagram of a closed, non-empty zone.
inline ddref_t zoneDiagram(const Matrix& zone) { return ddFromZone(zone.data(), zone.dim); }

// The intervals of a node as (child, upper) pairs, for exact comparisons.
inline std::vector<std::pair<ddref_t, raw_t>> intervalList(ddref_t diagram) {
    std::vector<std::pair<ddref_t, raw_t>> list;
    for (const CddInterval& interval : cddtest::view(diagram).children) list.emplace_back(interval.child, interval.upper);
    return list;
}

}  // namespace zones::test
