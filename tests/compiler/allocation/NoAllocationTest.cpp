// Evaluating byte code allocates nothing: a guard runs for every explored
// transition. This binary counts the calls of the global allocation functions
// (which is why it is a test binary of its own) and evaluates each benchmark
// program 10,000 times after one warm-up run.

#include <gtest/gtest.h>

#include "compiler/Program.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"
#include "tests/support/CountingAllocation.h"

using namespace model;

namespace compiler_test {
namespace {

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
            int32_t sum = 0;
            for (int k = 0; k < kEvaluations; ++k) sum += expression->evaluate(model.state);
            EXPECT_EQ(testing_support::allocationCount(), before);
            EXPECT_EQ(sum, piece.expected * kEvaluations);
        }
    }
}

TEST(NoAllocation, TheCountingReplacementCounts) {
    static int* volatile kept = nullptr;
    const long before = testing_support::allocationCount();
    kept = new int(3);
    EXPECT_EQ(testing_support::allocationCount(), before + 1);
    delete kept;
}

}  // namespace
}  // namespace compiler_test
