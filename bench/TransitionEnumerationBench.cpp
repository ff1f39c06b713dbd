// The transition filter works per state on the channels that state's edges
// name, whatever the size of the channel table: models with channel arrays
// declare hundreds of channels of which a state offers a few. The cost per
// state of 8 processes in a ring of binary handshakes on 8 channels, in
// tables of 8, 64, 512 and 4096 channels; the other channels belong to
// edges of a location no process is in.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "model/GlobalTables.h"
#include "model/System.h"
#include "search/JobOptionKeys.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

constexpr int kProcesses = 8;

base::Handle<Edge> makeEdge(Process& process, int number, int location, int code) {
    base::Handle<Edge> edge(new Edge);
    edge->setNumber(number);
    edge->setSource(process.location(location));
    edge->setTarget(process.location(location));
    edge->setGuard(new Constant(1), nullptr, "");
    edge->setSync(new Constant(code), std::set<int>{code}, "");
    return edge;
}

// Process p sends on channel p + 2 and receives on p + 1 (ids from 1) in
// location 0; in location 1 it sends on every further channel k with
// k % kProcesses == p and receives on those of its left neighbour.
base::Handle<System> makeRing(int channels) {
    clearGlobalTables();
    ClockInfo::add("t(0)");
    for (int id = 1; id <= channels; ++id) ChannelInfo::add(false, false, "c" + std::to_string(id), 0);
    base::Handle<System> system(new System(2 * kProcesses));
    for (int p = 0; p < kProcesses; ++p) {
        base::Handle<Process> process(new Process(2, "P" + std::to_string(p)));
        for (int local = 0; local < 2; ++local)
            process->setLocation(local, system->locations().add(p, local, "l" + std::to_string(local), false, false));
        std::vector<base::Handle<Edge>> edges;
        edges.push_back(makeEdge(*process, 0, 0, 1 + (p + 1) % kProcesses));
        edges.push_back(makeEdge(*process, 1, 0, -(1 + p)));
        const int left = (p + kProcesses - 1) % kProcesses;
        for (int id = kProcesses + 1; id <= channels; ++id) {
            const int owner = id % kProcesses;
            if (owner == p) edges.push_back(makeEdge(*process, static_cast<int>(edges.size()), 1, id));
            if (owner == left) edges.push_back(makeEdge(*process, static_cast<int>(edges.size()), 1, -id));
        }
        process->setEdges(edges);
        process->setInitial(process->location(0));
        system->addProcess(process);
    }
    system->prepare();
    return system;
}

// Counts the transitions; the end marker hands the state back.
class EndReleasingSink : public search::TransitionSink {
public:
    bool put(search::TransitionItem* item) override {
        if (item->second.isEmpty())
            item->first->release();
        else
            ++count;
        return true;
    }
    int64_t count = 0;
};

void BM_TransitionEnumeration(benchmark::State& run) {
    const int channels = static_cast<int>(run.range(0));
    base::Handle<System> system = makeRing(channels);
    search::TransitionFilter transitions;
    EndReleasingSink sink;
    transitions.setOption(search::keys::SYSTEM, system.get());
    transitions.init();
    transitions.connect(&sink);

    GlobalState* start = system->initialState();
    for (auto _ : run) transitions.put(start->copy());
    start->release();
    run.SetItemsProcessed(run.iterations());
    run.counters["transitions/state"] = static_cast<double>(sink.count) / static_cast<double>(run.iterations());
    run.SetLabel(std::to_string(channels) + " channels");
    system.reset();
    clearGlobalTables();
}
BENCHMARK(BM_TransitionEnumeration)->Arg(kProcesses)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
