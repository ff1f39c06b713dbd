// State formulas: comparisons with clocks become zone constraints carrying
// the clocks they may compare and their bound's range, conjunctions of them
// one ClockExpr, discrete parts tests, and `deadlock` the deadlock atom.
// Bounds that can never enter a zone are refused with the position of their
// comparison, and no formula grows past the part limit.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "model/ClockExpr.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "model/TCTLExpressionAdaptor.h"
#include "search/deadlock/DeadlockExpr.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/ThrownBy.h"
#include "zones/Cdd.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Clock numbers: x 1, y 2, cc[0] to cc[2] 3 to 5.
const std::string kFormulaModel =
    "clock x, y; clock cc[3]; bool b; int[0,10] n; int[0,2000000000] nb;\n"
    "process P() { state A; init A; } system P;";

std::string setText(const std::set<int32_t>& values) {
    std::string text = "{";
    for (int32_t value : values) {
        if (text.size() > 1) text += ' ';
        text += std::to_string(value);
    }
    return text + "}";
}

// The structure of a formula, its expressions evaluated on the state: a
// constraint is (i, j, bound, < or <=, clocks of i, clocks of j, range),
// a bound negated at run time written -(value).
std::string describe(TCTLExpression& formula, PublicState* state) {
    std::ostringstream out;
    if (const auto* clocks = dynamic_cast<ClockExpr*>(&formula)) {
        out << "clock[";
        for (size_t k = 0; k < clocks->constraints().size(); ++k) {
            const ClockConstraint& c = clocks->constraints()[k];
            out << (k > 0 ? " " : "") << '(' << c.i->evaluate(state) << ',' << c.j->evaluate(state) << ',';
            if (const auto* product = dynamic_cast<Product*>(c.bound.get())) {
                auto* minusOne = dynamic_cast<Constant*>(product->left().get());
                const bool fresh = minusOne != nullptr && minusOne != Compiler::getConstant(-1).get() &&
                                   minusOne->evaluate(state) == -1;
                out << (fresh ? "-(" : "?(") << product->right()->evaluate(state) << ')';
            } else {
                out << c.bound->evaluate(state);
            }
            out << ',' << (c.strict ? "<" : "<=") << ',' << setText(c.clocksOfI) << ',' << setText(c.clocksOfJ)
                << ",[" << c.lower << ',' << c.upper << "])";
        }
        out << ']';
    } else if (const auto* both = dynamic_cast<AndExpr*>(&formula)) {
        out << "and(" << describe(*both->left(), state) << ", " << describe(*both->right(), state) << ')';
    } else if (const auto* either = dynamic_cast<OrExpr*>(&formula)) {
        out << "or(" << describe(*either->left(), state) << ", " << describe(*either->right(), state) << ')';
    } else if (const auto* test = dynamic_cast<TCTLExpressionAdaptor*>(&formula)) {
        Expression* expression = test->expression().get();
        out << (dynamic_cast<const Variable*>(expression) != nullptr   ? "test var"
                : dynamic_cast<const Constant*>(expression) != nullptr ? "test const "
                                                                         : "test code ")
            << (dynamic_cast<const Variable*>(expression) != nullptr ? "" : std::to_string(expression->evaluate(state)));
    } else if (dynamic_cast<search::CDDDeadlockExpr*>(&formula) != nullptr) {
        out << "deadlock";
    } else {
        out << "?";
    }
    return out.str();
}

// The formula model compiled, with the diagram package running for the
// deadlock atom; b = 1, n = 2 on the state.
class Formulas : public ::testing::Test {
protected:
    void SetUp() override {
        compiled = std::make_unique<CompiledSystem>(kFormulaModel);
        compiled->system->prepare();
        ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
        zones::ddAddClocks(ClockInfo::size());
        compiled->integer("b") = 1;
        compiled->integer("n") = 2;
    }

    void TearDown() override {
        // Atoms of the package go before it is shut down.
        compiled.reset();
        zones::ddDone();
    }

    std::string compile(const std::string& text) {
        const TCTLExpressionHandle formula = compiled->compiler->compileTCTLExpression(compiled->parse(text));
        return describe(*formula, compiled->state);
    }

    std::unique_ptr<CompiledSystem> compiled;
};

