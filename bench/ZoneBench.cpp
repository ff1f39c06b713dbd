// Zone operations, the innermost work of every search step, by number of
// clocks. Each iteration copies a prepared zone before the operation so that
// no call is a no-op; BM_ZoneCopy measures the copy alone.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "zones/Dbm.h"
#include "zones/Words.h"


namespace {

using zones::raw_t;

constexpr int kPoolSize = 64;

// Zones as a search meets them: random guards, resets and delays, then
// extrapolated by constants well below the guards' constants.
struct ZonePool {
    int dim;
    std::vector<std::vector<raw_t>> matrices;
    std::vector<zones::constraint_t> tightenings;  // per zone, one bound that tightens it
    std::vector<zones::constraint_t> raisings;     // per zone, a lower bound on another clock
    std::vector<int32_t> guardMax;  // above every guard constant: nothing to cut
    std::vector<int32_t> smallMax;  // below many bounds: forces a change

    explicit ZonePool(int clocks) : dim(clocks + 1), guardMax(dim, 40), smallMax(dim, 3) {
        guardMax[0] = smallMax[0] = 0;
        std::mt19937 random(clocks);
        while (static_cast<int>(matrices.size()) < kPoolSize) {
            std::vector<raw_t> d(dim * dim);
            zones::dbmInit(d.data(), dim);
            bool alive = true;
            for (int step = 0; step < 3 * clocks && alive; ++step) {
                const int k = 1 + static_cast<int>(random() % clocks);
                switch (random() % 4) {
                    case 0:
                        zones::dbmResetClock(d.data(), dim, k, 0);
                        break;
                    case 1:
                        zones::dbmUp(d.data(), dim);
                        break;
                    default: {
                        const int other = static_cast<int>(random() % dim);
                        if (other == k) break;
                        const int32_t c = static_cast<int32_t>(random() % 30);
                        alive = zones::dbmConstrain(d.data(), dim, k, other, zones::nonStrictBound(c));
                    }
                }
            }
            if (!alive) continue;
            zones::dbmUp(d.data(), dim);
            zones::dbmExtrapolateMaxPlus(d.data(), dim, guardMax.data());
            const int k = 1 + static_cast<int>(random() % clocks);
            const zones::constraint_t tightening = halfwayUpperBound(d, k);
            if (tightening.bound >= d[k * dim]) continue;
            const int other = 1 + static_cast<int>((k + random() % (clocks - 1)) % clocks);
            const zones::constraint_t raising = halfwayLowerBound(d, clocks > 1 ? other : k);
            matrices.push_back(std::move(d));
            tightenings.push_back(tightening);
            raisings.push_back(raising);
        }
    }

    // x_k bounded halfway between its lower bound and its upper bound (or
    // 20 above the lower bound when it has none).
    zones::constraint_t halfwayUpperBound(const std::vector<raw_t>& d, int k) const {
        const int32_t low = -zones::boundConstant(d[k]);
        const raw_t upper = d[k * dim];
        const int32_t high = zones::boundIsFinite(upper) ? zones::boundConstant(upper) : low + 20;
        return {k, 0, zones::nonStrictBound(low + (high - low) / 2)};
    }

    // x_k bounded below halfway between its bounds (or 10 above its lower
    // bound when it has no upper one).
    zones::constraint_t halfwayLowerBound(const std::vector<raw_t>& d, int k) const {
        const int32_t low = -zones::boundConstant(d[k]);
        const raw_t upper = d[k * dim];
        const int32_t high = zones::boundIsFinite(upper) ? zones::boundConstant(upper) : low + 20;
        return {0, k, zones::nonStrictBound(-(low + (high - low + 1) / 2))};
    }

