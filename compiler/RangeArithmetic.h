#pragma once

// Arithmetic on value ranges, for the expression analyser: given the ranges
// of the operands, a range containing every value the operator gives in the
// byte-code machine, whose arithmetic is 32-bit and wraps. Bounds are
// computed in 64 bits; a bound outside the int range makes the result the
// whole int range, since the wrapped values can then lie anywhere.
//
// An empty operand range means that no run yields a value for the operand.
// Both operands of an arithmetic operator or a comparison are always
// evaluated, so the result is empty too; && and || may skip their right
// operand and take that into account. Two single values give the exact
// result, computed as the machine computes it, or the empty range where the
// machine fails (division by zero, a negative shift count).

#include <cstdint>

#include "lang/IntRange.h"

namespace compiler {

namespace ranges {

// The whole int range.
VORN::intrange_t full();

// [lower, upper], or the whole int range when either bound lies outside it.
VORN::intrange_t fromWide(int64_t lower, int64_t upper);

// The smallest range holding both; an empty range adds nothing.
VORN::intrange_t hull(const VORN::intrange_t& first, const VORN::intrange_t& second);

// Whether some value of the range is 0, and whether some value is not.
bool canBeZero(const VORN::intrange_t& range);
bool canBeNonZero(const VORN::intrange_t& range);

// The part of [0, 1] that the flags allow: 0 when canBeFalse, 1 when
// canBeTrue; empty when neither.
VORN::intrange_t truthValues(bool canBeFalse, bool canBeTrue);

// The range of -x.
VORN::intrange_t negation(const VORN::intrange_t& operand);

// The range of !x.
VORN::intrange_t logicalNot(const VORN::intrange_t& operand);

// The range of the operand normalised to 0 or 1 (!!x, a store into a bool).
VORN::intrange_t truth(const VORN::intrange_t& operand);

// The range of `left kind right` for the two-operand operators of the model
// language (kind_t PLUS to MAX and LT to GT); Bug for any other kind.
VORN::intrange_t binary(int32_t kind, const VORN::intrange_t& left, const VORN::intrange_t& right);

}  // namespace ranges

}  // namespace compiler
