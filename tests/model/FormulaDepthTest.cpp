// Formulas come from the client's model and properties, and every operation
// recurses once per level of the formula tree: a long chain must go through
// all of them, destruction included, without exhausting the stack.

#include <gtest/gtest.h>

#include <list>
#include <sstream>

#include "StatePropertyTest.h"

using namespace model;

namespace {

using namespace fixtures;

constexpr int kDepth = 10000;

// Counts nodes by kind. The visit methods do not descend into operands, so the totals come out
// right because accept itself walks the whole tree.
struct CountingVisitor : TCTLVisitor {
    void visitClockExpr(ClockExpr*) override { ++clocks; }
    void visitAndExpr(AndExpr*) override { ++ands; }
    void visitOrExpr(OrExpr*) override { ++ors; }
    void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) override { ++adaptors; }
    int clocks = 0;
    int ands = 0;
    int ors = 0;
    int adaptors = 0;
};

size_t printedLength(const TCTLExpression& formula) {
    std::ostringstream out;
    formula.print(out);
    return out.str().size();
}

// Levels of BinaryTCTLExpression down the left operands.
int leftDepth(const TCTLExpressionHandle& formula) {
    int depth = 0;
    // A loop rather than recursion, so that measuring a deep formula puts no load on the stack
    // itself.
    for (auto* node = dynamic_cast<BinaryTCTLExpression*>(formula.get()); node != nullptr;
         node = dynamic_cast<BinaryTCTLExpression*>(node->left().get()))
        ++depth;
    return depth;
}

using FormulaDepth = StatePropertyTest;

TEST_F(FormulaDepth, LongDisjunctionFromANegatedConjunction) {
    // not (x <= 1 and ... and x <= 10000): ((x > 1 or x > 2) or ...) or x > 10000.
    base::Handle<ClockExpr> conjunction = clock(x, 0, 1, false);
    // Appending keeps the conjunction a single flat node holding 10000 constraints. The deep tree
    // first appears when it is negated, with 9999 disjunctions for 10000 atoms.
    for (int k = 2; k <= kDepth; ++k) conjunction->append(clock(x, 0, k, false)->constraints());
    TCTLExpressionHandle disjunction = conjunction->negate();
    conjunction.reset();
    ASSERT_EQ(leftDepth(disjunction), kDepth - 1);

    GlobalState* s = state({});
    EXPECT_TRUE(disjunction->evaluate(s));
    // Evaluation also cuts the state's zone. The leftmost atom, x > 1, already holds somewhere, so
    // the zone is left as its part: 0 - x < -1.
    EXPECT_TRUE(s->zone() == *zoneOf({below(0, x, -1)}));

    // Every right part lies within the left part of x > 1 and is dropped.
    std::list<GlobalState*> states = {state({})};
    disjunction->filter(states);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states.front()->zone() == *zoneOf({below(0, x, -1)}));

    CountingVisitor counts;
    disjunction->accept(&counts);
    EXPECT_EQ(counts.clocks, kDepth);
    EXPECT_EQ(counts.ors, kDepth - 1);

    // Each atom prints as 5 characters and each connective adds 6: 50000 + 59994 = 109994.
    EXPECT_EQ(printedLength(*disjunction), size_t{5} * kDepth + size_t{6} * (kDepth - 1));

    std::vector<TCTLExpression::Clause> clauses;
    disjunction->toDNF(clauses);
    EXPECT_EQ(clauses.size(), size_t{kDepth});

    // Negating again folds the atoms back into one flat clock expression with all 10000
    // constraints.
    TCTLExpressionHandle back = disjunction->negate();
    ASSERT_NE(dynamic_cast<ClockExpr*>(back.get()), nullptr);
    EXPECT_EQ(static_cast<ClockExpr&>(*back).constraints().size(), size_t{kDepth});

    // Drops the last handle to the deep tree here, so its destruction is part of what the test
    // exercises.
    disjunction.reset();
    s->release();
    states.front()->release();
}

TEST_F(FormulaDepth, LongConjunctionOfDiscreteTests) {
    auto test = [&] { return discrete(compareInteger(n, Compare::GreaterEqual, 0)); };
    TCTLExpressionHandle conjunction = test();
    for (int k = 1; k < kDepth; ++k) conjunction = new AndExpr(conjunction, test());
    ASSERT_EQ(leftDepth(conjunction), kDepth - 1);

    GlobalState* s = state({});
    EXPECT_TRUE(conjunction->evaluate(s));
    // The list takes over s. The conjunction keeps it, and the later filter by the negation drops
    // and releases it, which is why the test has no release of its own.
    std::list<GlobalState*> states = {s};
    conjunction->filter(states);
    EXPECT_EQ(states, std::list<GlobalState*>{s});

    CountingVisitor counts;
    conjunction->accept(&counts);
    EXPECT_EQ(counts.adaptors, kDepth);
    EXPECT_EQ(counts.ands, kDepth - 1);
    EXPECT_EQ(printedLength(*conjunction), size_t{4} * kDepth + size_t{7} * (kDepth - 1));

    TCTLExpressionHandle negation = conjunction->negate();
    // The negation must stand on its own once the formula it was made from is gone.
    conjunction.reset();
    ASSERT_EQ(leftDepth(negation), kDepth - 1);
    EXPECT_FALSE(negation->evaluate(s));
    negation->filter(states);
    EXPECT_TRUE(states.empty());
}

}  // namespace