    const raw_t* zone(std::size_t n) const { return matrices[n % kPoolSize].data(); }
    std::size_t words() const { return static_cast<std::size_t>(dim) * dim; }
};

const ZonePool& pool(int clocks) {
    static std::map<int, ZonePool> pools;
    return pools.try_emplace(clocks, clocks).first->second;
}

// Runs `operation` on a fresh copy of the next prepared zone each iteration.
template <typename Operation>
void runOnCopies(benchmark::State& state, Operation operation) {
    const ZonePool& prepared = pool(static_cast<int>(state.range(0)));
    std::vector<raw_t> work(prepared.words());
    std::size_t n = 0;
    for (auto _ : state) {
        zones::copyWords(work.data(), prepared.zone(n), prepared.words());
        operation(prepared, work.data(), n);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ZoneCopy(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool&, raw_t*, std::size_t) {});
}

void BM_ZoneClose(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t) {
        benchmark::DoNotOptimize(zones::dbmClose(d, prepared.dim));
    });
}

// One upper bound tightened halfway between the clock's bounds, so that the
// incremental closure has work to do and the zone stays non-empty.
void BM_ZoneConstrain(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t n) {
        const zones::constraint_t& c = prepared.tightenings[n % kPoolSize];
        benchmark::DoNotOptimize(zones::dbmConstrain(d, prepared.dim, c.i, c.j, c.bound));
    });
}

// Two bounds on two clocks at once, as a guard sets them: the closure runs
// through the clocks they touch.
void BM_ZoneConstrainMany(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t n) {
        const zones::constraint_t both[] = {prepared.tightenings[n % kPoolSize], prepared.raisings[n % kPoolSize]};
        benchmark::DoNotOptimize(zones::dbmConstrainMany(d, prepared.dim, both, 2));
    });
}

void BM_ZoneUp(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t) { zones::dbmUp(d, prepared.dim); });
}

void BM_ZoneReset(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t n) {
        const int k = 1 + static_cast<int>(n % static_cast<std::size_t>(prepared.dim - 1));
        zones::dbmResetClock(d, prepared.dim, k, 0);
    });
}

void BM_ZoneExtrapolateMax(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t) {
        zones::dbmExtrapolateMax(d, prepared.dim, prepared.smallMax.data());
    });
}

void BM_ZoneExtrapolateMaxPlus(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t) {
        zones::dbmExtrapolateMaxPlus(d, prepared.dim, prepared.smallMax.data());
    });
}

void BM_ZoneExtrapolateLowerUpperPlus(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t) {
        zones::dbmExtrapolateLowerUpperPlus(d, prepared.dim, prepared.smallMax.data(), prepared.smallMax.data());
    });
}

// Equal zones at different addresses: the full scan.
void BM_ZoneRelationEqual(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t n) {
        benchmark::DoNotOptimize(zones::dbmRelation(d, prepared.zone(n), prepared.dim));
    });
}

// Zones that differ in both directions early: the scan stops soon.
void BM_ZoneRelationDifferent(benchmark::State& state) {
    runOnCopies(state, [](const ZonePool& prepared, raw_t* d, std::size_t n) {
        d[1] -= 2;
        d[2] += 2;
        benchmark::DoNotOptimize(zones::dbmRelation(d, prepared.zone(n), prepared.dim));
    });
}

#define ZONE_BENCHMARK(name) BENCHMARK(name)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)
ZONE_BENCHMARK(BM_ZoneCopy);
ZONE_BENCHMARK(BM_ZoneClose);
ZONE_BENCHMARK(BM_ZoneConstrain);
ZONE_BENCHMARK(BM_ZoneConstrainMany);
ZONE_BENCHMARK(BM_ZoneUp);
ZONE_BENCHMARK(BM_ZoneReset);
ZONE_BENCHMARK(BM_ZoneExtrapolateMax);
ZONE_BENCHMARK(BM_ZoneExtrapolateMaxPlus);
ZONE_BENCHMARK(BM_ZoneExtrapolateLowerUpperPlus);
ZONE_BENCHMARK(BM_ZoneRelationEqual);
ZONE_BENCHMARK(BM_ZoneRelationDifferent);

}  // namespace
