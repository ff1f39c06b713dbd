// The copy filter interns the edge array of every transition it passes on:
// the cost of finding an array among many already interned.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "model/Edge.h"

using namespace model;

namespace {

// Interns 10,000 distinct arrays once, then times looking them up again in rotation, so every
// timed call finds its array already present.
void BM_InternEdgeArrayHit(benchmark::State& run) {
    // Static handles keep the edges alive for the raw pointers in `arrays`, across repeated calls
    // of the benchmark.
    static std::vector<base::Handle<Edge>> edges = [] {
        std::vector<base::Handle<Edge>> made;
        for (int index = 0; index < 100; ++index) made.emplace_back(new Edge);
        return made;
    }();
    static std::vector<std::vector<const Edge*>> arrays = [] {
        std::mt19937 random(3);
        std::set<std::vector<const Edge*>> distinct;
        // Duplicates don't grow the set, so this draws until 10,000 differ; length 1 alone could
        // give only 100.
        while (distinct.size() < 10000) {
            std::vector<const Edge*> entries;
            for (size_t length = 1 + random() % 3; length > 0; --length)
                entries.push_back(edges[random() % edges.size()].get());
            // The null ends the array, since `internEdgeArray` receives no length.
            entries.push_back(nullptr);
            distinct.insert(entries);
        }
        std::vector<std::vector<const Edge*>> all(distinct.begin(), distinct.end());
        for (const auto& entries : all) internEdgeArray(entries.data());
        return all;
    }();
    size_t next = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(internEdgeArray(arrays[next].data()));
        // Index 9999 wraps to 0.
        next = next + 1 == arrays.size() ? 0 : next + 1;
    }
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_InternEdgeArrayHit);

}  // namespace
