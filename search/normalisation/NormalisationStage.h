#pragma once

// What the normalisation filters share: the pipeline shape, the system and
// info keys, and the walk that derives per-location tables from a process
// (seed every location from the info, its invariant and its outgoing guards,
// then carry needs back along the edges that do not reset a clock).

#include <cstdint>
#include <vector>

#include "base/Object.h"
#include "model/ControlState.h"
#include "model/Edge.h"
#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "model/Process.h"
#include "model/RuntimeError.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/TransitionItem.h"

namespace search {

// A filter of transition items that changes the zone of the item's state in
// place and hands the same item on. Where the zone library cannot hold the
// changed zone, the state goes back to its pool and ClockBoundsTooLarge
// passes on (changeZone).
//
// Keys: keys::SYSTEM (a System*; a counted reference is kept),
// keys::EXPRESSION_INFO (a const NormalisationInfo*, copied). Others are
// ignored.
class NormalisationStage : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;

    const NormalisationInfo& info() const { return info_; }
    // The zone dimension of the last init.
    int dimension() const { return dimension_; }

protected:
    // What every init starts with: the system (Bug "<filter> needs a system"
    // when none was set), the dimension taken from the clock table, and the
    // info's difference constraints checked against it.
    model::System& beginInit(const char* filter);

    base::Handle<model::System> system_;
    NormalisationInfo info_;
    int dimension_ = 1;
};

// The constants of an info read for one dimension (see boundsForDimension).
struct ClockConstants {
    ClockConstants(const NormalisationInfo& info, int dimension)
        : lower(boundsForDimension(info.lowerBounds, dimension)),
          upper(boundsForDimension(info.upperBounds, dimension)) {}

    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
};

// Raises each location of the process, in location order, from three sources
// in turn: `info`, the location's invariant, and the clock guard of each
// outgoing edge in the order of its outgoing list. `seed(location,
// constants, source)` is called once per source, with the source's constants
// read for `dimension`.
template <class Seed>
void seedLocations(const model::Process& process, const NormalisationInfo& info, int dimension, Seed seed) {
    const ClockConstants given(info, dimension);
    for (int local = 0; local < process.locationCount(); ++local) {
        model::ControlState* location = process.location(local);
        if (location == nullptr) continue;
        seed(*location, given, info);
        NormalisationInfo invariant;
        location->accept(&invariant);
        seed(*location, ClockConstants(invariant, dimension), invariant);
        for (const base::Handle<model::Edge>& edge : process.outgoing(local)) {
            NormalisationInfo guard;
            edge->accept(&guard);
            seed(*location, ClockConstants(guard, dimension), guard);
        }
    }
}

// Passes over the process's edges in edge order until one changes nothing.
// `carry(source, target, kept)` raises the source's entries to the target's
// for the clocks k with kept[k] != 0 (those the edge does not reset; kept has
// `dimension` entries) and answers whether it changed anything. Every change
// copies a value already in the table, so the passes end.
template <class Carry>
void propagateAlongEdges(const model::Process& process, int dimension, Carry carry) {
    const std::vector<base::Handle<model::Edge>>& edges = process.getEdges();
    const auto width = static_cast<size_t>(dimension);
    std::vector<uint8_t> kept(edges.size() * width, 1);
    for (size_t e = 0; e < edges.size(); ++e)
        for (int clock : edges[e]->resetClocks())
            if (clock >= 0 && clock < dimension) kept[e * width + static_cast<size_t>(clock)] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t e = 0; e < edges.size(); ++e)
            if (carry(*edges[e]->source(), *edges[e]->target(), &kept[e * width])) changed = true;
    }
}

// Raises to[k] to from[k] for the clocks with kept[k] != 0; true when some
// entry changed. The carry step of the per-location tables (values or 0/1
// flags).
template <class T>
bool raiseKept(T* to, const T* from, const uint8_t* kept, size_t width) {
    bool changed = false;
    for (size_t k = 0; k < width; ++k) {
        if (kept[k] != 0 && from[k] > to[k]) {
            to[k] = from[k];
            changed = true;
        }
    }
    return changed;
}

// Releases the item's state and throws Bug: its zone's dimension is not the
// one the tables were built for (the clock table changed since init).
[[noreturn]] [[gnu::cold]] void refuseZoneDimension(TransitionItem& item, int dimension);

inline void checkZoneDimension(TransitionItem& item, int dimension) {
    if (item.first->zone().dimension() != dimension) refuseZoneDimension(item, dimension);
}

// Runs `operation` on the zone of the item's state. When the zone library
// cannot hold the result, the state goes back to its pool and
// ClockBoundsTooLarge passes on.
template <typename Operation>
void changeZone(TransitionItem& item, Operation&& operation) {
    model::HeldState held(item.first);
    model::exactZoneOperation(operation);
    held.handOver();
}

}  // namespace search
