#pragma once

// What a zone operation may answer, judged against the exact reference:
// empty where the exact zone is empty; where it is not, exactly its closed
// matrix when every bound fits a word, and BoundOverflow when one does not.
// A loosened zone, or an overflow where the zone fits, is a failure.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ReferenceZone.h"
#include "zones/BoundOverflow.h"

namespace zones::test {

struct Outcome {
    bool overflow = false;  // BoundOverflow was thrown
    bool answer = false;    // otherwise: what the operation answered (non-empty)
    std::vector<raw_t> matrix;
};

// Runs operation(matrix data) -> bool on `matrix` and records what came of it.
template <typename Operation>
Outcome outcomeOf(std::vector<raw_t> matrix, Operation operation) {
    Outcome outcome;
    try {
        outcome.answer = operation(matrix.data());
    } catch (const BoundOverflow&) {
        outcome.overflow = true;
    }
    outcome.matrix = std::move(matrix);
    return outcome;
}

// `expected` is the exact zone the operation should have produced, closed or
// not: it is closed here.
inline testing::AssertionResult isExact(const Outcome& outcome, RefZone expected) {
    const bool nonEmpty = expected.close();
    const bool fits = expected.fitsWord();
    const int dim = expected.dim();
    if (!nonEmpty) {
        if (outcome.overflow) return testing::AssertionFailure() << "BoundOverflow for an empty zone";
        if (outcome.answer) return testing::AssertionFailure() << "empty zone answered non-empty";
        if (outcome.matrix[0] >= kLeZero) return testing::AssertionFailure() << "empty zone not marked";
        return testing::AssertionSuccess();
    }
    if (!fits) {
        if (outcome.overflow) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no BoundOverflow for a zone beyond a word, answered "
                                           << (outcome.answer ? "non-empty" : "empty") << "; exact zone\n"
                                           << expected.describe() << "got\n"
                                           << RefZone::fromRaw(outcome.matrix.data(), dim).describe();
    }
    if (outcome.overflow) return testing::AssertionFailure() << "BoundOverflow for a zone that fits";
    if (!outcome.answer) return testing::AssertionFailure() << "non-empty zone answered empty";
    if (!expected.equalsRaw(outcome.matrix.data()))
        return testing::AssertionFailure() << "expected\n"
                                           << expected.describe() << "got\n"
                                           << RefZone::fromRaw(outcome.matrix.data(), dim).describe();
    return testing::AssertionSuccess();
}

}  // namespace zones::test
