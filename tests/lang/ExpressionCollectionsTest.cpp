/*
 * Checks the walks that gather symbols from an expression tree: what an lvalue may designate, what
 * the tree depends on and what it changes. Hand-built trees are paired with the names expected
 * from each walk. The last test puts the same questions to sets of given symbols.
 */
#include <gtest/gtest.h>

#include "tests/lang/ExpressionFixture.h"

namespace lang_test {
namespace {

using Names = std::multiset<std::string>;

class ExpressionCollections : public ExpressionFixture {};

struct CollectionRow {
    expression_t tree;
    // As a multiset this counts two different symbols of one name twice.
    Names symbols;
};

TEST_F(ExpressionCollections, GetSymbolsCollectsWhatAnLValueMayDesignate) {
    expression_t x = id("x"), a = id("a"), i = id("i");
    // A conditional may designate either branch but not its condition, a comma its last operand
    // and an assignment its left side. A post-increment yields a plain value and gives nothing. A
    // member access gives owner and field, or the owner alone when the index fits no field.
    const std::vector<CollectionRow> rows = {
        {ternary(id("b"), id("u"), id("v")), {"u", "v"}},
        {unary(kind_t::POSTINCREMENT, x), {}},
        {unary(kind_t::PREINCREMENT, binary(kind_t::ARRAY, a, i)), {"a"}},
        {binary(kind_t::ASSPLUS, x, id("y")), {"x"}},
        {binary(kind_t::COMMA, id("u"), id("v")), {"v"}},
        {sync(id("c"), 0), {"c"}},
        {dot(id("s"), 0), {"s", "a"}},
        {dot(id("s"), -1), {"s"}},
        {dot(id("s"), 5), {"s"}},
        {binary(kind_t::PLUS, x, x), {}},
        {expression_t::createIdentifier(at, symbolref_t()), {}},
        {expression_t(), {}},
    };
    for (const CollectionRow& row : rows) {
        std::set<symbolref_t> symbols;
        row.tree.getSymbols(symbols);
        EXPECT_EQ(names(symbols), row.symbols) << row.tree.toString();
    }
}

TEST_F(ExpressionCollections, DependenciesAndChanges) {
    expression_t x = id("x"), y = id("y"), a = id("a"), i = id("i");
    // The tree is x = y + z[i]. Its dependencies include the assigned x and the index i.
    expression_t update = binary(kind_t::ASSIGN, x, binary(kind_t::PLUS, y, binary(kind_t::ARRAY, id("z"), i)));
    std::set<symbolref_t> dependencies;
    update.collectDependencies(dependencies);
    EXPECT_EQ(names(dependencies), (Names{"x", "y", "z", "i"}));

    // The walk goes into every operand: a[i++] = 0 changes a through the assignment and i through
    // the index.
    const std::vector<CollectionRow> changes = {
        {binary(kind_t::ASSIGN, x, y), {"x"}},
        {unary(kind_t::POSTINCREMENT, binary(kind_t::ARRAY, a, i)), {"a"}},
        {binary(kind_t::PLUS, binary(kind_t::ASSIGN, x, num(1)), unary(kind_t::PREDECREMENT, y)), {"x", "y"}},
        {binary(kind_t::ASSIGN, binary(kind_t::ARRAY, a, unary(kind_t::POSTINCREMENT, i)), num(0)), {"a", "i"}},
        {binary(kind_t::LT, x, y), {}},
        {expression_t(), {}},
    };
    for (const CollectionRow& row : changes) {
        std::set<symbolref_t> symbols;
        row.tree.collectChanges(symbols);
        EXPECT_EQ(names(symbols), row.symbols) << row.tree.toString();
    }

    std::set<symbolref_t> nothing;
    expression_t().collectDependencies(nothing);
    EXPECT_TRUE(nothing.empty());
}

TEST_F(ExpressionCollections, SetTestsMeetTheGivenSymbols) {
    // In x = y the tree depends on y but changes and designates only x.
    expression_t assignment = binary(kind_t::ASSIGN, id("x"), id("y"));
    const std::set<symbolref_t> onlyY = {sym("y")};
    const std::set<symbolref_t> onlyX = {sym("x")};
    EXPECT_TRUE(assignment.dependsOn(onlyY));
    EXPECT_FALSE(assignment.changesVariable(onlyY));
    EXPECT_TRUE(assignment.changesVariable(onlyX));
    EXPECT_TRUE(assignment.isReferenceTo(onlyX));
    EXPECT_FALSE(assignment.isReferenceTo(onlyY));
    // An empty set has nothing to meet, and an empty expression answers false to all three
    // questions.
    EXPECT_FALSE(assignment.dependsOn({}));
    EXPECT_FALSE(expression_t().dependsOn(onlyY));
    EXPECT_FALSE(expression_t().changesVariable(onlyY));
    EXPECT_FALSE(expression_t().isReferenceTo(onlyY));
}

}  // namespace
}  // namespace lang_test
