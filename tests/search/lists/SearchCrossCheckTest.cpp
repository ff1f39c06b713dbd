// Every passed/waiting list must let a search reach the same symbolic states:
// the same discrete parts, and per discrete part the same zones up to
// inclusion (the same maximal zones). The lists differ in what they keep and
// in which order they explore, so small systems whose zones cover each
// other, that cycle, or whose progress runs backwards show where one of them
// loses or invents states.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ListSearch.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/fixtures/ModelTest.h"
#include "search/lists/BitStateHashingPassedWaitingList.h"
#include "search/JobOptionKeys.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/lists/SweepLinePassedWaitingList.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::clockConstraints;
using fixtures::Compare;
using fixtures::compareInteger;

// x >= c.
zones::constraint_t atLeast(int x, int32_t c) { return atMost(0, x, -c); }

struct ListVariant {
    const char* name;
    std::function<std::unique_ptr<search::PassedWaitingList>(System&)> make;
    bool reduce;
};

std::unique_ptr<search::PassedWaitingList> simpleList(int orderKind) {
    return search::makeSimplePassedWaitingList(orderKind, 0);
}

std::unique_ptr<search::PassedWaitingList> sweepLineList(System& system, int orderKind) {
    return search::makeSweepLinePassedWaitingList(orderKind, 0, system.progressMeasures());
}

const std::vector<ListVariant>& variants() {
    static const std::vector<ListVariant> all{
        {"simple, compact, queue", [](System&) { return simpleList(search::QueueOrderKind); }, true},
        {"simple, compact, stack", [](System&) { return simpleList(search::StackOrderKind); }, true},
        {"simple, copied, queue", [](System&) { return simpleList(search::QueueOrderKind); }, false},
        {"simple, copied, stack", [](System&) { return simpleList(search::StackOrderKind); }, false},
        {"sweep-line, queue", [](System& system) { return sweepLineList(system, search::QueueOrderKind); }, true},
        {"sweep-line, stack", [](System& system) { return sweepLineList(system, search::StackOrderKind); }, true},
        {"bit-state, queue", [](System&) { return search::makeBitStateHashingPassedWaitingList(search::QueueOrderKind); }, true},
        {"bit-state, stack", [](System&) { return search::makeBitStateHashingPassedWaitingList(search::StackOrderKind); }, true},
    };
    return all;
}

struct SystemCase {
    const char* name;
    // Declares and builds the system; answers it prepared.
    std::function<base::Handle<System>(fixtures::HandBuiltSystem&)> build;
    // A discrete part (locations, then integers) every search must reach.
    searchtest::DiscretePart mustReach;
    // More states handed out by one search fail the test: a list that
    // explores states again and again must not run for ever.
    int limit = 100000;
};

void PrintTo(const SystemCase& row, std::ostream* out) { *out << row.name; }

// P counts v up to 5 in A (one step per time unit at least, x <= 4 in A),
// then leaves for G; Q once takes 2 off v when v >= 3, so progress runs
// backwards. The measure is v while v < 5.
base::Handle<System> progressSystem(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    int v = model.integer("v", 0, 0, 9);
    auto& p = model.process("P");
    p.location("A").invariant(clockConstraints({atMost(x, 0, 4)}));
    p.location("G");
    p.edge(0, 0)
        .guard(compareInteger(v, Compare::Less, 5))
        .clockGuard(clockConstraints({atLeast(x, 1)}))
        .update(fixtures::sequence({fixtures::addToInteger(v, 1), fixtures::resetClock(x, 0)}))
        .resetting({x});
    p.edge(0, 1).guard(compareInteger(v, Compare::Equal, 5)).clockGuard(clockConstraints({atLeast(x, 2)}));
    auto& q = model.process("Q").locationsNamed(2);
    q.edge(0, 1).guard(compareInteger(v, Compare::GreaterEqual, 3)).update(fixtures::addToInteger(v, -2));
    base::Handle<System> system = model.buildPrepared();
    system->progressMeasures().push_back({compareInteger(v, Compare::Less, 5), fixtures::readInteger(v)});
    return system;
}

