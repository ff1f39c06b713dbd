/*
 * Checks the type checker on locations, cost rates, instance arguments, properties and the updates
 * that belong to the whole system. Most tests load model text through CheckedModel and compare its
 * complete error list, in order, with the expected findings. Where text is not enough, a cost
 * symbol is added to the global frame and a location or property is built by hand, then given to a
 * TypeChecker over the same system. Errors found that way join those of the loading in one growing
 * list, so a later comparison also covers earlier steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

constexpr const char* kClocks = "clock x, y; int i; chan c;";

// ---- locations ----------------------------------------------------------------

Findings invariantErrors(const std::string& invariant) {
    // The text becomes the invariant of the only location, and may use the clocks x and y, the
    // integer i and the channel c.
    CheckedModel model(std::string(kClocks) + " process P() { state A { " + invariant +
                       " }; init A; } system P;");
    return model.errors();
}

TEST(Locations, InvariantsMustBeInvariantsFreeOfSideEffects) {
    // Upper bounds on clocks and conditions on integers may be joined with &&, but a lower bound
    // is only a guard, and a disjunction over clocks is only a constraint. x + y fails while being
    // typed, so no complaint about the invariant follows. The last row types correctly and is
    // refused because it assigns i.
    const struct {
        const char* invariant;
        Findings errors;
    } rows[] = {
        {"x <= 5 && i > 2", {}},
        {"x > 5", {"Expression of type guard cannot be used as an invariant @ x > 5"}},
        {"x <= 5 || y <= 3", {"Expression of type constraint cannot be used as an invariant @ x <= 5 || y <= 3"}},
        {"x - y", {"Expression of type diff cannot be used as an invariant @ x - y"}},
        {"x + y < 3", {"Invalid operands to binary operator @ x + y"}},
        {"x < (i = 3)", {"Invariant must be side effect free @ x < (i = 3)"}},
    };
    for (const auto& row : rows) EXPECT_EQ(invariantErrors(row.invariant), row.errors) << row.invariant;
}

TEST(Locations, AnInvariantWithoutRatesStaysTheSameExpression) {
    CheckedModel model(std::string(kClocks) + " process P() { state A { x <= 5 }; init A; } system P;");
    const VORN::location_t& location = model.system.getTemplates().front().locations.front();
    // With no rate to take out, nothing is rebuilt: the expression keeps its type, whereas a
    // conjunction joined anew by the checker has type UNKNOWN.
    EXPECT_EQ(location.invariant.toString(), "x <= 5");
    EXPECT_EQ(kindName(location.invariant.getType()), "INVARIANT");
    EXPECT_TRUE(location.costRate.empty());
}

// Cost variables cannot be declared in model text: the cost symbol is added
// to the record by hand, and the location is made through the record.
class CostRates : public ::testing::Test {
protected:
    // The symbols must be in the global frame before a test parses text such as cost' == 2, since
    // names are looked up there. The second one, other, has the same type and lets a test write
    // two different rates.
    CostRates() : model(std::string(kClocks) + " process P() { state A; init A; } system P;") {
        model.system.getGlobals().frame.addSymbol("cost", typedesc_t::COST, nullptr);
        model.system.getGlobals().frame.addSymbol("other", typedesc_t::COST, nullptr);
        automaton = &model.system.getTemplates().front();
    }

    // Checks a new location whose invariant is the text.
    VORN::location_t& check(const std::string& invariant) {
        const expression_t parsed = model.expression(invariant);
        // A fatal assertion is only allowed in functions returning void, so this one records the
        // failure and goes on.
        EXPECT_FALSE(parsed.empty()) << invariant;
        // The counter gives each location a name of its own, L1, L2 and so on, so one test can
        // check several in the same template.
        VORN::location_t* location = model.system.newLocation(automaton, "L" + std::to_string(++count), parsed);
        VORN::TypeChecker checker(&model.system);
        // The handler is called directly instead of traversing the system, so just the new
        // location is judged.
        checker.onLocation(*location);
        return *location;
    }

    CheckedModel model;
    VORN::automaton_t* automaton = nullptr;
    int count = 0;
};

TEST_F(CostRates, TheFirstRateIsSplitOffTheInvariant) {
    // The conjunction is taken apart: x <= 5 stays as the invariant, and the 2 compared with cost'
    // becomes the rate.
    VORN::location_t& both = check("x <= 5 && cost' == 2");
    EXPECT_EQ(both.invariant.toString(), "x <= 5");
    EXPECT_EQ(both.costRate.toString(), "2");

    // When the rate was the whole invariant, an empty expression remains, not a constant that is
    // true.
    VORN::location_t& rateOnly = check("cost' == 2");
    EXPECT_TRUE(rateOnly.invariant.empty());
    EXPECT_EQ(rateOnly.costRate.toString(), "2");

    // The rate may stand on either side of the equation and need not be constant.
    VORN::location_t& mirrored = check("i + 1 == cost' && y < 2");
    EXPECT_EQ(mirrored.invariant.toString(), "y < 2");
    EXPECT_EQ(mirrored.costRate.toString(), "i + 1");

    // Of two rates the first one read is kept, 3 here, and the second is dropped without an error.
    VORN::location_t& two = check("other' == 3 && cost' == 4");
    EXPECT_TRUE(two.invariant.empty());
    EXPECT_EQ(two.costRate.toString(), "3");
    // Covers all four locations above, as their errors would have gathered in this list.
    EXPECT_EQ(model.errors(), Findings{});
}

TEST_F(CostRates, ClockPartsAroundARateAreJoinedInANewConjunction) {
    // && groups to the left, so the tree is (x <= 5 && cost' == 2) && y <= 3. That makes x <= 5
    // the node original[0][0], used below.
    const expression_t original = model.expression("x <= 5 && cost' == 2 && y <= 3");
    VORN::location_t* location = model.system.newLocation(automaton, "J", original);
    VORN::TypeChecker checker(&model.system);
    checker.onLocation(*location);
    const expression_t& joined = location->invariant;
    EXPECT_EQ(joined.toString(), "x <= 5 && y <= 3");
    // The new conjunction is not typed again and has no place in the source: its type is UNKNOWN
    // and its span is 0 to 0. Only its parts still point into the text.
    EXPECT_EQ(joined.getType(), typedesc_t::UNKNOWN);
    EXPECT_EQ(joined.getPosition().start, 0);
    EXPECT_EQ(joined.getPosition().end, 0);
    // The parts are the original nodes, not copies.
    EXPECT_TRUE(joined[0].equal(original[0][0]));
    EXPECT_EQ(joined[0].getPosition().start, original[0][0].getPosition().start);
    EXPECT_EQ(location->costRate.toString(), "2");
}

TEST_F(CostRates, AFailingInvariantKeepsItsTextAndGetsNoRate) {
    VORN::location_t& effect = check("x < (i = 3) && cost' == 2");
    // The check for side effects comes out before any splitting shows: the location keeps its
    // whole invariant, rate included, and its rate stays empty.
    EXPECT_EQ(effect.invariant.toString(), "x < (i = 3) && cost' == 2");
    EXPECT_TRUE(effect.costRate.empty());
    EXPECT_EQ(model.errors(), Findings{"Invariant must be side effect free @ x < (i = 3) && cost' == 2"});
}

TEST(Locations, SplitCostRateKeepsReadingOrder) {
    CheckedModel model(std::string(kClocks) + " process P() { state A; init A; } system P;");
    model.system.getGlobals().frame.addSymbol("cost", typedesc_t::COST, nullptr);
    VORN::TypeChecker checker(&model.system);
    // Rates sit at two depths of the tree, so the walk must go left before right to return 5 ahead
    // of 6.
    const expression_t invariant = model.expression("x < 1 && (cost' == 5 && (y < 2 && cost' == 6))");
    VORN::RateSplit split;
    checker.splitCostRate(split, invariant);
    // Both clock parts are joined in the order read, and the nesting is gone. Each rate is a pair
    // of the cost symbol and its value; unlike the check of a location, the split keeps them all.
    EXPECT_EQ(split.invariant.toString(), "x < 1 && y < 2");
    ASSERT_EQ(split.rates.size(), 2u);
    EXPECT_EQ(split.rates[0].first.toString(), "cost");
    EXPECT_EQ(split.rates[0].second.toString(), "5");
    EXPECT_EQ(split.rates[1].second.toString(), "6");
}

// ---- instances ------------------------------------------------------------------

TEST(Instances, ArgumentsByParameterKind) {
    // The three templates differ only in how p is passed: by value, by reference and by constant
    // reference.
    const std::string declarations =
        "int v; int a[3]; int[0,3] r3; int[0,4] r4; const int K = 2;"
        " process T(int p) { state A; init A; }"
        " process R(int &p) { state A; init A; }"
        " process C(const int &p) { state A; init A; }";
    // A value must be constant, so v is refused while K + 1 passes. A reference needs something
    // assignable whose index is constant: a[2] passes, a[v] and 3 do not. A constant reference
    // also takes a[v]. Changing a variable in an argument is refused for value and constant
    // reference alike, and a reference demands equal ranges, so an int[0,3] cannot stand for a
    // plain int.
    const struct {
        const char* instance;
        Findings errors;
    } rows[] = {
        {"I = T(v);", {"Constant expected @ v"}},
        {"I = T(K + 1);", {}},
        {"I = R(a[v]);", {"Incompatible argument @ a[v]"}},
        {"I = R(a[2]);", {}},
        {"I = R(v);", {}},
        {"I = R(3);", {"Reference parameter requires left value argument @ 3"}},
        {"I = C(a[v]);", {}},
        {"I = C(v = 1);", {"Argument must be side effect free @ v = 1"}},
        {"I = T(v++);", {"Argument must be side effect free @ v++"}},
        {"I = R(r3);", {"Range of argument does not match range of formal parameter @ r3"}},
    };
    for (const auto& row : rows) {
        CheckedModel model(declarations + " " + row.instance + " system I;");
        EXPECT_EQ(model.errors(), row.errors) << row.instance;
    }
}

// ---- properties --------------------------------------------------------------------

class Properties : public ::testing::Test {
protected:
    Properties() : model(std::string(kClocks) + " int j; process P() { state A; init A; } system P;") {
        model.system.getGlobals().frame.addSymbol("cost", typedesc_t::COST, nullptr);
    }

    // Operands are parsed in the scope of the loaded model, where cost has been added by the
    // constructor. A parse that yields nothing is recorded as a failure.
    expression_t operand(const std::string& text) {
        const expression_t parsed = model.expression(text);
        EXPECT_FALSE(parsed.empty()) << text;
        return parsed;
    }
    expression_t unary(int32_t kind, const std::string& text) {
        const expression_t body = operand(text);
        // The node takes the span of its operand and is left with type UNKNOWN, since typing it is
        // the checker's work.
        return expression_t::createUnary(body.getPosition(), kind, body, typedesc_t::UNKNOWN);
    }
    expression_t leadsTo(const std::string& left, const std::string& right) {
        // The operands are parsed in separate statements because the order in which function
        // arguments are evaluated is not fixed.
        const expression_t from = operand(left);
        const expression_t to = operand(right);
        return expression_t::createBinary(VORN::position_t{from.getPosition().start, to.getPosition().end},
                                          kind_t::LEADSTO, from, to, typedesc_t::UNKNOWN);
    }
    Findings validate(const expression_t& property) {
        VORN::TypeChecker checker(&model.system);
        checker.validateProperty(property);
        // Returns everything recorded in the model so far, including errors from parsing the
        // operands.
        return model.errors();
    }

    CheckedModel model;
};

TEST_F(Properties, ConstraintsPass) {
    // Properties accept more than invariants do: a lower bound such as x > 3 and a disjunction
    // over clocks both pass.
    EXPECT_EQ(validate(unary(kind_t::EF, "x > 3")), Findings{});
    EXPECT_EQ(validate(unary(kind_t::AG, "i < 5")), Findings{});
    EXPECT_EQ(validate(unary(kind_t::EG, "x != y || i == 1")), Findings{});
    EXPECT_EQ(validate(leadsTo("i == 1", "x - y <= 2")), Findings{});
    const expression_t deadlock = expression_t::createDeadlock(VORN::position_t{0, 0});
    // The deadlock operand is assembled by hand, and its negation starts out untyped like the
    // other nodes.
    const expression_t notDeadlock =
        expression_t::createUnary(deadlock.getPosition(), kind_t::NOT, deadlock, typedesc_t::UNKNOWN);
    EXPECT_EQ(validate(expression_t::createUnary(deadlock.getPosition(), kind_t::AG, notDeadlock,
                                                 typedesc_t::UNKNOWN)),
              Findings{});
}

TEST_F(Properties, EveryOperandMustBeAConstraint) {
    // A difference of clocks is a number, not a condition that holds or fails.
    EXPECT_EQ(validate(unary(kind_t::AF, "x - y")), Findings{"Property must be a constraint @ x - y"});
}

TEST_F(Properties, RateEquationsAreNoConstraints) {
    // The same equation is accepted within an invariant, where it sets a rate instead of being
    // tested.
    EXPECT_EQ(validate(unary(kind_t::EF, "cost' == 2")), Findings{"Property must be a constraint @ cost' == 2"});
}

TEST_F(Properties, BothSidesOfALeadsToAreJudged) {
    // A failure on the left does not end the check, so the right side gets its own error.
    EXPECT_EQ(validate(leadsTo("x - y", "cost' == 1")),
              (Findings{"Property must be a constraint @ x - y", "Property must be a constraint @ cost' == 1"}));
}

TEST_F(Properties, ASideEffectIsReportedAndTheConstraintStillJudged) {
    // Adding the assigned value to a clock types correctly, as the empty error list confirms, so
    // both findings below come from the property check.
    const expression_t body = operand("(j = 1) + x");
    ASSERT_EQ(model.errors(), Findings{});
    const expression_t property = expression_t::createUnary(body.getPosition(), kind_t::EF, body, typedesc_t::UNKNOWN);
    EXPECT_EQ(validate(property), (Findings{"Property must be side effect free @ (j = 1) + x",
                                            "Property must be a constraint @ (j = 1) + x"}));
}

TEST_F(Properties, AnOperandThatFailsToTypeEndsTheCheck) {
    // Typed once when loaded and once more by the property check, which then
    // says nothing of its own.
    EXPECT_EQ(validate(unary(kind_t::EF, "x + y > 1")),
              (Findings{"Invalid operands to binary operator @ x + y", "Invalid operands to binary operator @ x + y"}));
}

// ---- the frame -------------------------------------------------------------------

TEST(Frame, BeforeAndAfterUpdatesAreTypedWhileTheCheckerIsConstructed) {
    // Text is parsed in a separate step here, so that the test itself decides when the checker is
    // made and when it walks the system.
    CheckedModel model;
    // Two faults are planted: x + y adds two clocks, and the range of r has its lower end, 5,
    // above its upper end, 3.
    model.parse(
        "clock x, y; int i; int[5,3] r; before_update { x + y } after_update { i = 2 }"
        " process P() { state A; init A; } system P;");
    ASSERT_EQ(model.errors(), Findings{});
    VORN::TypeChecker checker(&model.system);
    // Only the updates are typed: the range of r waits for the traversal.
    EXPECT_EQ(model.errors(), Findings{"Invalid operands to binary operator @ x + y"});
    // The valid update has been given its type by the constructor alone, before any traversal.
    EXPECT_EQ(kindName(model.system.getAfterUpdate().getType()), "INT");
    // The walk adds the range error, reported at the upper end, and does not report the update a
    // second time.
    model.system.traverse(checker);
    EXPECT_EQ(model.errors(), (Findings{"Invalid operands to binary operator @ x + y", "Invalid integer range @ 3"}));
}

TEST(Frame, TheOnlyWarningIsThatAnExpressionHasNoEffect) {
    // Holds one mistake of each sort: a lower bound as invariant, an inequality on a clock as
    // guard, and an update that merely reads i.
    CheckedModel model(
        "clock x; int i; process P() { state A { x > 1 }; init A; trans A -> A { guard x != 1; assign i; }; }"
        " system P;");
    EXPECT_EQ(model.errors(), (Findings{"Expression of type guard cannot be used as an invariant @ x > 1",
                                        "Expression of type constraint cannot be used as a guard @ x != 1"}));
    // Warnings are kept in a list of their own, so the update without effect does not appear among
    // the errors.
    EXPECT_EQ(model.warnings(), Findings{"Expression does not have any effect @ i"});
}

}  // namespace
}  // namespace typecheck_test