TEST_F(Formulas, StructuresBuilt) {
    const std::string rows[][2] = {
        {"x < 5", "clock[(1,0,5,<,{1},{},[5,5])]"},
        {"x >= 3", "clock[(0,1,-(3),<=,{},{1},[-3,-3])]"},
        {"x < 5 && y > 2", "clock[(1,0,5,<,{1},{},[5,5]) (0,2,-(2),<,{},{2},[-2,-2])]"},
        {"b && x < 5", "and(test var, clock[(1,0,5,<,{1},{},[5,5])])"},
        {"!(x < 5)", "clock[(0,1,-(5),<=,{},{1},[-5,-5])]"},
        {"!(x < 5 && y < 2)", "or(clock[(0,1,-(5),<=,{},{1},[-5,-5])], clock[(0,2,-(2),<=,{},{2},[-2,-2])])"},
        {"x == 5", "clock[(1,0,5,<=,{1},{},[5,5]) (0,1,-(5),<=,{},{1},[-5,-5])]"},
        {"x != 5", "or(clock[(1,0,5,<,{1},{},[5,5])], clock[(0,1,-(5),<,{},{1},[-5,-5])])"},
        {"5 != x", "or(clock[(0,1,-5,<,{},{1},[-5,-5])], clock[(1,0,-(-5),<,{1},{},[5,5])])"},
        {"x - y == 2", "clock[(1,2,2,<=,{1},{2},[2,2]) (2,1,-(2),<=,{2},{1},[-2,-2])]"},
        {"forall (i : int[0,2]) cc[i] <= 4",
         "clock[(3,0,4,<=,{3},{},[4,4]) (4,0,4,<=,{4},{},[4,4]) (5,0,4,<=,{5},{},[4,4])]"},
        {"exists (i : int[0,1]) x > i", "or(clock[(0,1,-(0),<,{},{1},[0,0])], clock[(0,1,-(1),<,{},{1},[-1,-1])])"},
        {"x < n", "clock[(1,0,2,<,{1},{},[0,10])]"},
        {"n > 0", "test code 1"},
        {"b || x > 2", "or(test var, clock[(0,1,-(2),<,{},{1},[-2,-2])])"},
        // A bool compared with a clock is the number 0 or 1.
        {"x > true", "clock[(0,1,-(1),<,{},{1},[-1,-1])]"},
        {"x >= b", "clock[(0,1,-(1),<=,{},{1},[-1,0])]"},
        // The mirrored range of the whole int range saturates.
        {"x > n * 1000000000", "clock[(0,1,-(2000000000),<,{},{1},[-2147483647,2147483647])]"},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(compile(text), expected);
    }
}

TEST_F(Formulas, TheDeadlockAtom) {
    // Only properties parse the word; the atom is built as the property
    // parser builds it.
    const VORN::expression_t deadlock = VORN::expression_t::createDeadlock({0, 0});
    const TCTLExpressionHandle atom = compiled->compiler->compileTCTLExpression(deadlock);
    EXPECT_EQ(describe(*atom, compiled->state), "deadlock");
    const VORN::expression_t either = VORN::expression_t::createBinary(
        {0, 0}, VORN::kind_t::OR, deadlock, compiled->parse("x > 2"), VORN::typedesc_t::CONSTRAINT);
    EXPECT_EQ(describe(*compiled->compiler->compileTCTLExpression(either), compiled->state),
              "or(deadlock, clock[(0,1,-(2),<,{},{1},[-2,-2])])");
}

// A formula's parts are its constraints, tests and deadlock atoms, so that a
// formula and its negation count alike: 10,000 constraints pass, written as
// a conjunction or as a disjunction, negated or not, and 10,001 do not. The
// tests count alone wherever parentheses put them, beside the constraints
// or gathered apart from them, and a quantifier over tests counts those of
// every instance.
TEST_F(Formulas, NoFormulaPassesTheLimitOfParts) {
    const std::string tooLarge = "RuntimeError: State formula too large (more than 10000 parts)";
    const std::string rows[][2] = {
        {"forall (i : int[0,9999]) x <= i", "nothing"},
        {"forall (i : int[0,10000]) x <= i", tooLarge},
        {"exists (i : int[0,9999]) x > i", "nothing"},
        {"exists (i : int[0,10000]) x > i", tooLarge},
        {"!(forall (i : int[0,9999]) x <= i)", "nothing"},
        {"!(forall (i : int[0,10000]) x <= i)", tooLarge},
        {"(exists (i : int[0,9998]) x > i) || n > 0", "nothing"},
        {"!((exists (i : int[0,9998]) x > i) || n > 0)", "nothing"},
        {"!((exists (i : int[0,9999]) x > i) || n > 0)", tooLarge},
        // x != i is two constraints.
        {"exists (i : int[0,4999]) x != i", "nothing"},
        {"exists (i : int[0,5000]) x != i", tooLarge},
        {"exists (i : int[0,2147483646]) x > i", tooLarge},
        {"(forall (i : int[0,9997]) x <= i) && (n != 1 && n != 2)", "nothing"},
        {"((forall (i : int[0,9997]) x <= i) && n != 1) && n != 2", "nothing"},
        {"(forall (i : int[0,9998]) x <= i) && (n != 1 && n != 2)", tooLarge},
        {"((forall (i : int[0,9998]) x <= i) && n != 1) && n != 2", tooLarge},
        {"!((forall (i : int[0,9998]) x <= i) && (n != 1 && n != 2))", tooLarge},
        {"(forall (i : int[0,9998]) x <= i) && !(b || n > 2)", tooLarge},
        {"(forall (i : int[0,9998]) x <= i) && (forall (k : int[0,1]) n != k)", tooLarge},
        {"forall (k : int[0,9999]) n != k", "nothing"},
        {"forall (k : int[0,10000]) n != k", tooLarge},
        // Each instance counts every test of its body, also where a
        // quantifier is the body.
        {"forall (k : int[0,4999]) n != k && b", "nothing"},
        {"forall (k : int[0,5000]) n != k && b", tooLarge},
        {"exists (k : int[0,99]) exists (j : int[0,49]) n != k && n != j", "nothing"},
        {"exists (k : int[0,99]) exists (j : int[0,50]) n != k && n != j", tooLarge},
        // Past the instances a quantifier may unroll: refused for its parts
        // before any instance is made.
        {"exists (k : int[0,100000]) n == k", tooLarge},
    };
    for (const auto& row : rows) {
        // A plain reference, since clang 14 lets no lambda capture a
        // structured binding.
        const std::string& text = row[0];
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownBy([&] { compiled->compiler->compileTCTLExpression(compiled->parse(text)); }), row[1]);
    }
    const TCTLExpressionHandle wide =
        compiled->compiler->compileTCTLExpression(compiled->parse("forall (i : int[0,9999]) x <= i"));
    const auto* clocks = dynamic_cast<const ClockExpr*>(wide.get());
    ASSERT_NE(clocks, nullptr);
    EXPECT_EQ(clocks->constraints().size(), 10000u);
}

