// Evaluating byte code allocates nothing: a guard runs for every explored
// transition. This binary counts the calls of the global allocation functions
// (which is why it is a test binary of its own) and evaluates each benchmark
// program 10,000 times after one warm-up run.

#include <gtest/gtest.h>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"
#include "tests/support/CountingAllocation.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Runs each program through a ProgramExpression in both plain and optimised form. The trace text,
// the handle and the first evaluation all come before the counter is read, so allocations made by
// the set-up or by a first run are not held against the loop.
TEST(NoAllocation, GuardProgramsEvaluateWithoutAllocating) {
    constexpr int kEvaluations = 10000;
    TestModel model;
    for (bool optimising : {false, true}) {
        base::Handle<Program> program = model.program(optimising);
        for (const GuardProgram& piece : emitGuardPrograms(*program, model)) {
            SCOPED_TRACE(piece.name + (optimising ? " optimised" : " plain"));
            base::Handle<Expression> expression(new ProgramExpression(program, piece.start));
            ASSERT_EQ(expression->evaluate(model.state), piece.expected);
            const long before = testing_support::allocationCount();
            // The sum is an int32_t, so an expected value beyond 214,748 in magnitude would
            // overflow it within 10,000 additions.
            int32_t sum = 0;
            for (int k = 0; k < kEvaluations; ++k) sum += expression->evaluate(model.state);
            EXPECT_EQ(testing_support::allocationCount(), before);
            EXPECT_EQ(sum, piece.expected * kEvaluations);
        }
    }
}

// Evaluates the expression 10,000 times after one warm-up run: every run
// gives the warm-up's value, and none allocates.
void expectSameValuesWithoutAllocating(Expression& runnable, GlobalState* state) {
    constexpr int kEvaluations = 10000;
    const int32_t first = runnable.evaluate(state);
    const long allocationsBefore = testing_support::allocationCount();
    // Only evaluate runs between the two counter readings: mismatches are tallied in an int and
    // checked after the loop. A tally, unlike a sum of the values, cannot overflow whatever the
    // expression returns.
    int differing = 0;
    for (int k = 0; k < kEvaluations; ++k) differing += runnable.evaluate(state) != first ? 1 : 0;
    EXPECT_EQ(testing_support::allocationCount(), allocationsBefore);
    EXPECT_EQ(differing, 0);
}

// All pieces of one round share one state, and each is evaluated 10,001 times on it. An update
// added here must therefore give the same value when repeated, as "b = 5" does; a counter such as
// "n++" would fail the comparison with the first run.
TEST(NoAllocation, CompiledExpressionsEvaluateWithoutAllocating) {
    struct Piece {
        const char* text;
        bool update;
    };
    const Piece pieces[] = {
        {"n > m", false},       {"n != m", false},        {"n >= m", false},
        {"3 - 1", false},       {"a[2]", false},          {"K[1]", false},
        {"b ? n : 5", false},   {"x - y <= 3", false},    {"x == 5", false},
        {"x > true", false},    {"r1 = r2", true},        {"b = 5", true},
        {"b = (n < 3)", true},  {"forall (k : int[0,7]) a[k % 4] >= 0", false},
        {"r1 == r2", false},    {"b = c ? true : n", false},
    };
    for (bool optimising : {false, true}) {
        // The default is a static setting that outlives this test, so its earlier value is saved
        // here and put back once the model is built and laid out. The pieces are compiled after
        // that.
        const bool before = Program::optimisingByDefault();
        Program::setOptimisingByDefault(optimising);
        CompiledModel compiled(kGlobals);
        compiled.layOut();
        Program::setOptimisingByDefault(before);
        for (const Piece& piece : pieces) {
            SCOPED_TRACE(std::string(piece.text) + (optimising ? " optimised" : " plain"));
            const VORN::expression_t expression = compiled.parse(piece.text);
            const ExpressionHandle runnable = piece.update
                                                  ? ExpressionHandle(compiled.compiler->makeProgramExpression(expression))
                                                  : compiled.compiler->makeExpression(expression);
            expectSameValuesWithoutAllocating(*runnable, compiled.state);
        }
    }
}

// Calls that change the state must undo it, since the helper expects the same value every time:
// incBack() raises n through the reference and lowers it again. By hand, sumr(mk(sumr(mk(1)))) is
// 1 + 2 = 3, then 3 + 4 = 7.
TEST(NoAllocation, CalledFunctionsRunWithoutAllocating) {
    CompiledModel compiled(
        "int n; typedef struct { int a; int b; } R;\n"
        "int sub(int a, int b) { return a - b; }\n"
        "int once() { int t; int u[3] = {1, 2, 3}; t++; return t + u[2]; }\n"
        "int upTo(int lo) { int s = lo; for (i : int[2,4]) { s += i; } return s; }\n"
        "int rd(const int &v) { return v; }\n"
        "R mk(int v) { R t = {v, v + 1}; return t; }\n"
        "int sumr(R q) { return q.a + q.b; }\n"
        "void inc(int &p) { p++; }\n"
        "int incBack() { inc(n); n--; return n; }\n");
    compiled.layOut();
    // Calls with locals, ranged iterations, reference temporaries, record
    // returns and copies, and an update through a reference.
    for (const char* text : {"sub(10, sub(2, 1))", "once()", "upTo(n)", "rd(3) + rd(rd(4))",
                             "sumr(mk(sumr(mk(1))))", "mk(4).b", "incBack()"}) {
        SCOPED_TRACE(text);
        const ExpressionHandle runnable = compiled.compiler->makeExpression(compiled.parse(text));
        expectSameValuesWithoutAllocating(*runnable, compiled.state);
    }
}

// Guards the other tests: if the counter never moved, their before and after readings would agree
// whatever was allocated.
TEST(NoAllocation, TheCountingReplacementCounts) {
    // Storing the pointer in a volatile object keeps the compiler from removing the new and delete
    // as an unused pair.
    static int* volatile kept = nullptr;
    const long before = testing_support::allocationCount();
    kept = new int(3);
    EXPECT_EQ(testing_support::allocationCount(), before + 1);
    delete kept;
}

}  // namespace
}  // namespace compiler_test
