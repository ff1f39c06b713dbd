/*
 * Tests how the expression builder keeps its stacks of expressions, types and open scopes in order
 * when callbacks arrive without operands, do not match, or stop in the middle of a text. Scripts
 * are played into a builder, then stack sizes, scope depth and recorded messages are compared. The
 * table tests make a fresh model for each row, so one row's errors and leftovers cannot reach the
 * next. Index 0 is the top of a fragment stack, and a scope depth of 1 means that just the global
 * frame is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Bug.h"
#include "tests/lang/BuilderFixture.h"

namespace lang_test {
namespace {

class BuilderStacks : public lang_test::BuilderFixture {};

TEST_F(BuilderStacks, CallbacksShortOfOperandsChangeNothing) {
    // Each row leaves at least one fragment too few. exprCallEnd 2 wants the callee and two
    // arguments, three fragments, and finds f and 2; exprCallEnd 0 still wants the callee.
    // typeName 0 int 2 wants both bounds of a range and finds one.
    const struct {
        const char* setup;  // leaves the fragments the callback finds
        const char* callback;
    } rows[] = {
        {"exprNar 1", "exprBinary 0"},
        {"exprNar 1; exprNar 2", "exprInlineIf"},
        {"exprId f; exprNar 2", "exprCallEnd 2"},
        {"", "exprCallEnd 0"},
        {"", "exprUnary 1"},
        {"", "exprUnary 30"},
        {"", "exprDot a"},
        {"exprId a", "exprArray"},
        {"exprId x", "exprAssignment 40"},
        {"exprId x", "exprComma"},
        {"", "exprPostIncrement"},
        {"", "exprPreDecrement"},
        {"exprNar 1", "typeName 0 int 2"},
        {"", "typeName 0 scalar 1"},
    };
    for (const auto& row : rows) {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        // The fresh system has none of the fixture's symbols, so the names used in the rows are
        // added here, with the types of a and f taken from the fixture's model.
        fresh.system.getGlobals().frame.addSymbol("x", typedesc_t::INT, nullptr);
        fresh.system.getGlobals().frame.addSymbol("a", global("a").getType(), nullptr);
        fresh.system.getGlobals().frame.addSymbol("f", global("f").getType(), nullptr);
        fresh.play(row.setup);
        // The address of a fragment's position stands for the fragment's identity. Comparing
        // addresses afterwards would reveal operands that were popped and replaced by others,
        // which the stack size alone would not.
        std::vector<const VORN::position_t*> before;
        for (size_t i = 0; i < fresh.builder.getExpressions().size(); ++i) {
            before.push_back(&fresh.builder.getExpressions()[i].getPosition());
        }
        fresh.play(row.callback);
        SCOPED_TRACE(std::string(row.setup) + " | " + row.callback);
        EXPECT_EQ(fresh.errors(), Errors{"Missing expression"});
        // Has to be an ASSERT, because the loop below indexes the stack by the old size.
        ASSERT_EQ(fresh.builder.getExpressions().size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(&fresh.builder.getExpressions()[i].getPosition(), before[i]) << i;
        }
        EXPECT_TRUE(fresh.builder.types().empty());
    }
}

TEST_F(BuilderStacks, UnaryPlusOnAnEmptyStackDoesNothing) {
    // Unlike exprUnary 1 in the table above, operator 0 reports no missing operand.
    play("exprUnary 0");
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(expressions().empty());
}

TEST_F(BuilderStacks, FragmentStacksRefuseReadsBelowTheBottom) {
    play("exprNar 1");
    // Indexes count down from the top, so with one fragment on the stack 1 is already below the
    // bottom.
    EXPECT_THROW(expressions()[1], VORN::TypeException);
    // A bounds check that computed index + 1 would wrap to 0 for this value and let it pass.
    EXPECT_THROW(expressions()[SIZE_MAX], VORN::TypeException);
    EXPECT_THROW(expressions().pop(2), VORN::TypeException);
    // The refused pop(2) must not have taken the one fragment that was there.
    EXPECT_EQ(expressions().size(), 1u);
    try {
        builder().types()[0];
        ADD_FAILURE() << "no exception";
    } catch (const VORN::TypeException& e) {
        EXPECT_STREQ(e.what(), "Missing type");
    }
    EXPECT_THROW(builder().types().pop(), VORN::TypeException);
}

TEST_F(BuilderStacks, QuantifiersWithoutTypeOrBody) {
    play("exprForAllBegin i");
    EXPECT_EQ(errors(), Errors{"Quantifier must range over scalar type"});
    // Despite the error the quantifier opens its scope and binds i, with the type UNKNOWN, so the
    // body still resolves i and the matching end has something to close.
    EXPECT_EQ(builder().scopeDepth(), 2u);
    play("exprId i");
    EXPECT_EQ(builder().top().getSymbol().getType(), typedesc_t::UNKNOWN);
    play("exprForAllEnd i");
    EXPECT_EQ(builder().scopeDepth(), 1u);
    EXPECT_EQ(builder().top().getKind(), kind_t::FORALL);
}

TEST_F(BuilderStacks, QuantifierEndsThatFindNothingToClose) {
    // Every row must end at depth 1, because a quantifier without a body is reported but still
    // closed. In the last row the first end closes the quantifier that way, so the second finds
    // none open, which makes two errors.
    const struct {
        const char* script;
        Errors errors;
        size_t expressionsAfter;
    } rows[] = {
        {"exprForAllEnd i", {"Missing expression"}, 0},
        {"exprExistsEnd i", {"Missing expression"}, 0},
        {"typeName 0 int 0; exprForAllBegin i; exprForAllEnd i", {"Missing expression"}, 0},
        // An expression from before the quantifier is not its body.
        {"exprNar 1; typeName 0 int 0; exprExistsBegin i; exprExistsEnd i", {"Missing expression"}, 1},
        {"typeName 0 int 0; exprForAllBegin i; exprForAllEnd i; exprForAllEnd i",
         {"Missing expression", "Missing expression"},
         0},
    };
    for (const auto& row : rows) {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        fresh.play(row.script);
        SCOPED_TRACE(row.script);
        EXPECT_EQ(fresh.errors(), row.errors);
        EXPECT_EQ(fresh.builder.scopeDepth(), 1u);
        EXPECT_EQ(fresh.builder.getExpressions().size(), row.expressionsAfter);
    }
}

TEST_F(BuilderStacks, QuantifierEndClosesScopesLeftOpenAboveItsOwn) {
    play("typeName 0 int 0; exprForAllBegin i");
    // This scope lies above the quantifier's and has an i of its own. The body's exprId i finds
    // this bool, while exprForAllEnd must go down to its own scope for the bound int.
    scope_t inner = scope_t::createChild(model.system.getGlobals().frame);
    inner.addSymbol("i", typedesc_t::BOOL, nullptr);
    builder().pushScope(inner);
    EXPECT_EQ(builder().scopeDepth(), 3u);
    play("exprId i; exprForAllEnd i");
    EXPECT_EQ(builder().scopeDepth(), 1u);
    // The bound variable is the quantifier's own, not the innermost scope's.
    EXPECT_EQ(builder().top()[0].getSymbol().getType().getBase(), typedesc_t::INT);
    EXPECT_EQ(builder().top()[1].getSymbol().getType(), typedesc_t::BOOL);
}

TEST_F(BuilderStacks, TheGlobalFrameStaysOpen) {
    // Only the global frame is open, so both pops must be ignored.
    builder().popScope();
    builder().popScope();
    EXPECT_EQ(builder().scopeDepth(), 1u);
    EXPECT_TRUE(builder().isTypeName("int"));
    builder().pushScope(scope_t::createChild(model.system.getGlobals().frame));
    // Asking for depth 0 closes the child scope but stops at the global frame.
    builder().restoreScopeDepth(0);
    EXPECT_EQ(builder().scopeDepth(), 1u);
    EXPECT_TRUE(builder().isTypeName("int"));
}

TEST_F(BuilderStacks, SavedDepthsDropWhatAFailedTextLeft) {
    play("exprNar 7; typeName 0 bool 0");
    // Taken with 7 and the type bool on the stacks; restoring must bring back exactly these two.
    const VORN::fragment_depths_t depths = builder().fragmentDepths();
    const size_t scopes = builder().scopeDepth();
    EXPECT_EQ(depths.expressions, 1u);
    EXPECT_EQ(depths.types, 1u);

    play("exprNar 1; exprNar 2; typeName 0 int 0; exprForAllBegin i; exprId i; typeName 0 int 0");
    builder().types().push(typedesc_t::INT, "field");
    EXPECT_STREQ(builder().types()[0].labelText(), "field");
    builder().restoreFragmentDepths(depths);
    // Fragment depths and scope depth are saved and restored separately, so recovery after a
    // failed text needs both calls.
    builder().restoreScopeDepth(scopes);

    EXPECT_EQ(expressions().size(), 1u);
    EXPECT_EQ(builder().top().getValue(), 7);
    ASSERT_EQ(builder().types().size(), 1u);
    EXPECT_EQ(builder().types()[0].type, typedesc_t::BOOL);
    EXPECT_EQ(builder().scopeDepth(), 1u);
    // The quantifier went with its scope.
    play("exprForAllEnd i");
    EXPECT_EQ(errors(), Errors{"Missing expression"});
    EXPECT_EQ(expressions().size(), 1u);
    // Restoring to a greater depth changes nothing.
    builder().restoreFragmentDepths({5, 5});
    EXPECT_EQ(expressions().size(), 1u);
}

TEST_F(BuilderStacks, ReportsGoToTheModelRecordAtTheCurrentSpan) {
    play("recordPosition 10 10 2 /nta/declaration; markSpan 4 7; reportError m");
    play("markSpan 8 12; reportError n; reportWarning w");
    const auto& recorded = model.system.getErrors();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].startEntry.path, "/nta/declaration");
    EXPECT_EQ(recorded[0].startEntry.line, 1u);
    EXPECT_EQ(recorded[0].startColumn(), 4);
    EXPECT_EQ(recorded[0].endEntry.line, 1u);
    EXPECT_EQ(recorded[0].endColumn(), 7);
    EXPECT_EQ(recorded[0].message, "m");
    EXPECT_EQ(recorded[1].startEntry.line, 1u);
    EXPECT_EQ(recorded[1].startColumn(), 8);
    EXPECT_EQ(recorded[1].endEntry.line, 2u);
    EXPECT_EQ(recorded[1].endColumn(), 2);
    ASSERT_EQ(model.system.getWarnings().size(), 1u);
    EXPECT_EQ(model.system.getWarnings()[0].message, "w");
    EXPECT_EQ(model.system.getWarnings()[0].start, 8);
}

TEST_F(BuilderStacks, ScanPositionIsTheModelRecords) {
    lang_test::ScriptedModel<VORN::ExpressionBuilder> first;
    lang_test::ScriptedModel<VORN::ExpressionBuilder> second;
    EXPECT_EQ(first.builder.textPosition(), 0);
    first.builder.advanceTextPosition(100);
    second.builder.advanceTextPosition(7);
    EXPECT_EQ(first.system.getScanPosition(), 100);
    EXPECT_EQ(second.system.getScanPosition(), 7);

    // A second builder over the same system continues at 100, and its advance by 50 shows in the
    // first builder as 150. The other model stays at 7.
    VORN::ExpressionBuilder third(&first.system);
    EXPECT_EQ(third.textPosition(), 100);
    third.advanceTextPosition(50);
    EXPECT_EQ(first.builder.textPosition(), 150);
    EXPECT_EQ(second.builder.textPosition(), 7);
    third.advanceTextPosition(INT32_MAX - 150);
    EXPECT_EQ(first.system.getScanPosition(), INT32_MAX);
    EXPECT_THROW(third.advanceTextPosition(1), VORN::TypeException);
    EXPECT_EQ(first.system.getScanPosition(), INT32_MAX);
}

TEST_F(BuilderStacks, DestroyingABuilderInTheMiddleOfATextIsClean) {
    // Declared outside the block so that it outlives the builder and the system it was built with.
    expression_t kept;
    {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> unfinished;
        // Leaves one finished quantifier over k with the range 0 to 3, then the expressions 1, 2
        // and j, with the quantifiers over j and l still open.
        unfinished.play(R"(exprNar 0; exprNar 3; typeName 0 int 2; exprForAllBegin k
                           exprId k; exprForAllEnd k
                           exprNar 1; exprNar 2; typeName 0 int 0; exprExistsBegin j
                           typeName 0 int 0; exprForAllBegin l; exprId j)");
        unfinished.builder.types().push(typedesc_t::INT, "field");
        // From the top the stack holds j, 2, 1 and then the finished forall at index 3.
        kept = unfinished.builder.getExpressions()[3];
        // The global frame and the scopes of j and l are open when the block ends.
        EXPECT_EQ(unfinished.builder.scopeDepth(), 3u);
    }
    // A finished quantifier outlives its builder, its scope and its model.
    EXPECT_EQ(kept.toString(), "forall (k:int(0,3)) k");
}

}  // namespace
}  // namespace lang_test
