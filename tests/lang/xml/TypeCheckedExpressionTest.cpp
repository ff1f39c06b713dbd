// loadExpression hands a cleanly parsed expression to the type checker.
#include <gtest/gtest.h>

#include <string>

#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"

namespace {

using VORN::TimedAutomataSystem;
using VORN::typedesc_t;

TEST(TypeCheckedExpression, IsTypedAndItsFindingsAreRecordedAtTheirSpans) {
    TimedAutomataSystem system;
    system.newVariable(system.getGlobals(), typedesc_t::CLOCK, "x", VORN::expression_t());
    system.newVariable(system.getGlobals(), typedesc_t::CLOCK, "y", VORN::expression_t());

    // Two clock bounds joined by && come back typed as a guard, and the record stays empty, so the
    // check below starts from a record without errors.
    const VORN::expression_t guard = VORN::loadExpression("x > 2 && y < 1", system, true);
    EXPECT_EQ(guard.getType(), typedesc_t::GUARD);
    EXPECT_TRUE(system.getErrors().empty());

    // Only the inner sum of two clocks is at fault. In "1 + (x + y)" the x stands at index 5 and
    // the y at index 9, so the span is 5 to 10 with an exclusive end, or 6 to 11 counted from 1.
    const VORN::expression_t sum = VORN::loadExpression("1 + (x + y)", system, true);
    EXPECT_FALSE(sum.empty());
    // This must be an ASSERT, because the next line takes element 0.
    ASSERT_EQ(system.getErrors().size(), 1u);
    const VORN::diagnostic_t& error = system.getErrors()[0];
    EXPECT_EQ(error.message, "Invalid operands to binary operator");
    EXPECT_EQ(error.startColumn() + 1, 6);
    EXPECT_EQ(error.endColumn() + 1, 11);

    // A record that holds an error is not checked any more.
    const VORN::expression_t later = VORN::loadExpression("x - y", system, true);
    EXPECT_EQ(later.getType(), typedesc_t::UNKNOWN);
    EXPECT_EQ(system.getErrors().size(), 1u);
}

}  // namespace
