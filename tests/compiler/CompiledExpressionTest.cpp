// Compiled expressions run on states: the values and the errors they give.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "model/RuntimeError.h"
#include "tests/compiler/CompiledModel.h"

using namespace model;
using namespace compiler;
using base::Bug;

namespace compiler_test {
namespace {

// The additions come after kGlobals, so the addresses listed for the common declarations stay as
// they are. The narrow range of n3 lets an increment leave it at 4, and d1 and d2 nest an array
// and a record so that comparisons cross more than one level.
const std::string kDeclarations =
    kGlobals + "int[0,3] n3; struct { int k[3]; struct { int u; int v; } inner; } d1, d2;";

using Values = std::vector<std::pair<std::string, int32_t>>;

struct RunRow {
    std::string expression;
    // Integers not named here keep their initial value, because the test resets the state before
    // it applies these.
    Values before;      // integers set before the run
    std::string outcome;  // "value <v>", or "error <message>" raised at the expression's start
    // Left empty, nothing but the outcome is checked.
    Values after = {};  // integers expected after the run
};

// Turns a run into text, so that values and errors fit one table column. The expression is
// compiled outside the try block: a failure to compile escapes to the test and is not taken for a
// run-time error of the row.
std::string outcomeOf(CompiledModel& compiled, const VORN::expression_t& expression) {
    const ExpressionHandle runnable = compiled.compiler->makeExpression(expression);
    // The cast tells byte code from a plain variable or constant, which has no program to run and
    // is evaluated directly.
    auto* code = dynamic_cast<ProgramExpression*>(runnable.get());
    try {
        if (code == nullptr) return "value " + std::to_string(runnable->evaluate(compiled.state));
        // A compiled expression leaves exactly its one value on the stack.
        const int32_t top = code->program()->run(compiled.state, code->start());
        EXPECT_EQ(top, 1);
        return "value " + std::to_string(code->program()->stackWord(static_cast<uint32_t>(top)));
    } catch (const CannotEvaluateExpression& failure) {
        // The position expected is that of the whole expression, even where only a part such as n
        // / m fails.
        EXPECT_EQ(failure.getExpression(), static_cast<uint32_t>(expression.getPosition().start));
        return std::string("error ") + failure.what();
    }
}

// Pairs values with fields in order, so r1 with {1, 2, 0} gives r1.f = 1, r1.g = 2 and r1.h = 0.
// At most three values may be passed, one for each name in the table.
Values recordValues(const std::string& name, std::vector<int32_t> values) {
    static const char* const fields[] = {".f", ".g", ".h"};
    Values named;
    for (size_t k = 0; k < values.size(); ++k) named.emplace_back(name + fields[k], values[k]);
    return named;
}

Values join(Values first, const Values& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Fills the five slots of a nested record. The parameter sets k[2], the third of them, so two
// records made with 5 and 6 differ in the middle and agree again in the slots after it.
Values nested(const std::string& name, int32_t lastElement) {
    return {{name + ".k[0]", 1}, {name + ".k[1]", 2}, {name + ".k[2]", lastElement},
            {name + ".inner.u", 3}, {name + ".inner.v", 4}};
}

TEST(CompiledExpression, RunsGiveTheseValuesAndErrors) {
    const Values sameRecords = join(recordValues("r1", {1, 2, 0}), recordValues("r2", {1, 2, 0}));
    // These differ in f and g but agree in h, the reverse of lastSlotDiffers, so a comparison that
    // kept the result of just its first or last slot would fail a row.
    const Values otherRecords = join(recordValues("r1", {1, 2, 0}), recordValues("r2", {3, 3, 0}));
    const Values lastSlotDiffers = join(recordValues("r1", {1, 2, 0}), recordValues("r2", {1, 2, 7}));
    // The 7 separates the two uses of a forall: stored into b it becomes 1, stored into n it stays
    // 7.
    const Values a17 = {{"a[0]", 1}, {"a[1]", 7}};
    // With n left at 0, (n == 0 ? r1 : r2) picks r1, whose 1 differs from the 3 in r2; with the
    // condition n == 1 it picks r2, which equals itself. The 9 in a[3] lies outside int[0,2] and
    // must not count. Starting from 2, n3++ yields the old value 2 and ++n3 the new value 3, and
    // both leave 3 in the state.
    const RunRow rows[] = {
        // Records compare slot by slot.
        {"r1 == r2", otherRecords, "value 0"},
        {"r1 == r2", sameRecords, "value 1"},
        {"r1 == r2", lastSlotDiffers, "value 0"},
        {"r1 != r2", otherRecords, "value 1"},
        {"r1 != r2", sameRecords, "value 0"},
        {"r1 != r2", lastSlotDiffers, "value 1"},
        {"d1 == d2", join(nested("d1", 5), nested("d2", 5)), "value 1"},
        {"d1 == d2", join(nested("d1", 5), nested("d2", 6)), "value 0"},
        {"d1 != d2", join(nested("d1", 5), nested("d2", 6)), "value 1"},
        {"(n == 0 ? r1 : r2) == r2", otherRecords, "value 0"},
        {"(n == 1 ? r1 : r2) == r2", otherRecords, "value 1"},
        // What is stored into a bool is 0 or 1.
        {"b = c ? true : n", {{"c", 0}, {"n", 5}}, "value 1", {{"b", 1}}},
        {"b = forall (i : int[0,1]) a[i]", a17, "value 1", {{"b", 1}}},
        {"b = (n < 3)", {{"n", 2}}, "value 1", {{"b", 1}}},
        {"b *= 5", {{"b", 1}}, "value 1", {{"b", 1}}},
        // A quantifier used as a number keeps its last instance's value.
        {"n = forall (i : int[0,1]) a[i]", a17, "value 7", {{"n", 7}}},
        {"n = exists (i : int[0,1]) a[i] == 9", a17, "value 0", {{"n", 0}}},
        {"exists (i : int[0,2]) a[i] > 0", {{"a[3]", 9}}, "value 0"},
        {"exists (i : int[0,2]) a[i] > 0", {{"a[0]", 3}}, "value 1"},
        {"exists (i : int[0,2]) a[i] > 0", {{"a[1]", -1}, {"a[2]", 5}}, "value 1"},
        {"exists (i : int[0,2]) a[i] > 0", {{"a[1]", -1}}, "value 0"},
        {"forall (i : int[0,2]) a[i] > 0", {{"a[0]", 1}, {"a[1]", 1}, {"a[2]", 1}}, "value 1"},
        {"forall (i : int[0,2]) a[i] > 0", {{"a[0]", 1}, {"a[2]", 1}}, "value 0"},
        {"forall (i : int[3,3]) a[i] > 0", {{"a[3]", 1}}, "value 1"},
        {"forall (i : int[3,3]) a[i] > 0", {}, "value 0"},
        // Errors, at the expression's start; the state keeps its value.
        {"n3++", {{"n3", 3}}, "error Assignment is out of range", {{"n3", 3}}},
        {"n3++", {{"n3", 2}}, "value 2", {{"n3", 3}}},
        {"++n3", {{"n3", 2}}, "value 3", {{"n3", 3}}},
        {"a[n]", {{"n", 4}}, "error Array index out of range"},
        {"a[n]", {{"n", 3}, {"a[3]", 6}}, "value 6"},
        // Short-circuits and the conditional skip what they do not need.
        {"b || n / m > 0", {{"b", 1}}, "value 1"},
        {"b && n / m > 0", {}, "value 0"},
        {"c ? n / m : 1", {}, "value 1"},
        {"b || n / m > 0", {}, "error Division by zero"},
    };
    CompiledModel compiled(kDeclarations);
    compiled.layOut();
    for (const RunRow& row : rows) {
        std::string trace = row.expression;
        for (const auto& [name, value] : row.before) trace += ", " + name + " = " + std::to_string(value);
        SCOPED_TRACE(trace);
        // The rows share one state, so what an earlier row wrote has to be undone before this
        // row's values are set.
        compiled.reset();
        for (const auto& [name, value] : row.before) compiled.integer(name) = value;
        EXPECT_EQ(outcomeOf(compiled, compiled.parse(row.expression)), row.outcome);
        for (const auto& [name, value] : row.after) EXPECT_EQ(compiled.integer(name), value) << name;
    }
}

TEST(CompiledExpression, AQuantifierOverOneValueCompilesOneInstance) {
    CompiledModel compiled(kGlobals);
    compiled.layOut();
    compiled.compiler->makeExpression(compiled.parse("forall (i : int[3,3]) a[i] > 0"));
    const Program& program = *compiled.compiler->program();
    int jumps = 0;
    // Steps over each opcode together with its operands; otherwise an operand that happened to
    // equal the number of JMPZ would be counted as a jump.
    for (int32_t index = 0; index < program.size(); index += 1 + Program::operandCount(program.word(index)))
        jumps += program.word(index) == Opcode::JMPZ ? 1 : 0;
    // A single instance has no later one to skip, so no conditional jump is needed.
    EXPECT_EQ(jumps, 0);
}

// A quantifier whose range comes out empty (its bound is a template
// parameter the type checker could not evaluate) still has a value: forall
// holds, exists does not. Built by hand, since the checker refuses such a
// range where it can see it.
TEST(CompiledExpression, AQuantifierOverNoValueHasTheValueOfNone) {
    CompiledModel compiled(kGlobals);
    compiled.layOut();
    constexpr VORN::position_t at{0, 0};
    auto number = [&](int32_t value) { return VORN::expression_t::createConstant(at, value); };
    VORN::scope_t bound = VORN::scope_t::create();
    // The upper bound -1 lies below the lower bound 0, which makes the range empty.
    const VORN::symbolref_t i = bound.addSymbol("i", VORN::typedesc_t::createInteger(number(0), number(-1)), nullptr);
    const VORN::expression_t variable = VORN::expression_t::createIdentifier(at, i);
    // False for 0 and for -1, so a forall that wrongly ran an instance at either bound would give
    // 0 instead of 1.
    const VORN::expression_t body =
        VORN::expression_t::createBinary(at, VORN::kind_t::GT, variable, number(100), VORN::typedesc_t::BOOL);
    for (const auto& [kind, value] : {std::pair{VORN::kind_t::FORALL, 1}, std::pair{VORN::kind_t::EXISTS, 0}}) {
        const VORN::expression_t quantifier =
            VORN::expression_t::createBinary(at, kind, variable, body, VORN::typedesc_t::BOOL);
        EXPECT_EQ(compiled.compiler->makeExpression(quantifier)->evaluate(compiled.state), value);
        // In a sum the one value is where the sum expects it.
        const VORN::expression_t sum =
            VORN::expression_t::createBinary(at, VORN::kind_t::PLUS, number(10), quantifier, VORN::typedesc_t::INT);
        // Expects 11 for forall and 10 for exists; a quantifier that left no value, or more than
        // one, would upset the addition.
        EXPECT_EQ(compiled.compiler->makeExpression(sum)->evaluate(compiled.state), 10 + value);
    }
}

TEST(CompiledExpression, ANameWithoutScopeNodeIsAnInternalFault) {
    CompiledModel compiled(kGlobals);
    compiled.layOut();
    constexpr VORN::position_t at{0, 0};
    // This scope is separate from the model's, so the compiler's scope tree has no node for its
    // symbol.
    VORN::scope_t elsewhere = VORN::scope_t::create();
    const VORN::symbolref_t stray = elsewhere.addSymbol("stray", VORN::typedesc_t::INT, nullptr);
    const VORN::expression_t name = VORN::expression_t::createIdentifier(at, stray);
    const VORN::expression_t sum = VORN::expression_t::createBinary(
        at, VORN::kind_t::PLUS, name, VORN::expression_t::createConstant(at, 1), VORN::typedesc_t::INT);
    // The bare name and the sum are both tried, so the lookup has to fail alike for a name alone
    // and for one inside a larger expression.
    for (const VORN::expression_t& expression : {name, sum}) {
        try {
            compiled.compiler->makeExpression(expression);
            // Unlike FAIL, this does not return from the test, so the remaining checks still run.
            ADD_FAILURE() << "compiled";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "No scope node for stray");
        }
        // The range query reports the same stray name with its own exception type, whereas the two
        // collectors below let Bug through.
        EXPECT_THROW(compiled.analyser().getRange(expression), UndefinedRangeException);
    }
    std::set<PossibleIndex> indices;
    EXPECT_THROW(compiled.analyser().collectPossibleIndex(name, indices), Bug);
    std::set<int32_t> reads;
    EXPECT_THROW(compiled.analyser().collectReads(sum, reads), Bug);
    // Nothing was compiled successfully here, so any word in the program would be a remnant of the
    // failed sum.
    EXPECT_EQ(compiled.compiler->program()->size(), 0);
}

}  // namespace
}  // namespace compiler_test
