/*
 * Checks how clock formulas are turned into zone constraints, conjoined, negated and applied.
 * Formulas are built from rows of small integers and then run either on a recorder, which shows
 * the raw constraints handed over, or on real zones, which shows the resulting cut. The raw form
 * of a bound b is 2b when strict and 2b + 1 when not, and the expected triples are written in it.
 * Evaluating a formula cuts the zone of the state, while constrainZone cuts a separate zone and
 * leaves the state as it was. The negation and conjoin tests also look at the shape of the
 * resulting expression.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "StatePropertyTest.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using namespace fixtures;
using zones::constraint_t;
using zones::kMaxConstant;

using Triple = std::tuple<int32_t, int32_t, zones::raw_t>;

// Flattens constraints into tuples, which compare field by field inside nested vectors.
std::vector<Triple> triples(const std::vector<constraint_t>& constraints) {
    std::vector<Triple> result;
    for (const constraint_t& c : constraints) result.emplace_back(c.i, c.j, c.bound);
    return result;
}

// The constraints a formula hands to a state, each evaluate call one list.
std::vector<std::vector<Triple>> constrainCalls(TCTLExpression& formula) {
    // The recorder stands in for a state, so the lists show what the formula passes on before a
    // zone has tightened or merged anything.
    RecordingState recorder;
    EXPECT_TRUE(formula.evaluate(&recorder));
    std::vector<std::vector<Triple>> calls;
    for (const auto& call : recorder.calls) calls.push_back(triples(call));
    return calls;
}

// One row for clock i - clock j < bound, or <= bound when not strict. Index 0 is the zero
// reference, so {0, x, -3, true} reads 0 - x < -3, that is x > 3.
struct Bound {
    int i;
    int j;
    int32_t bound;
    bool strict;
};

// Folds the rows from the left with conjoin. Since conjoin appends to its first operand when both
// are clock formulas, the result is a single ClockExpr holding the rows in order, which the
// static_casts further down rely on. An empty list gives a null handle.
TCTLExpressionHandle conjunction(const std::vector<Bound>& bounds) {
    TCTLExpressionHandle formula;
    for (const Bound& b : bounds) {
        TCTLExpressionHandle next = new ClockExpr(clockConstraint(b.i, b.j, b.bound, b.strict));
        formula = formula ? conjoin(formula, next) : next;
    }
    return formula;
}

// The single constraint of a formula that must be a one-constraint ClockExpr.
const ClockConstraint& onlyConstraint(const TCTLExpressionHandle& formula) {
    auto* clockFormula = dynamic_cast<ClockExpr*>(formula.get());
    EXPECT_NE(clockFormula, nullptr);
    EXPECT_EQ(clockFormula->constraints().size(), 1u);
    return clockFormula->constraints().front();
}

// --- evaluate and constrainZone --------------------------------------------

using ClockExprEvaluate = StatePropertyTest;

TEST_F(ClockExprEvaluate, CutsTheZoneOfTheState) {
    struct Row {
        const char* name;
        std::vector<constraint_t> zone;
        std::vector<Bound> formula;
        bool holds;
        std::vector<constraint_t> zoneAfter;  // when it holds
    };
    // The last row depends on strictness: x > 3 on x <= 3 leaves nothing, whereas a bound weakened
    // to x >= 3 would leave x = 3 and make evaluate return true.
    const std::vector<Row> rows = {
        {"x < 5 on x <= 10", {atMost(x, 0, 10)}, {{x, 0, 5, true}}, true, {below(x, 0, 5)}},
        {"x < 5 on x >= 7", {atMost(0, x, -7)}, {{x, 0, 5, true}}, false, {}},
        {"x < 5 and y - x <= 1", {}, {{x, 0, 5, true}, {y, x, 1, false}}, true,
         {below(x, 0, 5), atMost(y, x, 1)}},
        {"0 - x < -3 stays strict", {atMost(x, 0, 3)}, {{0, x, -3, true}}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own state, because evaluate cuts the zone in place.
        GlobalState* s = state(row.zone);
        EXPECT_EQ(conjunction(row.formula)->evaluate(s), row.holds);
        if (row.holds)
            EXPECT_TRUE(s->zone() == *zoneOf(row.zoneAfter));
        else
            EXPECT_TRUE(isEmpty(s->zone()));
        s->release();
    }
}

TEST(ClockExprRaw, AllConstraintsGoToTheStateInOneCall) {
    // x < 5 becomes raw 10 and x <= 5 raw 11. In the second check the weaker bound is still passed
    // on, so redundant constraints are not dropped before they reach the state.
    EXPECT_EQ(constrainCalls(*conjunction({{1, 0, 5, true}})),
              (std::vector<std::vector<Triple>>{{{1, 0, 10}}}));
    EXPECT_EQ(constrainCalls(*conjunction({{1, 0, 5, true}, {1, 0, 5, false}})),
              (std::vector<std::vector<Triple>>{{{1, 0, 10}, {1, 0, 11}}}));
    // Beyond the constraints kept on the stack.
    std::vector<Bound> many;
    std::vector<Triple> expected;
    // Strictness alternates so that a lost or reordered entry shows: k = 1 is <= 1 with raw 3, k =
    // 2 is < 2 with raw 4, k = 3 is <= 3 with raw 7.
    for (int k = 1; k <= 20; ++k) {
        many.push_back({1, 2, k, k % 2 == 0});
        expected.emplace_back(1, 2, 2 * k + (k % 2 == 0 ? 0 : 1));
    }
    EXPECT_EQ(constrainCalls(*conjunction(many)), (std::vector<std::vector<Triple>>{expected}));
}

using ClockExprConstrainZone = StatePropertyTest;

TEST_F(ClockExprConstrainZone, AppliesLowerBoundsNonStrictToTheGivenZone) {
    struct Row {
        const char* name;
        std::vector<constraint_t> zone;
        std::vector<Bound> formula;
        bool nonEmpty;
        std::vector<constraint_t> zoneAfter;  // when non-empty
    };
    // Only constraints with 0 on the left lose their strictness; x < 3 and y - x < 2 keep it. So x
    // > 3 on x <= 3 leaves the point x = 3 here, where evaluate reports false for the same input.
    // On x <= 2 the weakened x >= 3 still empties the zone.
    const std::vector<Row> rows = {
        {"0 - x < -3", {}, {{0, x, -3, true}}, true, {atMost(0, x, -3)}},
        {"0 - x <= -3", {}, {{0, x, -3, false}}, true, {atMost(0, x, -3)}},
        {"x - 0 < 3", {}, {{x, 0, 3, true}}, true, {below(x, 0, 3)}},
        {"0 - x < -3 on x <= 3", {atMost(x, 0, 3)}, {{0, x, -3, true}}, true,
         {atMost(x, 0, 3), atMost(0, x, -3)}},
        {"0 - x < -3 and y - x < 2", {}, {{0, x, -3, true}, {y, x, 2, true}}, true,
         {atMost(0, x, -3), below(y, x, 2)}},
        {"0 - x < -3 on x <= 2", {atMost(x, 0, 2)}, {{0, x, -3, true}}, false, {}},
        {"x < 3 and 0 - x <= -4", {}, {{x, 0, 3, true}, {0, x, -4, false}}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state holds y <= 9, which no row's zone contains, so cutting the wrong zone would be
        // noticed in the final comparison with before.
        GlobalState* s = state({atMost(y, 0, 9)});
        zones::region* before = zoneOf({atMost(y, 0, 9)});
        zones::region* zone = zoneOf(row.zone);
        // The handle keeps the formula alive after the temporary returned by conjunction is gone.
        auto formula = base::Handle<ClockExpr>(
            static_cast<ClockExpr*>(conjunction(row.formula).get()));
        EXPECT_EQ(formula->constrainZone(s, *zone), row.nonEmpty);
        if (row.nonEmpty)
            EXPECT_TRUE(*zone == *zoneOf(row.zoneAfter));
        else
            EXPECT_TRUE(isEmpty(*zone));
        EXPECT_TRUE(s->zone() == *before);
        s->release();
    }
}

// --- bounds outside the zone library's range -----------------------------

using ClockBoundRange = StatePropertyTest;

// Bounds from -kMaxConstant to kMaxConstant inclusive are accepted, and one step beyond on either
// side is refused. The refusal must come before any constraint of the formula is applied.
TEST_F(ClockBoundRange, RefusedBeforeTheZoneIsTouched) {
    constexpr uint32_t kPosition = 42;
    struct Row {
        int32_t bound;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {kMaxConstant, true},       {-kMaxConstant, true},  {kMaxConstant + 1, false},
        {-kMaxConstant - 1, false}, {INT32_MAX, false},     {INT32_MIN, false},
    };
    // Requires the exact text and the source position of the offending constraint. Another
    // exception type is not caught here and fails the test on its own.
    auto expectRefused = [&](auto&& run) {
        try {
            run();
            ADD_FAILURE() << "no exception";
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Clock bound out of range");
            EXPECT_EQ(error.getExpression(), kPosition);
        }
    };
    const int dim = ClockInfo::size();
    for (const Row& row : rows) {
        for (bool strict : {true, false}) {
            SCOPED_TRACE(std::to_string(row.bound) + (strict ? " <" : " <="));
            // x - y bounded by the value, alone and after a constraint that is fine.
            base::Handle<ClockExpr> single =
                new ClockExpr(clockConstraint(x, y, row.bound, strict, kPosition));
            // The harmless x <= 4 comes first, so code that checked and applied constraints one at
            // a time would already have cut the zone by x <= 4 when it met the bad bound.
            base::Handle<ClockExpr> formula = clock(x, 0, 4, false);
            formula->append(single->constraints());
            // Building the negation must not throw, even for INT32_MIN; the range is checked only
            // when the negation is evaluated.
            TCTLExpressionHandle negation = single->negate();
            EXPECT_EQ(onlyConstraint(negation).position, kPosition);

            GlobalState* s = state({});
            zones::region* before = zoneOf({});
            zones::region* zone = zoneOf({});
            RecordingState recorder;
            if (row.accepted) {
                // Computed only for accepted bounds, since doubling INT32_MAX would overflow. For
                // b = 4, strict gives 8 with negation -7, and non-strict gives 9 with negation -8.
                zones::raw_t raw = strict ? 2 * row.bound : 2 * row.bound + 1;
                // The negation of x - y < b is y - x <= -b, of x - y <= b is y - x < -b.
                zones::raw_t negatedRaw = strict ? -2 * row.bound + 1 : -2 * row.bound;
                EXPECT_TRUE(formula->evaluate(&recorder));
                EXPECT_TRUE(negation->evaluate(&recorder));
                EXPECT_EQ(recorder.calls.size(), 2u);
                EXPECT_EQ(triples(recorder.calls[0]),
                          (std::vector<Triple>{{x, 0, 9}, {x, y, raw}}));
                EXPECT_EQ(triples(recorder.calls[1]), (std::vector<Triple>{{y, x, negatedRaw}}));
                EXPECT_TRUE(single->constrainZone(s, *zone));
                // The matrix is stored row by row, so x - y sits at x * dim + y. The zone started
                // unconstrained, so the entry is exactly the bound of the formula.
                EXPECT_EQ(zone->bounds()[x * dim + y], raw);
            } else {
                expectRefused([&] { formula->evaluate(&recorder); });
                expectRefused([&] { negation->evaluate(&recorder); });
                // Not even the valid x <= 4 may have been handed over.
                EXPECT_TRUE(recorder.calls.empty());
                expectRefused([&] { formula->evaluate(s); });
                expectRefused([&] { formula->constrainZone(s, *zone); });
                expectRefused([&] { single->constrainZone(s, *zone); });
                EXPECT_TRUE(*zone == *before);
            }
            EXPECT_TRUE(s->zone() == *before);
            s->release();
        }
    }
}

// --- negation ------------------------------------------------------------

TEST(ClockExprNegation, DisjunctionOfNegatedConstraintsLeaningLeft) {
    // Clocks 1 and 2 are the x and y of the notes below. The expected tree is (not first or not
    // second) or not third, keeping the order of the constraints.
    TCTLExpressionHandle formula = conjunction({{1, 0, 1, false}, {2, 0, 5, true}, {1, 2, 2, false}});
    TCTLExpressionHandle negation = formula->negate();

    auto* outer = dynamic_cast<OrExpr*>(negation.get());
    ASSERT_NE(outer, nullptr);
    auto* inner = dynamic_cast<OrExpr*>(outer->left().get());
    ASSERT_NE(inner, nullptr);
    const std::vector<std::pair<TCTLExpressionHandle, Triple>> parts = {
        {inner->left(), {0, 1, -2}},   // not x <= 1: 0 - x < -1
        {inner->right(), {0, 2, -9}},  // not y < 5: 0 - y <= -5
        {outer->right(), {2, 1, -4}},  // not x - y <= 2: y - x < -2
    };
    for (const auto& [part, expected] : parts) {
        onlyConstraint(part);
        EXPECT_EQ(constrainCalls(*part), (std::vector<std::vector<Triple>>{{expected}}));
    }
}

// Negating i - j <= 4 gives j - i < -4, so the clock sets change sides with their clocks. The
// value range is mirrored, which also swaps its ends: 2 to 4 becomes -4 to -2.
TEST(ClockExprNegation, SwapsClocksAndNegatesBoundAndRange) {
    const ClockConstraint original(new Constant(1), new Constant(0), new Constant(4), false, {1},
                                   {}, 2, 4, 17);
    TCTLExpressionHandle negation = base::Handle<ClockExpr>(new ClockExpr(original))->negate();
    const ClockConstraint& negated = onlyConstraint(negation);
    EXPECT_EQ(negated.i, original.j);
    EXPECT_EQ(negated.j, original.i);
    EXPECT_TRUE(negated.strict);
    EXPECT_EQ(negated.clocksOfI, std::set<int32_t>{});
    EXPECT_EQ(negated.clocksOfJ, std::set<int32_t>{1});
    EXPECT_EQ(negated.lower, -4);
    EXPECT_EQ(negated.upper, -2);
    EXPECT_EQ(negated.position, 17u);
    ASSERT_NE(dynamic_cast<Product*>(negated.bound.get()), nullptr);
    // A null state is enough here because the bound is built from constants alone.
    EXPECT_EQ(negated.bound->evaluate(nullptr), -4);

    // A range reaching the end of int: -INT32_MIN does not exist.
    const ClockConstraint wide(new Constant(1), new Constant(0), new Constant(4), false, {1}, {},
                               INT32_MIN, INT32_MAX);
    // The mirrored lower end is -INT32_MAX, and the upper end is held at INT32_MAX.
    EXPECT_EQ(wide.negation().lower, -INT32_MAX);
    EXPECT_EQ(wide.negation().upper, INT32_MAX);
}

// --- conjoin -------------------------------------------------------------

TEST(Conjoin, AppendsClockConstraintsOrBuildsAConjunction) {
    // The first operand is extended in place and returned, while the second keeps its own two
    // constraints. Callers that still need the first formula unchanged must not pass it as the
    // left operand.
    TCTLExpressionHandle a = conjunction({{1, 0, 1, false}});
    TCTLExpressionHandle b = conjunction({{2, 0, 2, false}, {1, 2, 3, true}});
    TCTLExpressionHandle both = conjoin(a, b);
    EXPECT_EQ(both, a);
    EXPECT_EQ(constrainCalls(*a),
              (std::vector<std::vector<Triple>>{{{1, 0, 3}, {2, 0, 5}, {1, 2, 6}}}));
    EXPECT_EQ(static_cast<ClockExpr&>(*b).constraints().size(), 2u);

    TCTLExpressionHandle test = discrete(new Constant(1));
    // With a discrete operand on either side a new AndExpr is built in the given order, and b is
    // not extended.
    for (const auto& [first, second] : {std::pair{b, test}, std::pair{test, b}}) {
        TCTLExpressionHandle conj = conjoin(first, second);
        auto* andExpr = dynamic_cast<AndExpr*>(conj.get());
        ASSERT_NE(andExpr, nullptr);
        EXPECT_EQ(andExpr->left(), first);
        EXPECT_EQ(andExpr->right(), second);
    }
    EXPECT_EQ(static_cast<ClockExpr&>(*b).constraints().size(), 2u);

    TCTLExpressionHandle none;
    // Applying typeid to a dereferenced null pointer of polymorphic type throws bad_typeid, so a
    // null operand on either side is reported instead of being treated as true.
    EXPECT_THROW(conjoin(none, b), std::bad_typeid);
    EXPECT_THROW(conjoin(b, none), std::bad_typeid);
    EXPECT_THROW(conjoin(none, none), std::bad_typeid);

    // With itself: the constraints doubled, in order.
    EXPECT_EQ(conjoin(b, b), b);
    // Source and target of the append are the same list, so appending must not depend on iterators
    // that its own growth invalidates, nor run on into the elements just added.
    EXPECT_EQ(constrainCalls(*b),
              (std::vector<std::vector<Triple>>{{{2, 0, 5}, {1, 2, 6}, {2, 0, 5}, {1, 2, 6}}}));
}

}  // namespace
