#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "model/Expression.h"
#include "model/TCTLExpressionAdaptor.h"
#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

using namespace fixtures;

class Prepare : public ModelTest {
protected:
    static std::vector<bool> loopEntries(const Process& process) {
        std::vector<bool> flags;
        for (int local = 0; local < process.locationCount(); ++local)
            flags.push_back(process.location(local)->isLoopEntry());
        return flags;
    }
};

TEST_F(Prepare, LoopEntriesAreTheTargetsOfBackEdges) {
    auto& pingPong = model.process("PingPong").locationsNamed(2);
    pingPong.edge(0, 1);
    pingPong.edge(1, 0);
    auto& selfLoop = model.process("SelfLoop").locationsNamed(2);
    selfLoop.edge(0, 1);
    selfLoop.edge(1, 1);
    auto& unreachable = model.process("Unreachable").locationsNamed(4);
    unreachable.edge(0, 1);
    unreachable.edge(2, 3);  // never walked: 2 is not reachable
    unreachable.edge(3, 2);
    base::Handle<System> system = model.buildPrepared();
    EXPECT_EQ(loopEntries(system->process(0)), (std::vector<bool>{true, false}));
    EXPECT_EQ(loopEntries(system->process(1)), (std::vector<bool>{false, true}));
    EXPECT_EQ(loopEntries(system->process(2)), (std::vector<bool>{false, false, false, false}));
}

TEST_F(Prepare, ATransitionAvoidsLoopEntriesWhenNoEdgeLeavesOne) {
    auto& pingPong = model.process("PingPong").locationsNamed(2);
    pingPong.edge(0, 1);
    pingPong.edge(1, 0);
    base::Handle<System> system = model.buildPrepared();
    const auto& edges = system->process(0).getEdges();
    const Edge* fromEntry[] = {edges[0].get(), nullptr};
    const Edge* fromOther[] = {edges[1].get(), nullptr};
    const Edge* none[] = {nullptr};
    GlobalState* atEntry = makeState(*system, {0});
    GlobalState* atOther = makeState(*system, {1});
    EXPECT_FALSE(atEntry->avoidsLoopEntries(fromEntry));
    EXPECT_TRUE(atOther->avoidsLoopEntries(fromOther));
    EXPECT_FALSE(atOther->avoidsLoopEntries(none));
    EXPECT_FALSE(atOther->avoidsLoopEntries(ConstEdgeArray()));
    atEntry->release();
    atOther->release();
}

TEST_F(Prepare, ALongCycleDoesNotExhaustTheStack) {
    const int length = 65535;
    auto& ring = model.process("Ring").locationsNamed(length);
    for (int local = 0; local < length; ++local) ring.edge(local, (local + 1) % length);
    base::Handle<System> system = model.buildPrepared();
    const Process& process = system->process(0);
    EXPECT_TRUE(process.location(0)->isLoopEntry());
    int flagged = 0;
    for (int local = 0; local < length; ++local) flagged += process.location(local)->isLoopEntry();
    EXPECT_EQ(flagged, 1);
}

TEST_F(Prepare, UrgentEdgesAreSortedByKind) {
    int plain = model.channel("plain");
    int urgent = model.channel("urgent", true);
    int urgentBroadcast = model.channel("ub", true, true);
    auto& p = model.process("P").locationsNamed(3);
    p.edge(0, 1).receiveOn(urgentBroadcast);
    p.edge(0, 1).sendOn(urgentBroadcast);
    p.edge(0, 2).receiveOn(urgent);
    p.edge(0, 2).sendOn(plain);
    p.edge(1, 2).sendOn(urgent);
    base::Handle<System> system = model.buildPrepared();
    const Process& process = system->process(0);
    const auto& edges = process.getEdges();

    const ControlState* l0 = process.location(0);
    ASSERT_EQ(l0->urgentBroadcastSendEdges().size(), 1u);
    EXPECT_EQ(l0->urgentBroadcastSendEdges()[0], edges[1]);
    ASSERT_EQ(l0->urgentHandshakeEdges().size(), 1u);
    EXPECT_EQ(l0->urgentHandshakeEdges()[0], edges[2]);
    // Receive bit for -urgent; the plain send only in the channel set;
    // broadcast channels in neither.
    EXPECT_EQ(l0->urgentChannels().receiveWords()[0], 1u << (urgent - 1));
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
    EXPECT_EQ(process.incoming(2).size(), 3u);
    EXPECT_EQ(edges[4]->process(), &process);
}

