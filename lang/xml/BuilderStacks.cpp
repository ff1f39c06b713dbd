/*
 * Forwards expression removal to the builder's own stack, index unchanged.
 */
#include "lang/xml/BuilderStacks.h"

namespace VORN {

void BuilderStacks::removeExpression(size_t index) { builder_.getExpressions().removeAtDepth(index); }

}  // namespace VORN
