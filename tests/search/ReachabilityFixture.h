#pragma once

// Searches over hand-built systems, configured as the model checker will
// configure them: the registry with a counting progress filter (and the
// random sorting filter for random depth-first order), the first-use keys in
// the model checker's order, the bounds the system's own constants give,
// and the sinks that end a search or record what it reached.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/GlobalState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "model/fixtures/HandBuiltSystem.h"
#include "search/DelayFilter.h"
#include "search/FilterConfiguration.h"
#include "search/LazyCopyFilter.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/ReachabilityFilter.h"
#include "search/SuccessorFilter.h"
#include "search/trace/TraceStore.h"
#include "search/TransitionFilter.h"
#include "search/TransitionItem.h"

namespace reachtest {

// The locations (local indices, process order) and integer values of a state.
struct DiscretePart {
    std::vector<int> locations;
    std::vector<int32_t> integers;
    bool operator<(const DiscretePart& other) const {
        return locations != other.locations ? locations < other.locations : integers < other.integers;
    }
    bool operator==(const DiscretePart& other) const {
        return locations == other.locations && integers == other.integers;
    }
};
using DiscreteParts = std::set<DiscretePart>;

DiscretePart discretePart(const model::GlobalState& state);
std::string describe(const DiscreteParts& parts);

// 1 when process `process` is in its location `local`, else 0.
model::ExpressionHandle inLocation(int process, int local);
// The number of processes in their location of local index `local`.
model::ExpressionHandle processesIn(int local);
// 1 when both are non-zero.
model::ExpressionHandle both(model::ExpressionHandle a, model::ExpressionHandle b);
// The property that holds everywhere.
model::TCTLExpressionHandle everywhere();

// Keeps a copy of the first state it gets and sets keys::STOP on the search.
class StopSink : public search::StateSink {
public:
    explicit StopSink(pipeline::Connectable& search) : search_(search) {}
    ~StopSink() override;
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    bool put(model::GlobalState* state) override;
    bool found() const { return kept_ != nullptr; }
    const model::GlobalState* kept() const { return kept_; }
    int received = 0;

private:
    pipeline::Connectable& search_;
    model::GlobalState* kept_ = nullptr;
};

// Keeps the discrete part of every state it gets.
class RecordingSink : public search::StateSink {
public:
    bool put(model::GlobalState* state) override;
    DiscreteParts parts;
    int received = 0;
};

// A pass-through "progress-filter" that counts the transitions it sees and
// how many of its kind were destroyed.
class CountingProgressFilter : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    ~CountingProgressFilter() override { ++destroyed; }
    bool put(search::TransitionItem* item) override {
        ++passed;
        return output->put(item);
    }
    static int passed;
    static int destroyed;
};

// Sets the process-wide reduction mode for one scope and puts 0 back.
class ReductionScope {
public:
    explicit ReductionScope(int mode);
    ~ReductionScope();
    ReductionScope(const ReductionScope&) = delete;
    ReductionScope& operator=(const ReductionScope&) = delete;
};

enum class Order { Queue, Stack, RandomDepthFirst };
std::string orderName(Order order);

// keys::PWLISTFACTORY values: a simple list over a storage state set, with
// the queue or the stack order.
std::unique_ptr<search::PassedWaitingList> makeQueueList();
std::unique_ptr<search::PassedWaitingList> makeStackList();

// A reachability search of one system. Adjust `registry` before `build`.
class SearchRig {
public:
    SearchRig(model::System& system, Order order);

    // Makes the search and sends keys::REUSE, keys::PWLISTFACTORY,
    // keys::SYSTEM and keys::TRACESTORE (the given store or null), in this
    // order, as the model checker does on first use.
    search::ReachabilityFilter& build(search::TraceStore* traces = nullptr);
    search::ReachabilityFilter& search() { return *search_; }

