#pragma once

#include "lang/Expression.h"
#include "lang/Type.h"

namespace VORN {

// Small tests on types that several checks of the type checker share.

inline bool isScalarOrIntKind(const typedesc_t& kind) {
    return kind == typedesc_t::SCALAR || kind == typedesc_t::INT;
}

inline bool isIntOrBoolKind(const typedesc_t& kind) { return kind == typedesc_t::INT || kind == typedesc_t::BOOL; }

// The kinds an expression evaluated for its effect may have in a function
// body.
inline bool isStatementKind(const typedesc_t& kind) {
    return isIntOrBoolKind(kind) || kind == typedesc_t::SCALAR || kind == typedesc_t::CLOCK ||
           kind == typedesc_t::RECORD || kind == typedesc_t::VOID;
}

// An update and the parts of a comma expression may also be a cost
// increment.
inline bool isUpdateKind(const typedesc_t& kind) { return isStatementKind(kind) || kind == typedesc_t::COST; }

// Structurally equal range bounds, lower with lower and upper with upper;
// two types without a range have equal bounds.
inline bool equalBounds(const typedesc_t& first, const typedesc_t& second) {
    const auto a = first.getRange();
    const auto b = second.getRange();
    return a.first.equal(b.first) && a.second.equal(b.second);
}

}  // namespace VORN
