#pragma once

// Small questions about the shape of a model-language expression that the
// code generator, the analyser and the state-formula compiler share.

#include <cstdint>

#include "lang/Expression.h"
#include "lang/ExpressionKinds.h"
#include "lang/Type.h"

namespace compiler {

// The base of the expression's type (INT, BOOL, CLOCK, GUARD, ...).
inline VORN::typedesc_t baseOf(const VORN::expression_t& expression) { return expression.getType().getBase(); }

}  // namespace compiler