    // One run: keys::EXPRESSION_INFO (the system's bounds), keys::SILENT and
    // keys::EXPRESSION, the sink connected, init, put (the initial state, or
    // null to continue), finish. Answers put's answer.
    bool run(const model::TCTLExpressionHandle& property, search::StateSink& sink, model::GlobalState* initial);
    // A run with a stop sink, from the system's initial state or, with
    // `fresh` false, continuing the stored search; builds the search first
    // when there is none.
    bool finds(const model::TCTLExpressionHandle& property, bool fresh = true);
    // A run with a recording sink: the discrete parts that reached it.
    DiscreteParts reaches(const model::TCTLExpressionHandle& property, bool fresh = true);
    // Runs with `sink` from the initial state (fresh) or continuing.
    void runWith(const model::TCTLExpressionHandle& property, search::StateSink& sink, bool fresh);

    search::FilterConfiguration registry;
    search::NormalisationInfo info;
    bool silent = true;
    // The keys::PWLISTFACTORY value: by default a list of the order.
    search::PassedWaitingListFactory lists;

private:
    model::System& system_;
    std::unique_ptr<search::ReachabilityFilter> search_;
};

// Replays a trace from the initial state through the transition, copy,
// successor and delay filters, following at each step the transition the
// trace names.
class TraceReplay : public search::TransitionSink {
public:
    // `waitFollows`: the successor filter is told that the delay waits on
    // its successors, as in a search (SuccessorFilter::setWaitFollows).
    explicit TraceReplay(model::System& system, bool waitFollows = true);

    // The state after the steps of `trace` from `initial` (which it takes
    // over), null when a step is not enabled; the caller releases it.
    // `steps` counts the steps taken.
    model::GlobalState* replay(model::GlobalState* initial, search::Trace& trace, int& steps);
    // The delayed `initial` (taken over).
    model::GlobalState* start(model::GlobalState* initial);
    // The successor of `state` (taken over) by the transition `wanted`, null
    // when it is not enabled.
    model::GlobalState* step(model::GlobalState* state, model::ConstEdgeArray wanted);
    // Keeps the state of the wanted transition, releases the others.
    bool put(search::TransitionItem* item) override;

private:
    model::GlobalState* taken();

    search::TransitionFilter transition_;
    search::LazyCopyFilter copy_;
    search::SuccessorFilter successor_;
    search::DelayFilter delay_;
    model::ConstEdgeArray wanted_;
    model::GlobalState* kept_ = nullptr;
};

// The system's initial state, with trace index -1 (the caller releases it).
model::GlobalState* initialOf(model::System& system);

// A hand-built system with a property, and whether a state satisfying it
// is reachable.
struct Goal {
    base::Handle<model::System> system;
    model::TCTLExpressionHandle property;
    bool reachable;
};

// P: l0 -> l1 -> l2 -> l3, each step after at least 1 and at most 2 time
// units (reset x); the goal is l3.
Goal chainSystem(fixtures::HandBuiltSystem& model);
// P: l0 (x <= 2) -> l1 when x >= 3; the goal l1 is never reached.
Goal guardBeyondInvariant(fixtures::HandBuiltSystem& model);
// P: l0 -(v := 1)-> c (committed) -(v := 0)-> l1 -(x >= 1, x := 0)-> l0 and
// Q: q0 <-> q1 on a clock y; the goal v == 1 holds only in c, which
// reduction modes 1 and 2 do not store.
Goal committedGoal(fixtures::HandBuiltSystem& model);
// S broadcasts on b to R1 and R2 (r0 -> r1 each); the goal is both
// receivers in r1, or with `apart` R1 in r1 and R2 in r0, which the
// broadcast never leaves.
Goal broadcastSystem(fixtures::HandBuiltSystem& model, bool apart);
// The timed mutual exclusion of n processes with a delay bound k = 2: clock
// x_i and a shared id; idle -(id == 0, x := 0)-> req (x <= k) -(x := 0, id :=
// i)-> wait -(x > k, id == i)-> cs -(id := 0)-> idle. The goal is two
// processes in cs, which the guard x > k prevents; `dropGuard` removes it.
Goal mutualExclusion(fixtures::HandBuiltSystem& model, int processes, bool dropGuard);

}  // namespace reachtest
