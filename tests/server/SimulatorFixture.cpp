/*
 * Builds small timed-automaton models by hand and runs a client's state text through the state
 * reader and the transition writer without a server loop. A test calls build once, which fills the
 * system handle and starts the diagram package, and then transitions, which relies on both. Index
 * members the chosen model does not use stay -1.
 */
#include "SimulatorFixture.h"

#include <sstream>

#include "MemoryStreams.h"
#include "server/StateInput.h"
#include "server/TransitionReply.h"
#include "zones/Cdd.h"

using namespace model;

namespace server_test {

using fixtures::atMost;
using fixtures::clockConstraints;

void SimulatorTest::TearDown() {
    // The handle is let go first, while the diagram package and the base fixture's tables still
    // exist.
    system = nullptr;
    zones::ddDone();
    ModelTest::TearDown();
}

void SimulatorTest::build(Model which) {
    if (which == Model::Handshake) {
        model.referenceClockOnly();
        int go = model.channel("go");
        auto& sender = model.process("S");
        sender.location("A");
        sender.location("B");
        sender.edge(0, 1).sendOn(go);
        auto& receiver = model.process("R");
        receiver.location("A");
        receiver.location("B");
        receiver.edge(0, 1).receiveOn(go);
    } else if (which == Model::ResetLoop) {
        x = model.clock("x");
        y = model.clock("y");
        auto& p = model.process("P");
        // Invariant y <= K and guard y >= K meet only at y == K, so each round lasts exactly K
        // while x is never reset.
        p.location("L").invariant(clockConstraints({atMost(y, 0, zones::kMaxConstant)}), "y <= K");
        p.edge(0, 0)
            .clockGuard(clockConstraints({atMost(0, y, -zones::kMaxConstant)}))
            .update(fixtures::resetClock(y, 0))
            .resetting({y});
    } else if (which == Model::ManyLines) {
        x = model.clock("x");
        y = model.clock("y");
        auto& p = model.process("P");
        p.location("A").committedLocation();
        // Each pair of bounds pins the clock to one value: k = 0 gives 1, k = 32 gives 97.
        for (int clock : {x, y})
            for (int k = 0; k <= 32; ++k)
                p.edge(0, 0).clockGuard(
                    clockConstraints({atMost(clock, 0, 3 * k + 1), atMost(0, clock, -(3 * k + 1))}));
    } else {
        x = model.clock("x");
        i = model.integer("i");
        if (which == Model::DividingUpdate) j = model.integer("j");
        auto& p = model.process("P");
        p.location("A").invariant(clockConstraints({atMost(x, 0, 5)}), "x <= 5");
        auto& b = p.location("B");
        if (which == Model::TightTarget) b.invariant(clockConstraints({atMost(x, 0, 1)}), "x <= 1");
        // Clock 0 is the reference, so 0 - x <= -2 means x >= 2.
        auto& edge = p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -2)}));
        if (which == Model::Basic)
            edge.update(fixtures::sequence({fixtures::assignInteger(i, 1), fixtures::resetClock(x, 0)}))
                .resetting({x})
                .variables({}, {i});
        if (which == Model::DividingUpdate)
            edge.update(fixtures::throwWhen(j, 0, "Division by zero", 40, fixtures::assignInteger(i, 1)))
                .variables({j}, {i});
    }
    system = model.buildPrepared();
    ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
    // The clock count is final only once the model is built.
    zones::ddAddClocks(ClockInfo::size());
}

std::string SimulatorTest::transitions(const std::string& stateText, int zoneFormat) {
    Streams streams(stateText);
    std::ostringstream reply;
    // A refused state throws out of here before anything is written.
    server::writeTransitions(reply, *system, server::readState(streams.in, *system), zoneFormat);
    return reply.str();
}

}  // namespace server_test
