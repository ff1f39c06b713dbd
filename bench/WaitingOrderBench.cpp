// Every explored state passes one push and one pop of a waiting order: the
// speed of push + pop pairs with 10^6 items waiting, and the heap
// allocations per item while an order grows to that size (counted by the
// allocation functions replaced below for the whole benchmark binary).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "search/JobOptionKeys.h"
#include "search/lists/WaitingOrder.h"

using namespace model;

namespace {

std::atomic<long> allocations{0};

}  // namespace

// The replaced functions take their memory from malloc and give it back
// with free, which the compiler cannot see pairs with them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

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
    const long before = allocations.load();
    for (long n = 0; n < kWaiting; ++n) {
        search::StateKey key = keyOf(n);
        order->push(nullptr, &key);
    }
    run.counters["allocations/item"] = static_cast<double>(allocations.load() - before) / kWaiting;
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
