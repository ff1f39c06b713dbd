#pragma once

// Helpers for the normalisation tests: a sink that records the zones that
// reach it, and the wiring of one filter over a hand-built system.

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"
#include "model/System.h"
#include "model/fixtures/ModelTest.h"
#include "pipeline/Connectable.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/normalisation/NormalisationStage.h"
#include "zones/Dbm.h"

namespace normtest {

using search::TransitionItem;
using Zone = std::vector<zones::raw_t>;
using ItemFilter = search::TransitionToTransitionFilter;

// The bounds of a state's zone, row by row.
Zone zoneOf(const model::GlobalState& state);

// Records the zone of every state put into it and releases the state. Answers
// answers[n] for put n (counted from 0; true beyond the list) and throws
// std::runtime_error at put number throwAt (from 1; 0 never), releasing the
// state first.
class ZoneRecorder : public search::TransitionSink {
public:
    bool put(TransitionItem* item) override;

    std::vector<Zone> zones;
    std::vector<bool> answers;
    int throwAt = 0;
    int puts = 0;
};

// Sets the system and the info of a filter (either may be null to leave it),
// connects it to `sink` and initialises it.
void wire(ItemFilter& filter, model::System* system, const search::NormalisationInfo* info,
          search::TransitionSink* sink);

// Puts the state, with the empty transition, into the filter.
bool pass(search::TransitionSink& filter, model::GlobalState* state);

// A state of the system in the given local locations with the zone `zone`
// (of the system's dimension).
model::GlobalState* stateWith(model::System& system, const std::vector<int>& locations, const Zone& zone);

// The closed zone of dimension `dim` cut by the constraints (non-empty).
Zone zoneFrom(int dim, const std::vector<zones::constraint_t>& constraints);

// A test over the clocks x (1), y (2) and z (3).
class ThreeClockTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        x = model.clock("x");
        y = model.clock("y");
        z = model.clock("z");
    }
    int x = 0;
    int y = 0;
    int z = 0;
};

}  // namespace normtest