// Three ways from l0 to l1 with different guards and resets, interleaved
// with Q resetting x: many zones of one discrete part, covering each other
// in ways that depend on the order of arrival.
base::Handle<System> coveringSystem(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    int y = model.clock("y");
    auto& p = model.process("P");
    p.location("l0").invariant(clockConstraints({atMost(x, 0, 4)}));
    p.location("l1").invariant(clockConstraints({atMost(y, 0, 6)}));
    p.location("l2");
    p.edge(0, 1).clockGuard(clockConstraints({atLeast(x, 3)})).update(fixtures::resetClock(y, 0)).resetting({y});
    p.edge(0, 1).clockGuard(clockConstraints({atLeast(x, 1)}));
    p.edge(0, 1).clockGuard(clockConstraints({atLeast(x, 2)})).update(fixtures::resetClock(y, 0)).resetting({y});
    p.edge(1, 2).clockGuard(clockConstraints({atLeast(y, 1), atMost(x, y, 3)}));
    auto& q = model.process("Q").locationsNamed(2);
    q.edge(0, 1).update(fixtures::resetClock(x, 0)).resetting({x});
    return model.buildPrepared();
}

// Two edges from `from` to `to`, enabled once x >= wait and resetting x:
// they step `counter` (in [0, 3]) by `step`, +1 or -1, round modulo 4.
void countModuloFour(fixtures::ProcessSpec& p, int from, int to, int x, int32_t wait, int counter, int step) {
    const int32_t last = step > 0 ? 3 : 0;
    p.edge(from, to)
        .guard(compareInteger(counter, Compare::NotEqual, last))
        .clockGuard(clockConstraints({atLeast(x, wait)}))
        .update(fixtures::sequence({fixtures::addToInteger(counter, step), fixtures::resetClock(x, 0)}))
        .resetting({x});
    p.edge(from, to)
        .guard(compareInteger(counter, Compare::Equal, last))
        .clockGuard(clockConstraints({atLeast(x, wait)}))
        .update(fixtures::sequence({fixtures::assignInteger(counter, 3 - last), fixtures::resetClock(x, 0)}))
        .resetting({x});
}

// P and Q meet on c, part and meet again for ever; P counts its rounds in n
// modulo 4, which is also the progress measure, so every fourth round goes
// back to the start of progress.
base::Handle<System> cycleSystem(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    int y = model.clock("y");
    int c = model.channel("c");
    int n = model.integer("n", 0, 0, 3);
    auto& p = model.process("P");
    p.location("a").invariant(clockConstraints({atMost(x, 0, 3)}));
    p.location("b").invariant(clockConstraints({atMost(x, 0, 5)}));
    p.edge(0, 1).sendOn(c).clockGuard(clockConstraints({atLeast(x, 1)})).update(fixtures::resetClock(x, 0)).resetting({x});
    countModuloFour(p, 1, 0, x, 2, n, +1);
    auto& q = model.process("Q");
    q.location("q0");
    q.location("q1").invariant(clockConstraints({atMost(y, 0, 4)}));
    q.edge(0, 1).receiveOn(c).update(fixtures::resetClock(y, 0)).resetting({y});
    q.edge(1, 0).clockGuard(clockConstraints({atLeast(y, 1)}));
    base::Handle<System> system = model.buildPrepared();
    system->progressMeasures().push_back({ExpressionHandle(), fixtures::readInteger(n)});
    return system;
}

