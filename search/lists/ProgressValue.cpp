/*
 * Builds, fills, compares and prints vectors of progress components, with kLeast as the floor that
 * minimum and evaluate keep.
 */
#include "search/lists/ProgressValue.h"

#include <algorithm>
#include <cstddef>

#include "model/GlobalState.h"

using namespace model;

namespace search {

ProgressValue ProgressValue::minimum(int components) {
    return ProgressValue(std::vector<int32_t>(static_cast<std::size_t>(components), kLeast));
}

void ProgressValue::evaluate(const std::vector<ExpressionHandle>& measures, GlobalState& state) {
    // Components are overwritten in place, so if measure 1 throws, component 0 is already new and
    // the rest are not.
    components_.resize(measures.size());
    for (std::size_t i = 0; i < measures.size(); ++i)
        components_[i] = std::max(measures[i]->evaluate(&state), kLeast);
}

bool ProgressValue::atLeast(const ProgressValue& other) const {
    // Only the shared prefix is compared: (3 5) and (3) are each at least the other.
    const std::size_t n = std::min(components_.size(), other.components_.size());
    for (std::size_t i = 0; i < n; ++i)
        if (components_[i] < other.components_[i]) return false;
    return true;
}

std::string ProgressValue::text() const {
    std::string out = "(";
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(components_[i]);
    }
    out += ')';
    return out;
}

}  // namespace search
