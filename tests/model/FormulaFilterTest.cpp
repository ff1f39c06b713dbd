/*
 * Checks how a formula filters a list of symbolic states, each with integer values and a zone of
 * clock valuations. Filtering works in place: states that fail are released and removed, the
 * others have their zones cut, and a disjunction may add copies so that one input state yields
 * two. The list owns its states throughout, so the tests release what remains in it and compare
 * the pool's outstanding count with the list's size. The last test compares formulas with their
 * negations point by point.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "StatePropertyTest.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using namespace fixtures;
using zones::constraint_t;

class FormulaFilter : public StatePropertyTest {
protected:
    // Releases every state of the list and empties it.
    static void releaseAll(std::list<GlobalState*>& states) {
        for (GlobalState* s : states) s->release();
        states.clear();
    }
    // Whether the valuation, given in half units per clock (clock 0
    // excluded), lies in the zone; read off the matrix entry by entry.
    static bool containsHalves(const zones::region& zone, const std::vector<int>& halves) {
        int dim = zone.dimension();
        // Clock 0 is the reference and always reads 0, so the remaining clocks sit one place lower
        // in the vector.
        auto value = [&](int clock) { return clock == 0 ? 0 : halves[clock - 1]; };
        for (int i = 0; i < dim; ++i) {
            for (int j = 0; j < dim; ++j) {
                zones::raw_t bound = zone.bounds()[i * dim + j];
                // An infinite bound constrains nothing, so it cannot exclude the point.
                if (!zones::boundIsFinite(bound)) continue;
                int difference = value(i) - value(j);
                // The point is in half units, so the bound is doubled to match. For x < 2 the
                // limit is 4: 3 halves (1.5) pass, and 4 halves (2) fail because the bound is
                // strict.
                int limit = 2 * zones::boundConstant(bound);
                if (zones::boundIsStrict(bound) ? difference >= limit : difference > limit)
                    return false;
            }
        }
        return true;
    }
    static bool anyContains(const std::list<GlobalState*>& states, const std::vector<int>& halves) {
        for (const GlobalState* s : states)
            if (containsHalves(s->zone(), halves)) return true;
        return false;
    }
};

// The first state has x >= 7 and cannot meet x < 5, so it is released. The second has x <= 10,
// which x < 5 makes redundant, so both survivors end with the same zone.
TEST_F(FormulaFilter, DefaultFilterReleasesWhatFailsAndCutsTheRest) {
    GlobalState* late = state({atMost(0, x, -7)});
    GlobalState* bounded = state({atMost(x, 0, 10)});
    GlobalState* free = state({});
    std::list<GlobalState*> states = {late, bounded, free};
    clock(x, 0, 5, true)->filter(states);
    EXPECT_EQ(states, (std::list<GlobalState*>{bounded, free}));
    for (GlobalState* s : states) EXPECT_TRUE(s->zone() == *zoneOf({below(x, 0, 5)}));
    if (PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 2);
    }

    std::list<GlobalState*> values = {state({}, 0), state({}, 1), state({}, 0)};
    GlobalState* one = *std::next(values.begin());
    discrete(compareInteger(n, Compare::Equal, 1))->filter(values);
    EXPECT_EQ(values, std::list<GlobalState*>{one});

    releaseAll(states);
    releaseAll(values);
}

// Each row starts from x <= 10 and lists the parts expected, left before right. In the overlapping
// row the left part is x <= 6 and the right one 4 <= x <= 10. Neither contains the other, so both
// stay, whereas of two equal parts just the right one does.
TEST_F(FormulaFilter, DisjunctionKeepsPartsNoOtherPartCovers) {
    enum Origin { Left, Right };
    struct Part {
        Origin origin;
        std::vector<constraint_t> zone;
    };
    struct Row {
        const char* name;
        TCTLExpressionHandle left;
        TCTLExpressionHandle right;
        std::vector<Part> parts;
    };
    const std::vector<Row> rows = {
        {"equal parts: the right one", clock(x, 0, 5, false), clock(x, 0, 5, false),
         {{Right, {atMost(x, 0, 5)}}}},
        {"left superset", clock(x, 0, 8, false), clock(x, 0, 5, false),
         {{Left, {atMost(x, 0, 8)}}}},
        {"right superset", clock(x, 0, 5, false), clock(x, 0, 8, false),
         {{Right, {atMost(x, 0, 8)}}}},
        {"overlapping", clock(x, 0, 6, false), clock(0, x, -4, false),
         {{Left, {atMost(x, 0, 6)}}, {Right, {atMost(x, 0, 10), atMost(0, x, -4)}}}},
        {"left fails", clock(0, x, -20, false), clock(x, 0, 5, true), {{Right, {below(x, 0, 5)}}}},
        {"right fails", clock(x, 0, 5, true), clock(0, x, -20, false), {{Left, {below(x, 0, 5)}}}},
        {"both fail", clock(0, x, -20, false), clock(0, x, -30, false), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GlobalState* original = state({atMost(x, 0, 10)});
        std::list<GlobalState*> states = {original};
        TCTLExpressionHandle formula = new OrExpr(row.left, row.right);
        formula->filter(states);
        ASSERT_EQ(states.size(), row.parts.size());
        auto s = states.begin();
        for (const Part& part : row.parts) {
            // The left part is cut in the original state object and the right part in a copy, so
            // comparing pointers tells which operand a result came from. This holds even when the
            // left operand fails: the survivor is still the copy.
            EXPECT_EQ(*s == original, part.origin == Left);
            EXPECT_TRUE((*s)->zone() == *zoneOf(part.zone));
            ++s;
        }
        if (PoolAccounting::kActive) {
            EXPECT_EQ(pools.outstanding(), static_cast<int>(states.size()));
        }
        releaseAll(states);
    }
}

TEST_F(FormulaFilter, DisjunctionComparesOnlyPartsOfOneInputState) {
    // The left part of the first state contains the right part of the
    // second, which survives because the two come from different states.
    GlobalState* wide = state({atMost(x, 0, 10)});
    // Here 6 <= x <= 7, so both operands leave this state unchanged and the right one of the two
    // equal parts is kept. The wide state gives x <= 8 and 5 <= x <= 10, which overlap without
    // containing each other: three results in all.
    GlobalState* narrow = state({atMost(0, x, -6), atMost(x, 0, 7)});
    // Copies have new addresses, so the trace index, which a copy takes over, is what links a
    // result to its input state.
    wide->setTraceIndex(1);
    narrow->setTraceIndex(2);
    std::list<GlobalState*> states = {wide, narrow};
    TCTLExpressionHandle formula = new OrExpr(clock(x, 0, 8, false), clock(0, x, -5, false));
    formula->filter(states);
    ASSERT_EQ(states.size(), 3u);
    auto s = states.begin();
    EXPECT_EQ(*s, wide);
    EXPECT_TRUE((*s)->zone() == *zoneOf({atMost(x, 0, 8)}));
    ++s;
    EXPECT_EQ((*s)->traceIndex(), 1);
    EXPECT_TRUE((*s)->zone() == *zoneOf({atMost(x, 0, 10), atMost(0, x, -5)}));
    ++s;
    EXPECT_EQ((*s)->traceIndex(), 2);
    EXPECT_TRUE((*s)->zone() == *zoneOf({atMost(0, x, -6), atMost(x, 0, 7)}));
    releaseAll(states);
}

TEST_F(FormulaFilter, DisjunctionReleasesItsCopiesWhenAnOperandThrows) {
    // Throws when n is 2.
    auto failing = [&] {
        return discrete(throwWhen(n, 2, "Division by zero", 7, constant(1)));
    };
    struct Row {
        const char* name;
        TCTLExpressionHandle formula;
    };
    const std::vector<Row> rows = {
        {"right throws", new OrExpr(clock(x, 0, 5, false), failing())},
        {"left throws", new OrExpr(failing(), clock(x, 0, 5, false))},
        {"inner right throws",
         new OrExpr(clock(x, 0, 5, false), new OrExpr(clock(0, x, -1, false), failing()))},
        {"inner left throws",
         new OrExpr(new OrExpr(clock(0, x, -1, false), failing()), clock(x, 0, 5, false))},
        {"under a conjunction",
         new AndExpr(clock(x, 0, 9, false), new OrExpr(clock(x, 0, 5, false), failing()))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The throwing state stands in the middle, so the exception arrives when one state has
        // been filtered and another is still waiting.
        std::list<GlobalState*> states = {state({}, 1), state({}, 2), state({}, 3)};
        try {
            row.formula->filter(states);
            ADD_FAILURE() << "no exception";
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Division by zero");
            EXPECT_EQ(error.getExpression(), 7u);
        }
        if (PoolAccounting::kActive) {
            // After the exception the list must still own every live state: a copy left outside it
            // would make the count larger, and a state released but still listed would make it
            // smaller.
            EXPECT_EQ(pools.outstanding(), static_cast<int>(states.size()));
        }
        releaseAll(states);
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// For each valuation inside the original zone exactly one of the formula and its negation must
// hold. Overlapping parts within one result do no harm, since a point counts as soon as any state
// contains it.
TEST_F(FormulaFilter, FormulaAndNegationSplitEveryValuation) {
    auto is = [&](int32_t value) { return discrete(compareInteger(n, Compare::Equal, value)); };
    auto both = [](TCTLExpressionHandle a, TCTLExpressionHandle b) { return conjoin(a, b); };
    struct Row {
        const char* name;
        TCTLExpressionHandle formula;
    };
    const std::vector<Row> rows = {
        {"x <= 3 and y - x < 2", both(clock(x, 0, 3, false), clock(y, x, 2, true))},
        {"n == 1", is(1)},
        {"x < 2 or n == 1", new OrExpr(clock(x, 0, 2, true), is(1))},
        {"n == 0 and x > 4 or y <= 1",
         new OrExpr(new AndExpr(is(0), clock(0, x, -4, true)), clock(y, 0, 1, false))},
        {"(x <= 3 or y > 4) and (x - y <= 1 or n != 0)",
         new AndExpr(new OrExpr(clock(x, 0, 3, false), clock(0, y, -4, true)),
                     new OrExpr(clock(x, y, 1, false),
                                discrete(compareInteger(n, Compare::NotEqual, 0))))},
        {"x - y < 1 or y < 3 or x >= 5",
         new OrExpr(new OrExpr(clock(x, y, 1, true), clock(y, 0, 3, true)),
                    clock(0, x, -5, false))},
    };
    // The second zone adds bounds on the differences x - y and y - x, so that formulas comparing
    // the two clocks are cut against slanted edges too.
    const std::vector<std::vector<constraint_t>> zones = {
        {atMost(x, 0, 6), atMost(y, 0, 6)},
        {atMost(x, 0, 6), atMost(y, 0, 6), atMost(x, y, 2), below(y, x, 3)},
    };
    for (const Row& row : rows) {
        TCTLExpressionHandle negation = row.formula->negate();
        for (const auto& zone : zones) {
            for (int32_t value : {0, 1}) {
                SCOPED_TRACE(std::string(row.name) + ", n = " + std::to_string(value));
                GlobalState* original = state(zone, value);
                // Filtering cuts or releases the states it is given, so each side gets its own
                // copy and the original zone stays intact to decide which points count.
                std::list<GlobalState*> holds = {original->copy()};
                std::list<GlobalState*> fails = {original->copy()};
                row.formula->filter(holds);
                negation->filter(fails);
                int inside = 0;
                // Steps of a half from 0 to 7 reach points on the integer bounds as well as
                // between them, which tells strict bounds from weak ones. Points past 6 lie
                // outside both zones and are skipped.
                for (int xHalves = 0; xHalves <= 14; ++xHalves) {
                    for (int yHalves = 0; yHalves <= 14; ++yHalves) {
                        std::vector<int> point = {xHalves, yHalves};
                        if (!containsHalves(original->zone(), point)) continue;
                        ++inside;
                        EXPECT_NE(anyContains(holds, point), anyContains(fails, point))
                            << "x = " << xHalves / 2.0 << ", y = " << yHalves / 2.0;
                    }
                }
                // Guards against a loop that passes because it tested next to nothing. The first
                // zone holds 13 * 13 = 169 of the points and the second 105.
                EXPECT_GT(inside, 50);
                releaseAll(holds);
                releaseAll(fails);
                original->release();
            }
        }
    }
}

}  // namespace