TEST_F(Prepare, AfterUpdatesChainInTheOrderAdded) {
    model.integer("trace");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    ExpressionHandle a = sequence({assignInteger(0, 1), constant(10)});
    ExpressionHandle b = sequence({addToInteger(0, 10), constant(20)});
    ExpressionHandle c = sequence({addToInteger(0, 100), constant(30)});
    system->addAfterUpdate(a);
    system->addAfterUpdate(b);
    system->addAfterUpdate(c);
    auto* outer = dynamic_cast<CommaExpression*>(system->getAfterUpdate().get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->right(), c);
    auto* inner = dynamic_cast<CommaExpression*>(outer->left().get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->left(), a);
    EXPECT_EQ(inner->right(), b);
    EXPECT_FALSE(system->getBeforeUpdate());

    GlobalState* state = makeState(*system, {0}, {0});
    EXPECT_EQ(system->getAfterUpdate()->evaluate(state), 30);
    EXPECT_EQ(state->integers()[0], 111);
    state->release();
}

TEST_F(Prepare, TheDepthCounterIsAddedOnce) {
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    system->addDepthCounter();
    system->addDepthCounter();
    EXPECT_EQ(VariableInfo::metas().size(), 1);
    const VariableRecord& depth = VariableInfo::metas().at(0);
    EXPECT_EQ(depth.name, "#depth");
    EXPECT_EQ(depth.upper, INT_MAX);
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
    p.initial = 2;
    model.process("Q").locationsNamed(2);
    base::Handle<System> system = model.build();
    GlobalState* state = system->initialState();
    EXPECT_EQ(localLocations(*state), (std::vector<int>{2, 0}));
    EXPECT_EQ(state->integers()[0], 7);
    EXPECT_EQ(state->integers()[1], -3);
    EXPECT_EQ(state->metas()[0], 11);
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
    EXPECT_EQ(state->zone().bounds()[1 * 2 + 0], zones::nonStrictBound(5));
    EXPECT_EQ(state->zone().bounds()[0 * 2 + 1], zones::nonStrictBound(-2));

    zones::constraint_t late = atMost(0, x, -6);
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
    model.process("Plain").location("free").invariant(clockConstraints({}));
    model.process("Bounded").locationsNamed(1).location("bounded").invariant(clockConstraints({atMost(x, 0, 5)}));
    model.process("Committed").locationsNamed(1).location("c").committedLocation();
    model.process("Urgent").locationsNamed(1).location("u").urgent();
    auto& blocked = model.process("Blocked");
    blocked.location("open");
    blocked.location("never").invariant(new TCTLExpressionAdaptor(new Constant(0)));
    base::Handle<System> system = model.build();
    const std::vector<int> every{0, 1, 2, 3, 4};
    EXPECT_EQ(system->processesWithInvariants(), every);
    EXPECT_EQ(system->processesWithCommittedOrUrgent(), every);
    EXPECT_EQ(system->processesWithCommitted(), every);

    system->prepare();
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
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, true, zones::kInfinity, false, false},
        {{0, 1, 1, 0, 0}, true, zones::nonStrictBound(5), true, true},
        {{0, 0, 0, 1, 0}, true, zones::kInfinity, false, true},
        {{0, 1, 0, 0, 1}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        GlobalState* state = makeState(*system, c.locations);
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
