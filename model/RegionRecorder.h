#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/PublicState.h"
#include "zones/Region.h"

namespace model {

class GlobalState;

// Runs invariants, guards and updates of a transition against a source state
// without changing it: values are copies, clock constraints and resets are
// recorded. `applyBackwards` then turns a zone after the transition into the
// zone of source valuations that lead into it.
//
// A recorder can be started again on another source: it keeps the capacity
// of its copies and records, so that one kept across the transitions of a
// search allocates only while they grow.
class RegionRecorder final : public PublicState {
public:
    // A recorder with no source: `restart` before anything else.
    RegionRecorder() = default;
    explicit RegionRecorder(GlobalState* source) { restart(source); }

    // Forgets what was recorded and copies the values of `source`.
    void restart(GlobalState* source);

    int32_t* integers() override { return integers_.data(); }
    int32_t* metas() override { return metas_.data(); }
    // Records the constraints; always true.
    bool constrain(const zones::constraint_t* constraints, int n) override;
    // Records the reset.
    void resetClock(int clock, int32_t value) override;
    ControlState* location(int process) override;
    // There is no GlobalState to change behind a recorder.
    GlobalState* globalState() override { return nullptr; }

    // Undoes the recorded resets from the last to the first (the clock is
    // fixed to its value, then freed), then applies the recorded constraints.
    // Stops as soon as the zone is empty; emptiness shows in the zone.
    // Throws ClockBoundsTooLarge, with the zone lost, where the zone library
    // cannot hold a result.
    void applyBackwards(zones::region& zone) const;

    const std::vector<zones::constraint_t>& constraints() const { return constraints_; }
    const std::vector<std::pair<int, int32_t>>& resets() const { return resets_; }

private:
    GlobalState* source_ = nullptr;
    std::vector<int32_t> integers_;
    std::vector<int32_t> metas_;
    std::vector<zones::constraint_t> constraints_;
    std::vector<std::pair<int, int32_t>> resets_;
};

}  // namespace model
