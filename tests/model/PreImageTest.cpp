/*
 * Checks the step backwards through a transition: from a source state, a null-ended array of edges
 * and a target zone, preImage() rewrites that zone into the source valuations that lead into it.
 * It runs the updates on a copy of the discrete state, undoes the clock resets and then cuts by
 * guards and source invariants. The tests allocate zones and states by hand and free them at their
 * end. A kept RegionRecorder may be passed in, and has to give the same result as a new one.
 */
#include <gtest/gtest.h>

#include "model/RegionRecorder.h"
#include "model/fixtures/ModelTest.h"
#include "model/System.h"

using namespace model;

namespace {

using namespace fixtures;

class PreImage : public ModelTest {
protected:
    // The target zone: all clocks unconstrained but by `constraints`.
    zones::region* zoneOf(const System& system, std::vector<zones::constraint_t> constraints) {
        // The caller owns the zone and must give it to zones::region::destroy().
        zones::region* zone = zones::region::create(ClockInfo::size(), true);
        if (!constraints.empty())
            zones::dbmConstrainMany(zone->bounds(), zone->dimension(), constraints.data(),
                                    static_cast<int>(constraints.size()));
        return zone;
    }
    // Emptiness is a mark in the first diagonal entry. It has to be read separately, since
    // preImage() returns true even when the resulting zone is empty.
    static bool isEmpty(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }
};

TEST_F(PreImage, UndoesResetsThenAppliesGuardsAndSourceInvariants) {
    int x = model.clock("x");
    auto& p = model.process("P");
    p.location("from").invariant(clockConstraints({atMost(x, 0, 10)}));
    p.location("to");
    p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -2)})).update(resetClock(x, 0));
    base::Handle<System> system = model.buildPrepared();
    GlobalState* source = makeState(*system, {0});
    source->delay();
    zones::region* before = source->zone().clone();
    // The null entry ends the transition; there is no separate length.
    const Edge* transition[] = {system->process(0).getEdges()[0].get(), nullptr};

    // The reset makes x 0, which lies within x <= 5, so undoing it frees x altogether. Guard and
    // invariant then leave 2 <= x <= 10.
    zones::region* reachable = zoneOf(*system, {atMost(x, 0, 5)});
    EXPECT_TRUE(system->preImage(source, transition, *reachable));
    EXPECT_FALSE(isEmpty(*reachable));
    // Entry (row, column) is at row * dimension + column, with dimension 2 for one clock and the
    // reference.
    EXPECT_EQ(reachable->bounds()[1 * 2 + 0], zones::nonStrictBound(10));
    EXPECT_EQ(reachable->bounds()[0 * 2 + 1], zones::nonStrictBound(-2));

    // This target needs x >= 7, but the edge always arrives with x at 0, so no source valuation
    // leads there.
    zones::region* unreachable = zoneOf(*system, {atMost(0, x, -7)});
    EXPECT_TRUE(system->preImage(source, transition, *unreachable));
    EXPECT_TRUE(isEmpty(*unreachable));

    // The result goes only into the zone passed in; the source keeps its own.
    EXPECT_TRUE(source->zone() == *before);
    for (zones::region* zone : {before, reachable, unreachable}) zones::region::destroy(zone);
    source->release();
}

TEST_F(PreImage, UpdatesRunOnCopiesInEdgeOrder) {
    model.clock("x");
    int i = model.integer("i", 1);
    int c = model.channel("c");
    auto& p = model.process("P").locationsNamed(2);
    auto& q = model.process("Q").locationsNamed(2);
    p.edge(0, 1).sendOn(c).update(assignInteger(i, 5));
    // The expression notes the values and locations it sees when it is evaluated, which makes the
    // intermediate copy visible to the test.
    base::Handle<RecordingExpression> seen(new RecordingExpression(2, 1, 0));
    q.edge(0, 1).receiveOn(c).update(seen);
    base::Handle<System> system = model.buildPrepared();
    GlobalState* source = system->initialState();
    const Edge* transition[] = {system->process(0).getEdges()[0].get(),
                                system->process(1).getEdges()[0].get(), nullptr};
    zones::region* zone = zoneOf(*system, {});
    system->preImage(source, transition, *zone);
    ASSERT_EQ(seen->observations().size(), 1u);
    // The receiver sees the 5 just assigned by the sender, while the source still holds 1
    // afterwards: both updates share one copy and run in edge order.
    EXPECT_EQ(seen->observations()[0].integers, std::vector<int32_t>{5});
    // The recorded locations are still the source ones; the edges' targets are not applied for the
    // updates.
    EXPECT_EQ(seen->observations()[0].locations, (std::vector<int>{0, 0}));
    EXPECT_FALSE(seen->observations()[0].hadGlobalState);
    EXPECT_EQ(source->integers()[0], 1);
    zones::region::destroy(zone);
    source->release();
}

