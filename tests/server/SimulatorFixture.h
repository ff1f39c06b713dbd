#pragma once

// The models of the simulator's protocol tests, built by hand so that the
// reading and writing of states and transitions can be tried on their own:
// every test starts with empty process-wide tables and a running diagram
// package, and its state pools are watched.

#include <string>

#include "model/fixtures/ModelTest.h"

namespace server_test {

enum class Model {
    // clock x, int i; P: A (x <= 5) -> B on x >= 2 doing i = 1, x = 0.
    Basic,
    // The same, but B has the invariant x <= 1 and the edge no update.
    TightTarget,
    // clock x, int i, int j; the edge's update is i = 10 / j.
    DividingUpdate,
    // No clock; S: A -> B sending on go, R: A -> B receiving on it.
    Handshake,
    // clocks x, y; P: L (y <= K) -> L on y >= K doing y = 0,
    // with K the largest constant the zone library takes: x runs on.
    ResetLoop,
    // clocks x, y; P: A, committed, -> A on x == 3k + 1 or on y == 3k + 1
    // for each k up to 32: the deadlocked part of 0 <= x, y <= 99 is 34 * 34
    // zones, too many.
    ManyLines,
};

class SimulatorTest : public fixtures::ModelTest {
protected:
    void TearDown() override;

    // Builds the model and starts the diagram package for its clocks.
    void build(Model which);

    // What readState makes of `stateText` and writeTransitions writes for it.
    std::string transitions(const std::string& stateText, int zoneFormat = 1);

    base::Handle<model::System> system;
    int x = -1;
    int i = -1;
    int j = -1;
    int y = -1;
};

}  // namespace server_test
