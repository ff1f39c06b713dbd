/*
 * Checks what preparing a system derives from the model and how states use it: loop entries, the
 * urgent edges and channel sets of each location, and the lists of processes worth visiting. Tests
 * on updates, the initial state and invariants work on a system that is built but not prepared.
 * The expected flags and lists follow the order in which processes, locations and edges were
 * added, so reordering a model's lines changes the expectations.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "model/Expression.h"
#include "model/TCTLExpressionAdaptor.h"
#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

using namespace fixtures;

class Prepare : public ModelTest {
protected:
    // The flags are ordered by local location number, as in the table rows.
    static std::vector<bool> loopEntries(const Process& process) {
        std::vector<bool> flags;
        for (int local = 0; local < process.locationCount(); ++local)
            flags.push_back(process.location(local)->isLoopEntry());
        return flags;
    }
};

// Every cycle holds a loop entry, whether the initial location reaches it
// or not (a client may start a search anywhere), and the flags of what the
// initial location reaches are those of a walk from it alone.
TEST_F(Prepare, EveryCycleHasALoopEntry) {
    // Edges are pairs of source and target, given as local location numbers.
    struct Case {
        const char* name;
        int locations;
        int initial;
        std::vector<std::pair<int, int>> edges;
        std::vector<bool> loopEntries;
    };
    // The walk flags a location when an edge leads back to it while it is still on the current
    // path; an edge into a finished location flags nothing. In PingPong 0 leads to 1 and back to
    // 0, which flags 0. In UnreachableCycle a further walk starts at 2, goes to 3 and meets 2
    // again, which flags 2.
    const std::vector<Case> cases = {
        {"PingPong", 2, 0, {{0, 1}, {1, 0}}, {true, false}},
        {"SelfLoop", 2, 0, {{0, 1}, {1, 1}}, {false, true}},
        {"UnreachableCycle", 4, 0, {{0, 1}, {2, 3}, {3, 2}}, {false, false, true, false}},
        {"UnreachableSelfLoop", 3, 0, {{1, 2}, {2, 2}}, {false, false, true}},
        // A walk from 0 would flag 2; the walk from the initial location 1
        // comes first and flags 1, and 0 then only meets finished locations.
        {"UnreachableLeadsIntoReachedCycle", 3, 1, {{1, 2}, {2, 1}, {0, 2}}, {false, true, false}},
        {"TwoUnreachableCycles", 5, 0, {{1, 2}, {2, 1}, {3, 4}, {4, 3}}, {false, true, false, true, false}},
        {"NoCycle", 3, 2, {{0, 1}, {2, 1}}, {false, false, false}},
    };
    // The rows become processes of one system, so a row's position is also its process index in
    // the check below.
    for (const Case& c : cases) {
        auto& process = model.process(c.name).locationsNamed(c.locations);
        process.initial = c.initial;
        for (auto [from, to] : c.edges) process.edge(from, to);
    }
    base::Handle<System> system = model.buildPrepared();
    for (size_t index = 0; index < cases.size(); ++index)
        EXPECT_EQ(loopEntries(system->process(static_cast<int>(index))), cases[index].loopEntries)
            << cases[index].name;
}

TEST_F(Prepare, ATransitionAvoidsLoopEntriesWhenNoEdgeLeavesOne) {
    auto& pingPong = model.process("PingPong").locationsNamed(2);
    pingPong.edge(0, 1);
    pingPong.edge(1, 0);
    base::Handle<System> system = model.buildPrepared();
    const auto& edges = system->process(0).getEdges();
    // The walk starts at 0, which makes 0 the loop entry of this cycle; edge 0 leaves it and edge
    // 1 does not.
    const Edge* fromEntry[] = {edges[0].get(), nullptr};
    const Edge* fromOther[] = {edges[1].get(), nullptr};
    const Edge* none[] = {nullptr};
    GlobalState* atEntry = makeState(*system, {0});
    GlobalState* atOther = makeState(*system, {1});
    EXPECT_FALSE(atEntry->avoidsLoopEntries(fromEntry));
    EXPECT_TRUE(atOther->avoidsLoopEntries(fromOther));
    // A transition without edges, or no edge array at all, gives false even though this state is
    // not at a loop entry.
    EXPECT_FALSE(atOther->avoidsLoopEntries(none));
    EXPECT_FALSE(atOther->avoidsLoopEntries(ConstEdgeArray()));
    atEntry->release();
    atOther->release();
}

TEST_F(Prepare, ALongCycleDoesNotExhaustTheStack) {
    const int length = 65535;
    auto& ring = model.process("Ring").locationsNamed(length);
    // The modulo closes the ring from the last location to 0. A walk that recursed per location
    // would nest 65535 calls deep here.
    for (int local = 0; local < length; ++local) ring.edge(local, (local + 1) % length);
    base::Handle<System> system = model.buildPrepared();
    const Process& process = system->process(0);
    EXPECT_TRUE(process.location(0)->isLoopEntry());
    int flagged = 0;
    for (int local = 0; local < length; ++local) flagged += process.location(local)->isLoopEntry();
    // A single back edge exists, so flagging more than location 0 would be needless.
    EXPECT_EQ(flagged, 1);
}

TEST_F(Prepare, UrgentEdgesAreSortedByKind) {
    int plain = model.channel("plain");
    int urgent = model.channel("urgent", true);
    int urgentBroadcast = model.channel("ub", true, true);
    auto& p = model.process("P").locationsNamed(3);
    // The checks below refer to edges by this order: 0 and 1 use the urgent broadcast channel, 2
    // the urgent one, 3 the plain one and 4 again the urgent one, from location 1.
    p.edge(0, 1).receiveOn(urgentBroadcast);
    p.edge(0, 1).sendOn(urgentBroadcast);
    p.edge(0, 2).receiveOn(urgent);
    p.edge(0, 2).sendOn(plain);
    p.edge(1, 2).sendOn(urgent);
    base::Handle<System> system = model.buildPrepared();
    const Process& process = system->process(0);
    const auto& edges = process.getEdges();

    const ControlState* l0 = process.location(0);
    // Only the sending side of an urgent broadcast is listed; edge 0, which receives on it,
    // appears in neither urgent list.
    ASSERT_EQ(l0->urgentBroadcastSendEdges().size(), 1u);
    EXPECT_EQ(l0->urgentBroadcastSendEdges()[0], edges[1]);
    // Handshakes are listed in either direction: here the receiving edge, and at location 1 the
    // sending one.
    ASSERT_EQ(l0->urgentHandshakeEdges().size(), 1u);
    EXPECT_EQ(l0->urgentHandshakeEdges()[0], edges[2]);
    // Receive bit for -urgent; the plain send only in the channel set;
    // broadcast channels in neither.
    EXPECT_EQ(l0->urgentChannels().receiveWords()[0], 1u << (urgent - 1));
    // Ids start at 1, so channel n uses bit n - 1, in separate words for sending and receiving.
    // Location 0 only receives on the urgent channel, hence no send bit.
    EXPECT_EQ(l0->urgentChannels().sendWords()[0], 0u);
    EXPECT_EQ(l0->channels().receiveWords()[0], 1u << (urgent - 1));
    EXPECT_EQ(l0->channels().sendWords()[0], 1u << (plain - 1));

    const ControlState* l1 = process.location(1);
    EXPECT_EQ(l1->urgentChannels().sendWords()[0], 1u << (urgent - 1));
    EXPECT_EQ(l1->urgentHandshakeEdges().size(), 1u);

    const ControlState* l2 = process.location(2);
    EXPECT_FALSE(l2->channels().any());
    EXPECT_FALSE(l2->urgentChannels().any());
    EXPECT_TRUE(l2->urgentHandshakeEdges().empty());
    EXPECT_TRUE(l2->urgentBroadcastSendEdges().empty());

    EXPECT_EQ(process.outgoing(0).size(), 4u);
    // Edges 2 and 3 arrive from location 0 and edge 4 from location 1.
    EXPECT_EQ(process.incoming(2).size(), 3u);
    EXPECT_EQ(edges[4]->process(), &process);
}

TEST_F(Prepare, AfterUpdatesChainInTheOrderAdded) {
    model.integer("trace");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    // The first update assigns while the other two add, so the final integer betrays a wrong
    // order: run last, the assignment would leave 1.
    ExpressionHandle a = sequence({assignInteger(0, 1), constant(10)});
    ExpressionHandle b = sequence({addToInteger(0, 10), constant(20)});
    ExpressionHandle c = sequence({addToInteger(0, 100), constant(30)});
    system->addAfterUpdate(a);
    system->addAfterUpdate(b);
    system->addAfterUpdate(c);
    // Each addition wraps the existing chain as the left side of a new comma expression, giving
    // ((a, b), c).
    auto* outer = dynamic_cast<CommaExpression*>(system->getAfterUpdate().get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->right(), c);
    auto* inner = dynamic_cast<CommaExpression*>(outer->left().get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->left(), a);
    EXPECT_EQ(inner->right(), b);
    EXPECT_FALSE(system->getBeforeUpdate());

    GlobalState* state = makeState(*system, {0}, {0});
    // The chain yields the value of its last part, 30, and leaves 1 + 10 + 100 = 111 in the
    // integer.
    EXPECT_EQ(system->getAfterUpdate()->evaluate(state), 30);
    EXPECT_EQ(state->integers()[0], 111);
    state->release();
}

TEST_F(Prepare, TheDepthCounterIsAddedOnce) {
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    system->addDepthCounter();
    // The second call must change nothing: the metas table refuses a repeated name with an error,
    // and a second increment would count each step twice.
    system->addDepthCounter();
    EXPECT_EQ(VariableInfo::metas().size(), 1);
    const VariableRecord& depth = VariableInfo::metas().at(0);
    EXPECT_EQ(depth.name, "#depth");
    EXPECT_EQ(depth.upper, INT_MAX);
    // The cast also shows that the increment stands alone; a second one would have turned the
    // after-update into a comma expression.
    auto* increment = dynamic_cast<IncrementMeta*>(system->getAfterUpdate().get());
    ASSERT_NE(increment, nullptr);
    EXPECT_EQ(increment->metaIndex(), 0);
}

TEST_F(Prepare, InitialStateStartsEverywhereAtTheBeginning) {
    model.clock("x");
    model.clock("y");
    model.integer("i", 7);
    model.integer("j", -3);
    model.meta("m", 11);
    auto& p = model.process("P").locationsNamed(3);
    // Q keeps the default initial location, which is 0.
    p.initial = 2;
    model.process("Q").locationsNamed(2);
    base::Handle<System> system = model.build();
    GlobalState* state = system->initialState();
    EXPECT_EQ(localLocations(*state), (std::vector<int>{2, 0}));
    EXPECT_EQ(state->integers()[0], 7);
    EXPECT_EQ(state->integers()[1], -3);
    EXPECT_EQ(state->metas()[0], 11);
    // Two clocks and the reference give 3 * 3 entries. With all differences at most 0, each clock
    // is exactly 0.
    for (int entry = 0; entry < 9; ++entry) EXPECT_EQ(state->zone().bounds()[entry], zones::kLeZero);
    state->release();
}

TEST_F(Prepare, InvariantsOfAllCurrentLocationsCutTheZone) {
    int x = model.clock("x");
    model.process("P").location("l").invariant(clockConstraints({atMost(x, 0, 5)}));
    model.process("Q").location("l").invariant(clockConstraints({atMost(0, x, -2)}));
    model.process("R").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {0, 0, 0});
    state->delay();
    EXPECT_TRUE(state->applyInvariants());
    // P bounds x from above and Q from below, so the zone has to be cut by both; R has no
    // invariant and changes nothing.
    EXPECT_EQ(state->zone().bounds()[1 * 2 + 0], zones::nonStrictBound(5));
    EXPECT_EQ(state->zone().bounds()[0 * 2 + 1], zones::nonStrictBound(-2));

    zones::constraint_t late = atMost(0, x, -6);
    // Delaying again lifts the upper bound of 5, so x >= 6 can hold until the invariants are
    // applied and empty the zone.
    state->delay();
    ASSERT_TRUE(state->constrain(&late, 1));
    EXPECT_FALSE(state->applyInvariants());
    state->release();
}

// Preparing narrows the processes a state walks for invariants and for
// committed or urgent locations; an always-true invariant does not count, a
// constant false one does, and states give the answers a walk over every
// process gives.
TEST_F(Prepare, StatesLookOnlyAtProcessesThatCanAnswer) {
    int x = model.clock("x");
    // A conjunction without constraints always holds, so this process must drop out of the
    // invariant list.
    model.process("Plain").location("free").invariant(clockConstraints({}));
    // The restricting location is number 1, behind a plain one, so each case below can choose
    // whether the process is bounded.
    model.process("Bounded").locationsNamed(1).location("bounded").invariant(clockConstraints({atMost(x, 0, 5)}));
    model.process("Committed").locationsNamed(1).location("c").committedLocation();
    model.process("Urgent").locationsNamed(1).location("u").urgent();
    auto& blocked = model.process("Blocked");
    blocked.location("open");
    // A constant 0 never holds. It mentions no clock, yet leaving its process out would let a
    // state stay in this location.
    blocked.location("never").invariant(new TCTLExpressionAdaptor(new Constant(0)));
    base::Handle<System> system = model.build();
    // Before prepare() the lists name all processes, so a state on an unprepared system still
    // misses nothing and only looks at more.
    const std::vector<int> every{0, 1, 2, 3, 4};
    EXPECT_EQ(system->processesWithInvariants(), every);
    EXPECT_EQ(system->processesWithCommittedOrUrgent(), every);
    EXPECT_EQ(system->processesWithCommitted(), every);

    system->prepare();
    // A process is kept if at least one of its locations qualifies; 1 and 4 each have a plain
    // location too.
    EXPECT_EQ(system->processesWithInvariants(), (std::vector<int>{1, 4}));
    EXPECT_EQ(system->processesWithCommittedOrUrgent(), (std::vector<int>{2, 3}));
    EXPECT_EQ(system->processesWithCommitted(), (std::vector<int>{2}));

    struct Case {
        std::vector<int> locations;
        bool invariantsHold;
        zones::raw_t upperOfX;  // after delay and invariants, when they hold
        bool committed;
        bool committedOrUrgent;
    };
    // In the second row x <= 5 applies and Committed stands in its committed location. The third
    // row is urgent only, so hasCommitted() stays false. In the last, Blocked stands in the
    // location that never holds, and its 0 for the bound is not read.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, true, zones::kInfinity, false, false},
        {{0, 1, 1, 0, 0}, true, zones::nonStrictBound(5), true, true},
        {{0, 0, 0, 1, 0}, true, zones::kInfinity, false, true},
        {{0, 1, 0, 0, 1}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        GlobalState* state = makeState(*system, c.locations);
        // The delay removes the upper bound on x, so a finite one afterwards can only come from an
        // invariant.
        state->delay();
        EXPECT_EQ(state->applyInvariants(), c.invariantsHold);
        if (c.invariantsHold) {
            EXPECT_EQ(state->zone().bounds()[1 * 2 + 0], c.upperOfX);
        }
        EXPECT_EQ(state->hasCommitted(), c.committed);
        EXPECT_EQ(state->hasCommittedOrUrgent(), c.committedOrUrgent);
        state->release();
    }
}

}  // namespace
