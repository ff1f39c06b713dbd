#pragma once

// How large a state formula may be, and the refusals of one too large.
//
// A formula's size is the number of its parts: clock constraints, tests
// of variables and locations, and `deadlock` atoms, a quantifier counting
// those of every instance. Each test counts alone, also where parentheses
// gather tests without a clock into one test of the runtime model, so
// that they add no more and no fewer parts than beside clock constraints.
// The and and or nodes joining the parts are fewer and are not counted,
// so a formula and its negation (the atoms negated, and and or swapped, a
// conjunction of clock constraints becoming a disjunction of their
// negations) have the same size: a set of states meets the limit alike
// however parentheses group its parts, and whichever of it and its
// negation a check searches. The operations on formulas recurse once per
// level, and a formula is at most as deep as it has parts.
//
// The disjunctive form a check splits a formula into is held to the same
// number of clauses (DisjunctiveForm.h): every formula within the limit
// written as a disjunction passes, and so does the negation of every one
// written as a conjunction.

#include <cstdint>

#include "model/RuntimeError.h"

namespace model {

inline constexpr uint64_t kMaxFormulaParts = 10000;

// A formula past kMaxFormulaParts, refused as it is built: "State formula
// too large (more than 10000 parts)". In a model the server answers it as
// it answers the other limits of compiling; in a property it is one of the
// property's mistakes.
class FormulaTooLarge : public RuntimeError {
public:
    FormulaTooLarge();
};

}  // namespace model
