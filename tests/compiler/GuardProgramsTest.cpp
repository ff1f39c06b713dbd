// The benchmark's programs compute what they stand for, with and without
// the optimiser, and the optimiser shortens their executed paths.

#include <gtest/gtest.h>

#include "compiler/Program.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"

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

}  // namespace
}  // namespace compiler_test
