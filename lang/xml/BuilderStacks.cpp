#include "lang/xml/BuilderStacks.h"

#include <vector>

namespace VORN {

void BuilderStacks::removeExpression(size_t index) {
    ExpressionFragments& expressions = builder_.getExpressions();
    if (index >= expressions.size()) return;
    // The stack is reached from its top: lift what lies above the fragment,
    // drop it, and put the others back in their order.
    const size_t above = expressions.size() - 1 - index;
    std::vector<expression_t> lifted;
    lifted.reserve(above);
    for (size_t i = above; i > 0; --i) lifted.push_back(expressions[i - 1]);
    expressions.pop(above + 1);
    for (const expression_t& expression : lifted) expressions.push(expression);
}

}  // namespace VORN
