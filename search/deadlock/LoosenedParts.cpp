/*
 * Gathers the constants and difference constraints a deadlock question turns on, then cuts a zone
 * along those constraints and hands each piece to a visitor, exact and loosened.
 * deadlockConstantsOf comes first: its differences drive the cuts and its ceiling the loosening.
 * The cutting walks depth first over an explicit stack, so a visitor that answers true ends it
 * with the remaining pieces unvisited.
 */
#include "search/deadlock/LoosenedParts.h"

#include <algorithm>
#include <utility>

#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"

namespace search {

namespace {

int32_t magnitude(int32_t constant) { return constant < 0 ? -constant : constant; }

}  // namespace

DeadlockConstants deadlockConstantsOf(model::System& system) {
    NormalisationInfo info;
    system.accept(&info);
    DeadlockConstants constants;
    constants.differences.assign(info.differences.begin(), info.differences.end());
    for (const std::vector<int32_t>* bounds : {&info.lowerBounds, &info.upperBounds})
        for (const int32_t bound : boundsForDimension(*bounds, clockDimension()))
            if (bound != zones::kNoConstant && bound != zones::kNoLimit)
                constants.ceiling = std::max(constants.ceiling, magnitude(bound));
    for (const zones::constraint_t& c : constants.differences)
        constants.ceiling = std::max(constants.ceiling, magnitude(zones::boundConstant(c.bound)));
    constants.ceiling = std::min(constants.ceiling, zones::kMaxConstant);
    return constants;
}

bool forEachLoosenedPart(const zones::raw_t* dbm, int dim, const DeadlockConstants& constants, int freed,
                         const LoosenedPartVisitor& visit) {
    struct Part {
        zones::WideZone zone;
        size_t stages;  // the constraints still ahead of it
    };
    std::vector<Part> waiting;
    Part part{zones::WideZone(dbm, dim), constants.differences.size()};
    // One buffer serves each part in turn, so a visitor that needs the loosened zone later must
    // copy it.
    std::vector<zones::raw_t> loosened(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    for (;;) {
        bool empty = false;
        while (part.stages > 0 && !empty) {
            // The count falls before the cut: at 3 it applies index 2, and the copy pushed there
            // resumes at index 1, never repeating the cut that made it.
            const zones::constraint_t& c = constants.differences[--part.stages];
            // For x_i - x_j <= 5 this is x_j - x_i < -5, so no valuation falls on both sides.
            const zones::raw_t complement = zones::boundNegation(c.bound);
            // Wholly within the constraint or wholly within its complement.
            if (part.zone.at(c.i, c.j) <= c.bound || part.zone.at(c.j, c.i) <= complement) continue;
            // Both sides hold valuations: the zone is closed, so each cut
            // leaves a part that is not empty.
            waiting.push_back(part);
            waiting.back().zone.constrain(c.j, c.i, complement);
            empty = !part.zone.constrain(c.i, c.j, c.bound);
        }
        if (!empty) {
            part.zone.abstractAbove(constants.ceiling, loosened.data());
            if (freed > 0 && freed < dim) zones::dbmFreeClock(loosened.data(), dim, freed);
            if (visit(part.zone, loosened.data())) return true;
        }
        if (waiting.empty()) return false;
        // Taking the newest part keeps at most one waiting per constraint, as stages falls
        // strictly towards the top of the stack.
        part = std::move(waiting.back());
        waiting.pop_back();
    }
}

}  // namespace search
