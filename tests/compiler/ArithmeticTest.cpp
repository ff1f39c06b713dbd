// Wrapping arithmetic at the edges of the int range. Under UBSan a signed
// overflow or an out-of-range shift aborts the test, and INT_MIN / -1 would
// trap, so these rows show that the machine and the optimiser's folding
// compute every corner case on unsigned words and agree.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "compiler/Program.h"
#include "compiler/WrappingArithmetic.h"
#include "tests/compiler/TestModel.h"

using namespace compiler;

namespace compiler_test {
namespace {

using O = Opcode;

static_assert(wrapping::plus(INT_MAX, 1) == INT_MIN);
static_assert(wrapping::minus(INT_MIN, 1) == INT_MAX);
static_assert(wrapping::mult(INT_MIN, -1) == INT_MIN);
static_assert(wrapping::mult(65536, 65536) == 0);
static_assert(wrapping::negate(INT_MIN) == INT_MIN);
static_assert(wrapping::divide(INT_MIN, -1) == INT_MIN);
static_assert(wrapping::remainder(INT_MIN, -1) == 0);
static_assert(wrapping::divide(-7, 2) == -3 && wrapping::remainder(-7, 2) == -1);
static_assert(wrapping::shiftLeft(1, 31) == INT_MIN);
static_assert(wrapping::shiftLeft(-1, 63) == INT_MIN);
static_assert(wrapping::shiftRight(-8, 1) == -4);
static_assert(wrapping::shiftRight(INT_MIN, 31) == -1);
static_assert(wrapping::shiftRight(INT_MAX, 30) == 1);
static_assert(wrapping::shiftRight(-8, 32) == -8);

struct ArithmeticRow {
    const char* name;
    int32_t left;
    int32_t opcode;
    int32_t right;
    int32_t expected;
    bool folds;  // whether the optimiser folds the constant form
};

const ArithmeticRow kRows[] = {
    {"INT_MAX + 1", INT_MAX, O::PLUS, 1, INT_MIN, true},
    {"INT_MIN * -1", INT_MIN, O::MULT, -1, INT_MIN, true},
    {"INT_MIN / -1", INT_MIN, O::DIV, -1, INT_MIN, false},
    {"INT_MIN % -1", INT_MIN, O::MOD, -1, 0, false},
    {"1 << 31", 1, O::BLSH, 31, INT_MIN, false},
    {"-8 >> 1", -8, O::BRSH, 1, -4, false},
    {"min at the edge", INT_MIN, O::MIN, INT_MAX, INT_MIN, true},
    {"INT_MIN < INT_MAX", INT_MIN, O::LT, INT_MAX, 1, true},
};

// Runs code on the test state and answers the value it leaves.
int32_t valueOf(TestModel& model, bool optimising, const std::vector<Instruction>& code, int32_t* words = nullptr) {
    base::Handle<Program> program = model.program(optimising);
    const int32_t start = emitAll(*program, code);
    if (words != nullptr) *words = program->size() - start;
    base::Handle<ProgramExpression> expression(new ProgramExpression(program, start));
    return expression->evaluate(model.state);
}

TEST(Arithmetic, EdgesOfTheRangeWrapWithAndWithoutTheOptimiser) {
    TestModel model;
    for (bool optimising : {false, true}) {
        for (const ArithmeticRow& row : kRows) {
            SCOPED_TRACE(testing::Message() << row.name << (optimising ? " optimised" : " plain"));
            int32_t words = 0;
            EXPECT_EQ(valueOf(model, optimising, {{O::PUSH, row.left}, {O::PUSH, row.right}, {row.opcode}, {O::HALT}},
                              &words),
                      row.expected);
            EXPECT_EQ(words, optimising && row.folds ? 3 : 6) << "folded into one push, else kept";

            // Operands from variables are computed at run time either way.
            model.reset();
            model.state->integers()[Integers::w] = row.left;
            EXPECT_EQ(valueOf(model, optimising,
                              {{O::PUSH, Slots::w}, {O::LOADVAR}, {O::PUSH, row.right}, {row.opcode}, {O::HALT}}),
                      row.expected);
        }
        SCOPED_TRACE(optimising ? "optimised" : "plain");
        EXPECT_EQ(valueOf(model, optimising, {{O::PUSH, INT_MIN}, {O::UMINUS}, {O::HALT}}), INT_MIN);
        model.state->integers()[Integers::w] = INT_MIN;
        EXPECT_EQ(valueOf(model, optimising, {{O::LID, Slots::w}, {O::UMINUS}, {O::HALT}}), INT_MIN);
        // A constant array index: INT_MAX * 2 + base wraps the same folded.
        EXPECT_EQ(valueOf(model, optimising, {{O::PUSH, 5}, {O::PUSH, 1}, {O::ARRAY, 2, INT_MAX}, {O::HALT}}),
                  wrapping::plus(INT_MAX, 5));

        // increment by 1 of a full-range slot holding INT_MAX.
        model.state->integers()[Integers::w] = INT_MAX;
        valueOf(model, optimising, {{O::PUSH, Slots::w}, {O::PUSH, 1}, {O::INCREMENT}, {O::HALT}});
        EXPECT_EQ(model.state->integers()[Integers::w], INT_MIN);
    }
}

}  // namespace
}  // namespace compiler_test
