// The benchmark's programs compute what they stand for, with and without
// the optimiser, and the optimiser shortens their executed paths.

#include <gtest/gtest.h>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

TEST(GuardPrograms, ComputeTheirValuesWithAndWithoutTheOptimiser) {
    TestModel model;
    base::Handle<Program> plain = model.program(false);
    base::Handle<Program> optimised = model.program(true);
    const std::vector<GuardProgram> plainPieces = emitGuardPrograms(*plain, model);
    const std::vector<GuardProgram> optimisedPieces = emitGuardPrograms(*optimised, model);
    ASSERT_EQ(plainPieces.size(), 4u);
    for (size_t k = 0; k < plainPieces.size(); ++k) {
        SCOPED_TRACE(plainPieces[k].name);
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(ProgramExpression(plain, plainPieces[k].start).evaluate(model.state), plainPieces[k].expected);
            EXPECT_EQ(ProgramExpression(optimised, optimisedPieces[k].start).evaluate(model.state),
                      optimisedPieces[k].expected);
        }
        EXPECT_LT(executedInstructions(*optimised, optimisedPieces[k].start),
                  executedInstructions(*plain, plainPieces[k].start));
    }
    EXPECT_EQ(model.state->integers()[Integers::b], 5);
    EXPECT_EQ(model.state->integers()[Integers::w], -1);
    EXPECT_EQ(executedInstructions(*plain, plainPieces[3].start), 15) << "8 of the caller and 7 of the function";
}

// Counting follows conditional jumps as the state decides them. With the
// optimiser, b && n > 0 is lid b, copy, jmpz, lid n, push 0, le, not, and,
// halt.
TEST(GuardPrograms, CountingFollowsConditionalJumpsOnTheState) {
    const bool before = Program::optimisingByDefault();
    Program::setOptimisingByDefault(true);
    CompiledModel compiled(kGlobals);
    compiled.layOut();
    Program::setOptimisingByDefault(before);
    const ExpressionHandle guard = compiled.compiler->makeExpression(compiled.parse("b && n > 0"));
    const int32_t start = dynamic_cast<ProgramExpression&>(*guard).start();
    Program& program = *compiled.compiler->program();
    EXPECT_EQ(executedInstructions(program, start, compiled.state), 4);
    compiled.integer("b") = 1;
    EXPECT_EQ(executedInstructions(program, start, compiled.state), 9);
    EXPECT_EQ(guard->evaluate(compiled.state), 0);
    EXPECT_THROW(executedInstructions(program, start), std::logic_error);
}

}  // namespace
}  // namespace compiler_test
