#pragma once

#include <cstdint>

#include "lang/Expression.h"

namespace VORN {

// Groups of expression kinds that several rules treat alike.

// The binary operators and comparisons: PLUS to MAX and LT to GT.
inline bool isOperatorKind(int32_t kind) {
    return (kind >= kind_t::PLUS && kind <= kind_t::MAX) || (kind >= kind_t::LT && kind <= kind_t::GT);
}

// The comparisons LT, LEQ, EQ, NEQ, GEQ and GT.
inline bool isComparisonKind(int32_t kind) { return kind >= kind_t::LT && kind <= kind_t::GT; }

// ASSIGN and the compound assignments.
inline bool isAssignmentKind(int32_t kind) { return kind >= kind_t::ASSIGN && kind <= kind_t::ASSRSHIFT; }

// The four increment and decrement kinds, pre and post.
inline bool isIncrementOrDecrementKind(int32_t kind) {
    return kind >= kind_t::POSTINCREMENT && kind <= kind_t::PREDECREMENT;
}

}  // namespace VORN
