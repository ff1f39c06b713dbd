/*
 * Drives the builder's expression callbacks with short scripts and checks the tree they leave on
 * top of the expression stack. A script names callbacks in postfix order, operands first, so that
 * a later callback consumes what the earlier ones pushed. A test's own builder keeps its stack and
 * errors from one play to the next, which is why sizes are checked along the way, while the tables
 * build a fresh model for each row. A faulty expression is reported and still leaves a node, so
 * the callbacks after it find their operands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Bug.h"
#include "tests/lang/BuilderFixture.h"

using base::Bug;

namespace lang_test {
namespace {

class ExpressionCallbacks : public lang_test::BuilderFixture {};

TEST_F(ExpressionCallbacks, UnknownIdentifierLeavesFalseInItsPlace) {
    // An unknown name is reported and a constant 0 of type bool is pushed for it, so the stack is
    // as deep as it would be after a known name.
    play("markSpan 2 4; exprId zz");
    EXPECT_EQ(errors(), Errors{"Unknown identifier: zz"});
    ASSERT_EQ(expressions().size(), 1u);
    EXPECT_EQ(builder().top().getKind(), kind_t::CONSTANT);
    EXPECT_EQ(builder().top().getValue(), 0);
    EXPECT_EQ(builder().top().getType(), typedesc_t::BOOL);

    play("exprNar 1; exprBinary 0");
    ASSERT_EQ(expressions().size(), 1u);
    EXPECT_EQ(builder().top().toString(), "0 + 1");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(ExpressionCallbacks, NodeKindsTypesAndTexts) {
    // Each fresh model below declares its own a with this same type, so the element type taken
    // here can be compared with the one the row gets.
    const typedesc_t elementOfA = global("a").getType().getSub();
    // The number after exprUnary, exprBinary or exprAssignment is an operator code, such as 40 for
    // = and 41 for +=. Plain unary and binary operators leave the type UNKNOWN, assignments and
    // increments take the type of x, and a comma takes the type of its last operand: int for "1,
    // x" but bool for "x, 1".
    const struct {
        const char* script;
        int32_t kind;
        typedesc_t type;
        const char* text;
    } rows[] = {
        {"exprTrue", kind_t::CONSTANT, typedesc_t::BOOL, "1"},
        {"exprFalse", kind_t::CONSTANT, typedesc_t::BOOL, "0"},
        {"exprNar 42", kind_t::CONSTANT, typedesc_t::INT, "42"},
        {"exprId x", kind_t::IDENTIFIER, typedesc_t::INT, "x"},
        {"exprDeadlock", kind_t::DEADLOCK, typedesc_t::CONSTRAINT, "deadlock"},
        {"exprId x; exprUnary 1", kind_t::UNARY_MINUS, typedesc_t::UNKNOWN, "-x"},
        {"exprId x; exprUnary 30", kind_t::NOT, typedesc_t::UNKNOWN, "!x"},
        {"exprId x; exprUnary 14", kind_t::RATE, typedesc_t::UNKNOWN, "x'"},
        {"exprId x; exprNar 1; exprAssignment 40", kind_t::ASSIGN, typedesc_t::INT, "x = 1"},
        {"exprId x; exprNar 1; exprAssignment 41", kind_t::ASSPLUS, typedesc_t::INT, "x += 1"},
        {"exprId x; exprPostIncrement", kind_t::POSTINCREMENT, typedesc_t::INT, "x++"},
        {"exprId x; exprPreIncrement", kind_t::PREINCREMENT, typedesc_t::INT, "++x"},
        {"exprId x; exprPostDecrement", kind_t::POSTDECREMENT, typedesc_t::INT, "x--"},
        {"exprId x; exprPreDecrement", kind_t::PREDECREMENT, typedesc_t::INT, "--x"},
        {"exprId a; exprNar 2; exprArray", kind_t::ARRAY, elementOfA, "a[2]"},
        {"exprId x; exprNar 2; exprArray", kind_t::ARRAY, typedesc_t::UNKNOWN, "x[2]"},
        {"exprId x; exprNar 2; exprBinary 25", kind_t::GT, typedesc_t::UNKNOWN, "x > 2"},
        {"exprTrue; exprId x; exprNar 1; exprInlineIf", kind_t::INLINEIF, typedesc_t::INT, "1 ? x : 1"},
        {"exprTrue; exprId x; exprComma", kind_t::COMMA, typedesc_t::INT, "1, x"},
        {"exprId x; exprTrue; exprComma", kind_t::COMMA, typedesc_t::BOOL, "x, 1"},
    };
    for (const auto& row : rows) {
        // A new model for each row keeps a leftover operand or error of one script from counting
        // against the next.
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        fresh.system.getGlobals().frame.addSymbol("x", typedesc_t::INT, nullptr);
        fresh.system.getGlobals().frame.addSymbol("a", global("a").getType(), nullptr);
        // The span is set before the script runs, so the resulting node must carry 5 and 8
        // whatever its kind.
        fresh.play(std::string("markSpan 5 8; ") + row.script);
        SCOPED_TRACE(row.script);
        EXPECT_TRUE(fresh.errors().empty());
        ASSERT_EQ(fresh.builder.getExpressions().size(), 1u);
        const expression_t& result = fresh.builder.top();
        EXPECT_EQ(result.getKind(), row.kind);
        EXPECT_EQ(result.getType(), row.type);
        EXPECT_EQ(result.toString(), row.text);
        EXPECT_EQ(result.getPosition().start, 5);
        EXPECT_EQ(result.getPosition().end, 8);
    }
}

TEST_F(ExpressionCallbacks, UnaryPlusAndAssignmentType) {
    play("markSpan 1 2; exprId x");
    // This handle keeps hold of the node for x, so the node on the stack after the unary plus can
    // be compared with it.
    const expression_t operand = builder().top();
    // The span changes before the plus: a node made for the plus would start at 7, not at 1.
    play("markSpan 7 9; exprUnary 0");
    ASSERT_EQ(expressions().size(), 1u);
    // The very same node, span included.
    EXPECT_EQ(&builder().top().getPosition(), &operand.getPosition());
    EXPECT_EQ(builder().top().getPosition().start, 1);

    // An assignment takes its left side's type, whatever the right side is.
    play("exprId a; exprNar 1; exprAssignment 40");
    // The left side is an array and the right side an int, so this check can tell which of the two
    // gave the type.
    EXPECT_EQ(builder().top().getType(), global("a").getType());
}

TEST_F(ExpressionCallbacks, CodesNoReaderSendsAreInternalFaults) {
    // Two operands are stacked first, so the faults below come from the codes and counts and not
    // from a lack of operands.
    play("exprNar 1; exprNar 2");
    EXPECT_THROW(builder().exprBinary(15), Bug);
    // Each callback takes just its own group of operators: an assignment is refused as a binary
    // operator, a plus as an assignment and a path quantifier as a unary operator.
    EXPECT_THROW(builder().exprBinary(kind_t::ASSIGN), Bug);
    EXPECT_THROW(builder().exprAssignment(kind_t::PLUS), Bug);
    EXPECT_THROW(builder().exprUnary(kind_t::EF), Bug);
    // A negative number of arguments, or of type bounds in the next check, is refused too.
    EXPECT_THROW(builder().exprCallEnd(-1), Bug);
    EXPECT_THROW(builder().typeName(0, "int", -1), Bug);
    // Both operands are still there, so a callback has to check its code or count before it pops
    // anything.
    EXPECT_EQ(expressions().size(), 2u);
}

TEST_F(ExpressionCallbacks, MemberAccess) {
    // Each row ends in one node, even after an error. The message quotes the owner as it prints:
    // s.zz fails and leaves a DOT of type UNKNOWN that prints as "s.", so the access to c on top
    // of it reports "s. is not a structure". A DOT over an owner without members prints as
    // nothing. Calling the failed access adds no second error.
    const struct {
        const char* script;
        Errors errors;
        typedesc_t type;  // empty: not checked
        int32_t kind;
        const char* text;
    } rows[] = {
        {"exprId s; exprDot a", {}, typedesc_t::INT, kind_t::DOT, "s.a"},
        {"exprId p; exprDot A", {}, typedesc_t::INT, kind_t::DOT, "p.A"},
        {"exprId s; exprDot zz", {"s has no member named zz"}, typedesc_t::UNKNOWN, kind_t::DOT, "s."},
        {"exprId x; exprDot a", {"x is not a structure"}, typedesc_t::UNKNOWN, kind_t::DOT, ""},
        {"exprId s; exprDot zz; exprDot c",
         {"s has no member named zz", "s. is not a structure"},
         typedesc_t::UNKNOWN,
         kind_t::DOT,
         ""},
        {"exprId s; exprDot b; exprDot c", {"s.b is not a structure"}, typedesc_t::UNKNOWN, kind_t::DOT, ""},
        {"exprId s; exprDot b; exprNar 1; exprArray", {}, typedesc_t::INT, kind_t::ARRAY, "s.b[1]"},
        {"exprId s; exprDot zz; exprCallBegin; exprNar 1; exprArg 0; exprCallEnd 1",
         {"s has no member named zz"},
         typedesc_t::VOID,
         kind_t::FUNCALL,
         "s.(1)"},
    };
    for (const auto& row : rows) {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        // The scope is a handle on the model's own frame, so symbols added through this copy are
        // visible to the script.
        VORN::scope_t globals = fresh.system.getGlobals().frame;
        globals.addSymbol("x", typedesc_t::INT, nullptr);
        // The types of s and p come from the fixture's model, which gives the fresh model the same
        // members under the same indexes.
        globals.addSymbol("s", global("s").getType(), nullptr);
        globals.addSymbol("p", global("p").getType(), nullptr);
        fresh.play(row.script);
        SCOPED_TRACE(row.script);
        EXPECT_EQ(fresh.errors(), row.errors);
        ASSERT_EQ(fresh.builder.getExpressions().size(), 1u);
        const expression_t& result = fresh.builder.top();
        EXPECT_EQ(result.getKind(), row.kind);
        EXPECT_EQ(result.getType(), row.type);
        EXPECT_EQ(result.toString(), row.text);
    }
}

TEST_F(ExpressionCallbacks, MemberIndexAndDesignatedSymbol) {
    play("exprId s; exprDot b");
    // Indexes count from 0, so b at index 1 is the second field of s. The node designates the
    // field itself, not its owner.
    EXPECT_EQ(builder().top().getIndex(), 1);
    EXPECT_EQ(builder().top().getType(), global("s").getType().getRecordFields().getSymbol(1).getType());
    EXPECT_EQ(builder().top().getSymbol().getName(), "b");
    play("exprId s; exprDot zz");
    // The index -1 stands for a member that was not found. Asking such a node for its symbol gives
    // an empty one.
    EXPECT_EQ(builder().top().getIndex(), -1);
    EXPECT_TRUE(builder().top().getSymbol().empty());
}

TEST_F(ExpressionCallbacks, Calls) {
    // The callee goes on the stack before exprCallBegin. Each argument is followed by exprArg with
    // its position, counted from 0, and exprCallEnd gets the number of arguments.
    play("exprId f; exprCallBegin; exprId x; exprArg 0; exprNar 1; exprArg 1; exprCallEnd 2");
    ASSERT_EQ(expressions().size(), 1u);
    expression_t call = builder().top();
    EXPECT_EQ(call.getKind(), kind_t::FUNCALL);
    // The value counts the operands with the callee among them: f, x and 1 make 3, and the call
    // without arguments further down has 1.
    EXPECT_EQ(call.getValue(), 3);
    EXPECT_EQ(call.getType(), global("f").getType().getReturnType());
    EXPECT_EQ(call.getType().toString(), "int(0,5)");
    EXPECT_EQ(call.toString(), "f(x, 1)");
    EXPECT_TRUE(errors().empty());

    play("exprId f; exprCallBegin; exprCallEnd 0");
    EXPECT_EQ(builder().top().toString(), "f()");
    EXPECT_EQ(builder().top().getValue(), 1);

    // Here x is an int and not a function, so there is no return type to take and the call gets
    // VOID. No error is raised, as the empty list checked below confirms.
    play("exprId x; exprCallBegin; exprNar 1; exprArg 0; exprCallEnd 1");
    EXPECT_EQ(builder().top().getKind(), kind_t::FUNCALL);
    EXPECT_EQ(builder().top().getType(), typedesc_t::VOID);

    // A callee without a symbol still makes a call, without an error here.
    play("exprId x; exprId x; exprBinary 0; exprCallBegin; exprNar 1; exprArg 0; exprCallEnd 1");
    EXPECT_EQ(builder().top().getKind(), kind_t::FUNCALL);
    EXPECT_EQ(builder().top().getType(), typedesc_t::VOID);
    // Operand 0 is the callee, here the whole sum. It prints without parentheses, so the text is
    // "x + x(1)".
    EXPECT_EQ(builder().top()[0].getKind(), kind_t::PLUS);
    EXPECT_EQ(builder().top().toString(), "x + x(1)");

    play("exprNar 5; exprCallBegin; exprNar 1; exprArg 0; exprCallEnd 1");
    EXPECT_EQ(builder().top().getKind(), kind_t::FUNCALL);
    EXPECT_EQ(builder().top()[0].getValue(), 5);
    EXPECT_TRUE(errors().empty());
    // Five calls have been built so far and each left exactly one node, so no callee or argument
    // stayed behind.
    EXPECT_EQ(expressions().size(), 5u);

    // The constant pushed for the unknown name becomes the callee, so the only error is the one
    // about the name.
    play("exprId foo; exprCallBegin; exprNar 1; exprArg 0; exprCallEnd 1");
    EXPECT_EQ(errors(), Errors{"Unknown identifier: foo"});
    EXPECT_EQ(builder().top().getKind(), kind_t::FUNCALL);
}

TEST_F(ExpressionCallbacks, QuantifiersBindTheirNameInAScopeOfTheirOwn) {
    // The bounds 0 and 3 are consumed by typeName, and exprForAllBegin takes that type and opens a
    // scope holding i. The body is built inside it, and exprForAllEnd closes the scope and leaves
    // one FORALL node.
    play(R"(exprNar 0; exprNar 3; typeName 0 int 2; exprForAllBegin i
            exprId a; exprId i; exprArray; exprNar 0; exprBinary 25; exprForAllEnd i)");
    EXPECT_TRUE(errors().empty());
    ASSERT_EQ(expressions().size(), 1u);
    const expression_t forall = builder().top();
    EXPECT_EQ(forall.getKind(), kind_t::FORALL);
    EXPECT_EQ(forall.getType(), typedesc_t::UNKNOWN);
    EXPECT_EQ(forall.toString(), "forall (i:int(0,3)) a[i] > 0");
    // Operand 0 is an identifier for the bound name and operand 1 is the body.
    const VORN::symbolref_t bound = forall[0].getSymbol();
    // The fixture has a global i as well, so this shows that the quantifier made a symbol of its
    // own.
    EXPECT_NE(bound, global("i"));
    // The path runs from the body, a[i] > 0, to its left side a[i] and on to the index. That i
    // must be the bound symbol and not the global one.
    EXPECT_EQ(forall[1][0][1].getSymbol(), bound);
    EXPECT_EQ(bound.getData(), nullptr);
    EXPECT_EQ(builder().types().size(), 0u);

    // With the quantifier closed, i means the global symbol again, and a depth of 1 leaves the
    // global scope alone.
    VORN::symbolref_t after;
    ASSERT_TRUE(builder().resolveName("i", after));
    EXPECT_EQ(after, global("i"));
    EXPECT_EQ(builder().scopeDepth(), 1u);

    // A bool cannot be ranged over. The error does not stop the build: the EXISTS node is made and
    // its scope is closed, or the depth would not be back at 1.
    play("typeName 0 bool 0; exprExistsBegin b; exprId b; exprExistsEnd b");
    EXPECT_EQ(errors(), Errors{"Quantifier must range over scalar type"});
    EXPECT_EQ(builder().top().getKind(), kind_t::EXISTS);
    EXPECT_EQ(builder().top().toString(), "exists (b:bool) b");
    EXPECT_EQ(builder().scopeDepth(), 1u);
}

TEST_F(ExpressionCallbacks, NestedQuantifiersCloseInnermostFirst) {
    // The inner scope opens while the outer one is still open, so j == k finds both names. The
    // ends come in reverse order, k before j, because the innermost scope has to be closed first.
    play(R"(exprNar 0; exprNar 1; typeName 0 int 2; exprForAllBegin j
            exprNar 5; typeName 0 scalar 1; exprExistsBegin k
            exprId j; exprId k; exprBinary 22; exprExistsEnd k; exprForAllEnd j)");
    EXPECT_TRUE(errors().empty());
    ASSERT_EQ(expressions().size(), 1u);
    // The scalar of size 5 prints as 0 to 5 - 1 because its upper bound is kept as a subtraction
    // and not worked out.
    EXPECT_EQ(builder().top().toString(), "forall (j:int(0,1)) exists (k:scalar(0,5 - 1)) j == k");
    EXPECT_EQ(builder().scopeDepth(), 1u);
}

}  // namespace
}  // namespace lang_test