// P goes L0 -> L1 setting v = 1 and back setting v = 0; L2 is unreachable.
// The measures v and -v make (0 0) and (1 -1) incomparable: each state
// reached from the other lies behind the line.
base::Handle<System> oppositeMeasuresSystem(fixtures::HandBuiltSystem& model) {
    int v = model.integer("v", 0, 0, 1);
    auto& p = model.process("P").locationsNamed(3);
    p.edge(0, 1).update(fixtures::assignInteger(v, 1));
    p.edge(1, 0).update(fixtures::assignInteger(v, 0));
    base::Handle<System> system = model.buildPrepared();
    system->progressMeasures().push_back({ExpressionHandle(), fixtures::readInteger(v)});
    system->progressMeasures().push_back(
        {ExpressionHandle(), fixtures::expressionOf([v](PublicState* state) { return -state->integers()[v]; })});
    return system;
}

// P counts a up modulo 4 (a step per time unit at least), Q counts b down
// modulo 4 (a step per two units at least). Four measures: a, b, a - b, and
// a while a == b (the least value otherwise). They move in opposite
// directions, every one of them goes back round its cycle, and the pairs
// (a, b) come round again and again.
base::Handle<System> crossingCountersSystem(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    int y = model.clock("y");
    int a = model.integer("a", 0, 0, 3);
    int b = model.integer("b", 0, 0, 3);
    auto& p = model.process("P");
    p.location("p").invariant(clockConstraints({atMost(x, 0, 2)}));
    countModuloFour(p, 0, 0, x, 1, a, +1);
    auto& q = model.process("Q");
    q.location("q").invariant(clockConstraints({atMost(y, 0, 3)}));
    countModuloFour(q, 0, 0, y, 2, b, -1);
    base::Handle<System> system = model.buildPrepared();
    auto& measures = system->progressMeasures();
    measures.push_back({ExpressionHandle(), fixtures::readInteger(a)});
    measures.push_back({ExpressionHandle(), fixtures::readInteger(b)});
    measures.push_back({ExpressionHandle(), fixtures::expressionOf([a, b](PublicState* state) {
                            return state->integers()[a] - state->integers()[b];
                        })});
    measures.push_back({fixtures::expressionOf([a, b](PublicState* state) {
                            return state->integers()[a] == state->integers()[b] ? 1 : 0;
                        }),
                        fixtures::readInteger(a)});
    return system;
}

const SystemCase kSystems[] = {
    {"Progress", progressSystem, {1, 1, 3}},  // G, Q moved, v = 5 - 2
    {"Covering", coveringSystem, {2, 1}},
    {"Cycle", cycleSystem, {0, 0, 3}},
    {"OppositeMeasures", oppositeMeasuresSystem, {1, 1}, 100},
    {"CrossingCounters", crossingCountersSystem, {0, 0, 3, 1}, 1000},
};

class SearchCrossCheck : public fixtures::ModelTest, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SearchCrossCheck, EveryListReachesTheSameStatesUpToInclusion) {
    base::Handle<System> system = GetParam().build(model);
    const int dimension = ClockInfo::size();
    using Reached = std::map<searchtest::DiscretePart, std::vector<std::vector<int32_t>>>;
    Reached reference;
    bool first = true;
    for (const ListVariant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        std::unique_ptr<search::PassedWaitingList> list = variant.make(*system);
        list->setOption(search::keys::REDUCE, &variant.reduce);
        // The bit-state lists' table; the other lists ignore it.
        const int bits = 1 << 24;
        list->setOption(search::keys::PASSEDSIZE, &bits);
        searchtest::ListSearch search(*system, *list);
        const Reached reached = searchtest::maximalZones(search.run(GetParam().limit), dimension);
        if (first) {
            reference = reached;
            first = false;
            EXPECT_TRUE(reached.count(GetParam().mustReach)) << "the reference search misses a known state";
            continue;
        }
        EXPECT_EQ(reached, reference);
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, SearchCrossCheck, ::testing::ValuesIn(kSystems),
                         [](const ::testing::TestParamInfo<SystemCase>& info) { return std::string(info.param.name); });

}  // namespace
