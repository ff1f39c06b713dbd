#pragma once

// Which locations of a network read their clocks alike: the same place in
// processes of the same shape, such as the instances of one template, or
// templates that differ in their constants only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/System.h"
#include "search/normalisation/LocalNormalisationFilter.h"

namespace verifier {

// The flags of keys::CROSSED_CONSTANTS (a row per location of the system,
// an entry per clock) that stand for a clock read at the same place in
// processes of one shape. Two processes have one shape where they have as
// many locations and each location reads its clocks alike
// (constantsReadIn: as many clocks in the same order, each with a lower
// constant or not and an upper one or not, the clocks repeating across the
// process's locations in the same way), whatever the constants; their
// flags match by local index and by the place of the clock among those
// read there. Crossing only keeps more valuations apart, so carrying a
// crossing to a flag alike is sound whether that process needs it or not.
class AlikeReads {
public:
    // `dimension`: the clock table's size. Reads every location's
    // constants once.
    AlikeReads(const model::System& system, int dimension);

    // The flags alike `flag`, itself first; just itself where its location
    // does not read its clock.
    std::vector<size_t> alike(size_t flag) const;

private:
    const model::System& system_;
    size_t dimension_;
    // Per location index, its process and local index.
    std::vector<int> processOf_;
    std::vector<int> localOf_;
    // Per process, per local index, the constants read there.
    std::vector<std::vector<std::vector<search::LocalBound>>> reads_;
    // Per process, the number of its shape.
    std::vector<int> shape_;
};

}  // namespace verifier
