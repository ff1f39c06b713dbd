#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Expression.h"

namespace model {
class GlobalState;
}  // namespace model

namespace search {

// Where a state stands in a model's progress: one integer per progress
// measure. Values are ordered component-wise, so two values may be
// incomparable.
class ProgressValue {
public:
    // The least value of a component, and the value of a measure whose guard
    // is false (the word c0000001 in hexadecimal).
    static constexpr int32_t kLeast = -1073741823;

    ProgressValue() = default;
    explicit ProgressValue(std::vector<int32_t> components) : components_(std::move(components)) {}

    // Every one of n components at kLeast.
    static ProgressValue minimum(int components);

    // Component i := measures[i] evaluated on the state, raised to kLeast
    // when it is below, so that no value lies under the minimum. Failures of
    // the measures pass through; the value is then unspecified.
    void evaluate(const std::vector<model::ExpressionHandle>& measures, model::GlobalState& state);

    // Every component at least the other's (true for empty values).
    bool atLeast(const ProgressValue& other) const;
    // Some component differs (false for empty values).
    bool differsFrom(const ProgressValue& other) const { return components_ != other.components_; }
    // Lexicographic order of the components. It extends the component-wise
    // order: a value at least another and different from it comes after it.
    bool operator<(const ProgressValue& other) const { return components_ < other.components_; }

    // "(" then the components separated by " " then ")".
    std::string text() const;

    const std::vector<int32_t>& components() const { return components_; }

private:
    std::vector<int32_t> components_;
};

}  // namespace search
