#pragma once

#include <cstdint>

#include "lang/Expression.h"

namespace VORN {

// Groups of expression kinds that several rules treat alike.

// ASSIGN and the compound assignments.
inline bool isAssignmentKind(int32_t kind) { return kind >= kind_t::ASSIGN && kind <= kind_t::ASSRSHIFT; }

// The four increment and decrement kinds, pre and post.
inline bool isIncrementOrDecrementKind(int32_t kind) {
    return kind >= kind_t::POSTINCREMENT && kind <= kind_t::PREDECREMENT;
}

}  // namespace VORN
