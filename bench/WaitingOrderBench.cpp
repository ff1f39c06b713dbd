// Every explored state passes one push and one pop of a waiting order: the
// speed of push + pop pairs with 10^6 items waiting, and the heap
// allocations per item while an order grows to that size (counted by the
// allocation functions that CountingAllocation.h replaces for the whole benchmark binary).
#include <benchmark/benchmark.h>

#include <memory>

// The one file of the program that replaces the allocation functions.
#include "CountingAllocation.h"
#include "search/JobOptionKeys.h"
#include "search/lists/WaitingOrder.h"

using namespace model;

namespace {

constexpr int kWaiting = 1000000;

search::StateKey keyOf(long n) { return reinterpret_cast<search::StateKey>((n + 1) * 16); }

// The priority order reads its state only through the function; the
// benchmark spreads items over 16 priorities without states.
long priorityCounter = 0;
int rotatingPriority(const GlobalState*) { return static_cast<int>(priorityCounter++ % 16); }

const char* kindName(int kind) {
    switch (kind) {
        case search::QueueOrderKind: return "queue";
        case search::StackOrderKind: return "stack";
        default: return "priority";
    }
}

std::unique_ptr<search::StateOrder<search::StateKey>> makeOrder(int kind) {
    std::unique_ptr<search::StateOrder<search::StateKey>> order(search::makeStateOrder<search::StateKey>(kind));
    order->setOption(search::keys::PRIORITYFUNCTION, &rotatingPriority);
    return order;
}

void BM_WaitingOrderPushPop(benchmark::State& run) {
    const int kind = static_cast<int>(run.range(0));
    auto order = makeOrder(kind);
    const long before = bench::allocationCount();
    for (long n = 0; n < kWaiting; ++n) {
        search::StateKey key = keyOf(n);
        order->push(nullptr, &key);
    }
    run.counters["allocations/item"] = static_cast<double>(bench::allocationCount() - before) / kWaiting;
    long n = kWaiting;
    search::StateKey out = nullptr;
    for (auto _ : run) {
        search::StateKey key = keyOf(n++);
        order->push(nullptr, &key);
        order->pop(&out);
        benchmark::DoNotOptimize(out);
    }
    run.SetItemsProcessed(run.iterations());
    run.SetLabel(kindName(kind));
}
BENCHMARK(BM_WaitingOrderPushPop)->Arg(search::QueueOrderKind)->Arg(search::StackOrderKind)->Arg(search::PriorityOrderKind);

}  // namespace
