#pragma once

#include <cstdint>

#include "lang/Expression.h"
#include "model/TCTLExpression.h"

namespace verifier {

// One parsed property of a verification request, as the property builder
// records it and the server's job copies it.
struct PropertyEntry {
    // The line of the property's first character in the request text, from 1.
    int32_t line = 0;
    // The entry's position among the request's properties, from 0.
    int32_t number = 0;
    // One of PropertyType (verifier/AbstractJob.h).
    int32_t type = 0;
    // The quantified property.
    VORN::expression_t expression;
    // The compiled state formula; for leads-to an OrExpr whose left operand
    // is the compiled left formula and whose right operand the right one.
    model::TCTLExpressionHandle formula;
};

}  // namespace verifier
