#pragma once

#include "lang/Expression.h"
#include "lang/TimedAutomataSystem.h"

namespace VORN {

// Loading a model text into a model record, or one expression over a loaded
// model. Each function owns its builder for the length of the call; every
// diagnostic (syntax, structure of the texts, types) ends up as an error or
// warning record of `system`, which the caller owns. `newSyntax` selects the
// new or the old syntax for every text parsed.
//
// The type check runs only over a record that holds no error after parsing,
// so a model with a syntax error gets no type diagnostics.

// Parses one expression (the names it uses resolve in the model's global
// declarations) and type-checks it when the record holds no error. Returns
// the expression, also when errors were recorded, or the empty expression
// when the parse did not end with exactly one: after a syntax error no
// fragment, or several, may be left.
expression_t loadExpression(const char* text, TimedAutomataSystem& system, bool newSyntax);

}  // namespace VORN
