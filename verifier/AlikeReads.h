#pragma once

// Which locations of a network read their clocks alike: the same place in
// processes of the same shape, such as the instances of one template.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/System.h"
#include "search/normalisation/LocalNormalisationFilter.h"

namespace verifier {

// The flags of keys::CROSSED_CONSTANTS (a row per location of the system,
// an entry per clock) that stand for the same constants read at the same
// place in processes of one shape. Two processes have one shape where they
// have as many locations and each location reads the same constants
// (constantsReadIn: the same lower and upper constants in the same order,
// of clocks that repeat across the process's locations in the same way);
// their flags match by local index and by the place of the clock among
// the constants read there.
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
