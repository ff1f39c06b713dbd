#include "lang/xml/ModelLoading.h"

#include "lang/ExpressionBuilder.h"
#include "lang/parser/Parser.h"

namespace VORN {

namespace {

// The type checker's typing of a loaded expression; it reports into the
// record. Nothing is checked until the type checker exists.
void typeCheckExpression(TimedAutomataSystem& system, const expression_t& expression) {
    (void)system;
    (void)expression;
}

}  // namespace

expression_t loadExpression(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    ExpressionBuilder builder(&system);
    const int result = parseText(text, builder, newSyntax, S_EXPRESSION, "");
    ExpressionFragments& fragments = builder.getExpressions();
    if (result != 0 || fragments.size() != 1) return expression_t();
    expression_t expression = fragments[0];
    if (!system.errorsPresent()) typeCheckExpression(system, expression);
    return expression;
}

}  // namespace VORN
