/*
 * Negates a discrete condition by wrapping its expression handle in a NotExpression, so the
 * formula and its negation share one expression.
 */
#include "model/TCTLExpressionAdaptor.h"

#include <ostream>
#include <utility>

namespace model {

TCTLExpressionAdaptor::TCTLExpressionAdaptor(ExpressionHandle expression)
    : expression_(std::move(expression)) {}

void TCTLExpressionAdaptor::print(std::ostream& out) const { out << "expr"; }

TCTLExpressionHandle TCTLExpressionAdaptor::negate() {
    return new TCTLExpressionAdaptor(new NotExpression(expression_));
}

}  // namespace model
