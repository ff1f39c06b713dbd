// The load entry points and the fragment stacks they hand the XML reader.
#include <gtest/gtest.h>

#include <string>

#include "lang/ExpressionBuilder.h"
#include "lang/xml/BuilderStacks.h"
#include "lang/xml/ModelLoading.h"

namespace {

using VORN::TimedAutomataSystem;

// Ends each message with a semicolon and leaves out the path, so an empty string means no errors.
std::string messages(const TimedAutomataSystem& system) {
    std::string out;
    for (const VORN::diagnostic_t& d : system.getErrors()) out += d.message + ";";
    return out;
}

TEST(LoadExpression, ParsesOverTheGlobalDeclarations) {
    TimedAutomataSystem system;
    // Declares x by hand, without an initialiser, so that the text has a global to refer to.
    system.newVariable(system.getGlobals(), VORN::typedesc_t::INT, "x", VORN::expression_t());
    const VORN::expression_t expression = VORN::loadExpression("x + 1 < 2 && x != 0", system, true);
    EXPECT_EQ(expression.toString(), "x + 1 < 2 && x != 0");
    EXPECT_EQ(messages(system), "");
    // Typed by the type checker: a value, no longer the builder's placeholder.
    EXPECT_EQ(expression.getType().getBase(), VORN::typedesc_t::BOOL);
    // Two steps down the left side: from the && to x + 1 < 2, then to x + 1, which must be typed
    // as well.
    EXPECT_EQ(expression[0][0].getType().getBase(), VORN::typedesc_t::INT);

    // A type error is recorded, and the expression still comes back.
    const VORN::expression_t wrong = VORN::loadExpression("x(1)", system, true);
    EXPECT_FALSE(wrong.empty());
    EXPECT_EQ(messages(system), "Function name expected;");
}

TEST(LoadExpression, RecordsErrorsAndNeverReturnsALeftover) {
    // An unknown name still yields an expression, but a syntax error yields none. In "1 +" the
    // operand has been read before the text breaks off, and it must not come back as the result.
    const struct {
        const char* text;
        bool empty;
        const char* messages;
    } cases[] = {
        {")", true, "syntax error, unexpected ')';"},
        {"zz + 1", false, "Unknown identifier: zz;"},
        {"1 +", true, "syntax error, unexpected $end;"},
        {"", true, "syntax error, unexpected $end;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh system for each case keeps errors of earlier texts out of the comparison.
        TimedAutomataSystem system;
        EXPECT_EQ(VORN::loadExpression(c.text, system, true).empty(), c.empty);
        EXPECT_EQ(messages(system), c.messages);
        ASSERT_FALSE(system.getErrors().empty());
        // The text does not come from an XML document, so there is no element path.
        EXPECT_EQ(system.getErrors()[0].startEntry.path, "");
    }
}

TEST(BuilderStacks, RemovesOneExpressionAndKeepsTheOrderOfTheOthers) {
    TimedAutomataSystem system;
    VORN::ExpressionBuilder builder(&system);
    VORN::BuilderStacks stacks(builder);
    for (int value : {10, 11, 12, 13}) builder.exprNar(value);
    builder.typeName(0, "int", 0);
    // removeExpression counts from the bottom of the stack, while indexing the fragments counts
    // from the top. With 10, 11, 12, 13 pushed, position 1 is 11, and 13, 12, 10 remain when read
    // from the top.
    stacks.removeExpression(1);
    stacks.removeExpression(7);  // no such fragment
    const VORN::ExpressionFragments& expressions = builder.getExpressions();
    ASSERT_EQ(expressions.size(), 3u);
    EXPECT_EQ(expressions[0].getValue(), 13);
    EXPECT_EQ(expressions[1].getValue(), 12);
    EXPECT_EQ(expressions[2].getValue(), 10);
    stacks.removeExpression(2);  // the top one
    EXPECT_EQ(expressions[0].getValue(), 12);
    EXPECT_EQ(expressions[1].getValue(), 10);
    // Cuts the stacks to one expression and no types: 12 goes, the oldest value 10 stays, and the
    // type pushed above is dropped.
    stacks.restoreFragmentDepths({1, 0});
    EXPECT_EQ(stacks.fragmentDepths().expressions, 1u);
    EXPECT_EQ(stacks.fragmentDepths().types, 0u);
    EXPECT_EQ(expressions[0].getValue(), 10);
}

}  // namespace
