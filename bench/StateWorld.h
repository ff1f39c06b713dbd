#pragma once

// The network of the state-storage benchmarks: 4 processes of two locations
// and 4 integers, dim - 1 clocks, and states numbered so that state n has
// discrete part n / zonesPerPart and zone n mod zonesPerPart (pairwise
// incomparable zones, each with a strictly smaller one inside).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "search/JobOptionKeys.h"
#include "search/TransitionItem.h"
#include "zones/Dbm.h"

namespace benchstates {

inline constexpr int kProcesses = 4;
inline constexpr int kIntegers = 4;

inline std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// The network with dim - 1 clocks and the states to store.
class World {
public:
    World(int dim, int zonesPerPart) : zonesPerPart_(zonesPerPart) {
        model::clearGlobalTables();
        for (int clock = 0; clock < dim; ++clock) model::ClockInfo::add(numbered("c", clock));
        for (int integer = 0; integer < kIntegers; ++integer)
            model::VariableInfo::integers().add(numbered("i", integer), 0, 1 << 20, 0);
        model::VariableInfo::metas().add("#depth", 0, 1 << 20, 0);
        system_ = new model::System(2 * kProcesses);
        for (int number = 0; number < kProcesses; ++number) {
            base::Handle<model::Process> process(new model::Process(2, numbered("P", number)));
            for (int local = 0; local < 2; ++local)
                process->setLocation(local, system_->locations().add(number, local, "l", false, false));
            process->setInitial(process->location(0));
            system_->addProcess(process);
        }
        // Zone k: x1 in [k, k + 20], x2 in [0, 40 - k]; the other clocks
        // bounded and tied to x1. Pairwise incomparable.
        for (int k = 0; k < zonesPerPart; ++k) {
            states_.push_back(zoneState(dim, k, 0));
            covered_.push_back(zoneState(dim, k, 1));
        }
        reading_ = system_->initialState();
    }

    ~World() {
        for (model::GlobalState* state : states_) state->release();
        for (model::GlobalState* state : covered_) state->release();
        reading_->release();
        system_.reset();
        model::clearGlobalTables();
    }

    // Sends the System and REDUCE.
    void configure(pipeline::Connectable& component, bool reduce) {
        component.setOption(search::keys::SYSTEM, system_.get());
        component.setOption(search::keys::REDUCE, &reduce);
    }

    // The state of number n: discrete part n / zonesPerPart, zone n mod
    // zonesPerPart; with `covered` a zone strictly inside that one.
    model::GlobalState* state(uint32_t n, bool covered = false) {
        model::GlobalState* state = (covered ? covered_ : states_)[n % static_cast<uint32_t>(zonesPerPart_)];
        const uint32_t part = n / static_cast<uint32_t>(zonesPerPart_);
        state->integers()[0] = static_cast<int32_t>(part & 0xff);
        state->integers()[1] = static_cast<int32_t>((part >> 8) & 0xff);
        state->integers()[2] = static_cast<int32_t>(part >> 16);
        for (int process = 0; process < kProcesses; ++process)
            state->setLocation(process, system_->process(process).location(static_cast<int>((part >> process) & 1)));
        return state;
    }

    model::GlobalState* reading() { return reading_; }
    model::System& system() { return *system_; }

private:
    model::GlobalState* zoneState(int dim, int k, int inset) {
        model::GlobalState* state = system_->initialState();
        zones::dbmInit(state->zone().bounds(), dim);
        std::vector<zones::constraint_t> constraints{
            {0, 1, zones::nonStrictBound(-(k + inset))},
            {1, 0, zones::nonStrictBound(k + 20 - inset)},
        };
        if (dim > 2) constraints.push_back({2, 0, zones::nonStrictBound(40 - k - inset)});
        for (int clock = 3; clock < dim; ++clock) {
            constraints.push_back({clock, 0, zones::nonStrictBound(10 * clock)});
            constraints.push_back({clock, 1, zones::nonStrictBound(clock)});
        }
        state->constrain(constraints.data(), static_cast<int>(constraints.size()));
        state->metas()[0] = k;
        return state;
    }

    int zonesPerPart_;
    base::Handle<model::System> system_;
    std::vector<model::GlobalState*> states_;
    std::vector<model::GlobalState*> covered_;
    model::GlobalState* reading_;
};

// The end of a chain behind a list: gives every state passed on back to its
// pool.
class ReleasingSink : public search::TransitionSink {
public:
    bool put(search::TransitionItem* item) override {
        item->first->release();
        return true;
    }
};

// The resident memory of the process, in bytes.
inline long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace benchstates