TEST_F(Formulas, ClockBoundsOutsideTheZoneRangeAreRefusedAtTheirComparison) {
    // Refused with the bound's value, or values, and the limit passed.
    const std::string rows[][2] = {
        {"x < 2000000000", "2000000000 is above the limit 536870911"},
        {"x >= 536870912", "536870912 is above the limit 536870911"},
        {"x - y > -536870912", "-536870912 is below the limit -536870911"},
        {"x <= n + 536870912", "536870912 to 536870922 is above the limit 536870911"},
    };
    for (const auto& [text, reason] : rows) {
        SCOPED_TRACE(text);
        const VORN::expression_t constant = compiled->parse(text);
        EXPECT_EQ(thrownBy([&] { compiled->compiler->compileTCTLExpression(constant); }),
                  "CannotEvaluateExpression: Clock bound out of range: " + reason + " at " +
                      std::to_string(constant.getPosition().start));
    }
    // The largest bounds compile.
    for (const char* text : {"x < 536870911", "x > -536870911", "y - x <= 536870911"})
        EXPECT_NO_THROW(compiled->compiler->compileTCTLExpression(compiled->parse(text))) << text;

    // A bound that may be in range compiles; a run that brings it out of
    // range is refused at the comparison too.
    const VORN::expression_t variable = compiled->parse("x < nb");
    const TCTLExpressionHandle formula = compiled->compiler->compileTCTLExpression(variable);
    compiled->integer("nb") = 2000000000;
    EXPECT_EQ(thrownBy([&] { formula->evaluate(compiled->state); }),
              "CannotEvaluateExpression: Clock bound out of range at " +
                  std::to_string(variable.getPosition().start));
    EXPECT_NE(variable.getPosition().start, variable[1].getPosition().start);
}

TEST_F(Formulas, TheClockPartOfAGuard) {
    Compiler& compiler = *compiled->compiler;
    EXPECT_EQ(compiler.extractClockGuard(compiled->parse("x > 2 && n == 1 && y < 3")).toString(), "x > 2 && y < 3");
    EXPECT_TRUE(compiler.extractClockGuard(compiled->parse("n == 1")).empty());
    const VORN::expression_t disjunction = compiler.extractClockGuard(compiled->parse("b || x > 2"));
    EXPECT_EQ(disjunction.toString(), "b || x > 2");
    EXPECT_NE(dynamic_cast<const OrExpr*>(compiler.compileTCTLExpression(disjunction).get()), nullptr);
}

TEST(FormulaQuantifiers, AnInvariantOverNoValueAlwaysHolds) {
    CompiledSystem compiled(
        "clock x; process Q(const int N) { state A { forall (i : int[0, N-1]) x <= i }; init A; }"
        " Q1 = Q(0); Q2 = Q(2); system Q1, Q2;");
    const auto* none = dynamic_cast<const TCTLExpressionAdaptor*>(compiled.process("Q1").location(0)->invariant().get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->expression()->evaluate(compiled.state), 1);
    const auto* two = dynamic_cast<const ClockExpr*>(compiled.process("Q2").location(0)->invariant().get());
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->constraints().size(), 2u);
}

}  // namespace
}  // namespace compiler_test
