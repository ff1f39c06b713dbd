// Clock difference diagrams as the deadlock predicate uses them: a state's
// zone minus the time predecessors of its enabled guards, the emptiness
// test of the rest, and the cutting of the rest back into zones. By number
// of clocks n and number k of subtracted zones.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TypicalZones.h"
#include "zones/Cdd.h"
#include "zones/Dbm.h"

namespace {

using zones::CDDHandle;
using zones::ddref_t;
using zones::raw_t;

constexpr int kRounds = 16;

// One started package for the length of a benchmark.
class Package {
public:
    explicit Package(int clocks) {
        zones::ddInit(64, 10000, 10000);
        zones::ddSetCollectHook(nullptr);
        zones::ddSetRehashHook(nullptr);
        zones::ddAddClocks(clocks + 1);
    }
    ~Package() { zones::ddDone(); }
};

// Per round a state's zone and the zones of k enabled transitions, as the
// deadlock predicate subtracts them: the state's zone cut by a guard of one
// or two clock bounds, widened by its time predecessors.
struct Rounds {
    int dim;
    std::vector<std::vector<raw_t>> states;
    std::vector<std::vector<std::vector<raw_t>>> guards;

    Rounds(int clocks, int k) : dim(clocks + 1), states(bench::typicalZones(clocks, kRounds, 7)) {
        std::mt19937 random(static_cast<unsigned>(clocks * 100 + k));
        const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (const std::vector<raw_t>& state : states) {
            guards.emplace_back();
            while (static_cast<int>(guards.back().size()) < k) {
                std::vector<raw_t> guard = state;
                bool enabled = true;
                for (int bound = pick(1, 2); bound > 0 && enabled; --bound) {
                    const int clock = pick(1, clocks);
                    const int32_t c = pick(0, bench::kLargestConstant);
                    enabled = pick(0, 1) == 0 ? zones::dbmConstrain(guard.data(), dim, clock, 0, zones::nonStrictBound(c))
                                              : zones::dbmConstrain(guard.data(), dim, 0, clock, zones::nonStrictBound(-c));
                }
                if (!enabled) continue;
                zones::dbmDown(guard.data(), dim, 1);
                guards.back().push_back(guard);
            }
        }
    }

    // The zone of the round minus its guards, not reduced.
    ddref_t rest(int round) const {
        CDDHandle rest(zones::ddFromZone(states[static_cast<std::size_t>(round)].data(), dim));
        for (const std::vector<raw_t>& guard : guards[static_cast<std::size_t>(round)]) {
            CDDHandle subtracted(zones::ddFromZone(guard.data(), dim));
            rest = CDDHandle(zones::ddApply(rest, zones::ddNegate(subtracted), 0));
        }
        ddref_t answer = rest;
        zones::ddRef(answer);
        rest = CDDHandle();
        zones::ddDeref(answer);
        return answer;
    }
};

void BM_CddFromZone(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    Package package(clocks);
    Rounds rounds(clocks, 1);
    int round = 0;
    for (auto _ : state) {
        CDDHandle diagram(zones::ddFromZone(rounds.states[static_cast<std::size_t>(round)].data(), rounds.dim));
        benchmark::DoNotOptimize(diagram.get());
        round = (round + 1) % kRounds;
    }
}
BENCHMARK(BM_CddFromZone)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

void BM_CddSubtract(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    Package package(clocks);
    Rounds rounds(clocks, static_cast<int>(state.range(1)));
    int round = 0;
    for (auto _ : state) {
        CDDHandle rest(rounds.rest(round));
        benchmark::DoNotOptimize(rest.get());
        round = (round + 1) % kRounds;
    }
}
BENCHMARK(BM_CddSubtract)->ArgsProduct({{2, 4, 8, 16}, {1, 4, 16}});

// The differences of every round, made before the measured loop.
struct Differences {
    Package package;
    Rounds rounds;
    std::vector<CDDHandle> rests;

    Differences(const benchmark::State& state, bool reduced)
        : package(static_cast<int>(state.range(0))),
          rounds(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) {
        for (int round = 0; round < kRounds; ++round) {
            rests.emplace_back(rounds.rest(round));
            if (reduced) rests.back() = CDDHandle(zones::ddReduce(rests.back()));
        }
    }
};

void BM_CddReduce(benchmark::State& state) {
    Differences differences(state, false);
    int round = 0;
    for (auto _ : state) {
        CDDHandle reduced(zones::ddReduce(differences.rests[static_cast<std::size_t>(round)]));
        benchmark::DoNotOptimize(reduced.get());
        round = (round + 1) % kRounds;
    }
}
BENCHMARK(BM_CddReduce)->ArgsProduct({{2, 4, 8, 16}, {1, 4, 16}});

void BM_CddExtractAll(benchmark::State& state) {
    Differences differences(state, true);
    const int dim = differences.rounds.dim;
    std::vector<raw_t> zone(static_cast<std::size_t>(dim * dim));
    int round = 0;
    int64_t zonesCut = 0;
    for (auto _ : state) {
        CDDHandle rest = differences.rests[static_cast<std::size_t>(round)];
        while (rest.get() != zones::ddFalse) {
            rest = CDDHandle(zones::ddReduce(zones::ddExtractZone(rest, zone.data(), dim)));
            ++zonesCut;
        }
        round = (round + 1) % kRounds;
    }
    state.counters["zones"] = benchmark::Counter(static_cast<double>(zonesCut), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CddExtractAll)->ArgsProduct({{2, 4, 8, 16}, {1, 4, 16}});

}  // namespace