TEST_F(PreImage, ConstraintsContradictingThroughAThirdClockEmptyTheZone) {
    int x = model.clock("x");
    int y = model.clock("y");
    int z = model.clock("z");
    auto& p = model.process("P").locationsNamed(2);
    // Adding the three gives 0 <= -3, though no two of them conflict alone. Comparing each
    // constraint only with its direct opposite would miss this.
    p.edge(0, 1).clockGuard(
        clockConstraints({atMost(x, y, -1), atMost(y, z, -1), atMost(z, x, -1)}));
    base::Handle<System> system = model.buildPrepared();
    GlobalState* source = system->initialState();
    const Edge* transition[] = {system->process(0).getEdges()[0].get(), nullptr};
    zones::region* zone = zoneOf(*system, {});
    EXPECT_TRUE(system->preImage(source, transition, *zone));
    EXPECT_TRUE(isEmpty(*zone));
    zones::region::destroy(zone);
    source->release();
}

// A caller computing many pre-images keeps one recorder: what it recorded
// for one source and transition (a guard, a reset, updated values) must not
// reach the next, which gets what a fresh recorder gives.
TEST_F(PreImage, KeptRecorderStartsAfreshOnEachSource) {
    int x = model.clock("x");
    int i = model.integer("i");
    auto& p = model.process("P").locationsNamed(2);
    p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -2)})).update(resetClock(x, 0));
    p.edge(0, 1).update(assignInteger(i, 5));
    base::Handle<RecordingExpression> seen(new RecordingExpression(1, 1, 0));
    p.edge(1, 0).update(seen);
    base::Handle<System> system = model.buildPrepared();
    // Edges are numbered in the order they were added: 0 guards and resets, 1 assigns, 2 records.
    auto edge = [&](int number) { return system->process(0).getEdges()[static_cast<size_t>(number)].get(); };
    const Edge* guarded[] = {edge(0), nullptr};
    const Edge* assigning[] = {edge(1), nullptr};
    const Edge* recording[] = {edge(2), nullptr};
    GlobalState* first = makeState(*system, {0}, {1});
    GlobalState* second = makeState(*system, {1}, {7});
    first->delay();
    second->delay();

    RegionRecorder kept;
    struct Step {
        GlobalState* source;
        const Edge* const* transition;
    };
    // The recording edge comes last, when the kept recorder has already been through a guard, a
    // reset and an assignment. A stale guard would show up in the zones, and a stale assignment as
    // 5 instead of 7.
    for (const Step& step : {Step{first, guarded}, Step{first, assigning}, Step{second, recording}}) {
        // Both runs need a target of their own, because preImage() overwrites it.
        zones::region* withKept = zoneOf(*system, {atMost(x, 0, 5)});
        zones::region* fresh = zoneOf(*system, {atMost(x, 0, 5)});
        EXPECT_TRUE(system->preImage(step.source, step.transition, *withKept, kept));
        EXPECT_TRUE(system->preImage(step.source, step.transition, *fresh));
        EXPECT_TRUE(*withKept == *fresh);
        for (zones::region* zone : {withKept, fresh}) zones::region::destroy(zone);
    }
    // The recording edge read the second source's value and location both
    // times, never the first source's updated copy.
    ASSERT_EQ(seen->observations().size(), 2u);
    for (const auto& observation : seen->observations()) {
        EXPECT_EQ(observation.integers, std::vector<int32_t>{7});
        EXPECT_EQ(observation.locations, std::vector<int>{1});
    }
    first->release();
    second->release();
}

}  // namespace
