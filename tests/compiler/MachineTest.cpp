// The instruction set, run without the optimiser on the test model's state:
// every opcode, the results of the arithmetic corner cases, the errors with
// the position of the failing instruction, the clock-constraint test and
// the function-call convention.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Bug.h"
#include "compiler/Program.h"
#include "tests/compiler/TestModel.h"

using namespace model;
using namespace compiler;

using base::Bug;

namespace compiler_test {
namespace {

using O = Opcode;
using S = Slots;

// Either the stack words 1 to the returned index, or an error message and
// the number (from 0) of the instruction that fails.
struct Outcome {
    // Words left on the stack when the code halts, lowest first; empty after an error.
    std::vector<int32_t> stack;
    std::string error;
    // Stays -1 when the run succeeds.
    int failing = -1;
};

struct Row {
    const char* name;
    std::vector<Instruction> code;
    Outcome expected;
};

// Each helper leaves the fields of the other case at their defaults. All three fields can then be
// compared in every row: an expected error also demands an empty stack, and an expected stack
// demands no error and no failing instruction.
Outcome ok(std::vector<int32_t> stack) { return {std::move(stack), {}, -1}; }
Outcome error(const char* message, int failing) { return {{}, message, failing}; }

// Runs the code from its first word; positions are 100 + instruction number.
Outcome runRow(TestModel& model, const std::vector<Instruction>& code, PublicState* state) {
    // Every run gets a new program, so its code starts at word 0 and the jump targets in the rows
    // can be written as plain word numbers. Passing false leaves the optimiser out, so the
    // instructions run as they are listed.
    base::Handle<Program> program = model.program(false);
    const int32_t start = emitAll(*program, code);
    try {
        return ok(stackWords(*program, program->run(state, start)));
    } catch (const CannotEvaluateExpression& failure) {
        // Takes off the 100 that was added to each instruction number when the code was emitted.
        // Only evaluation errors become an outcome; other exceptions leave the helper and fail the
        // test.
        return error(failure.what(), static_cast<int>(failure.getExpression()) - 100);
    }
}

void expectRows(const std::vector<Row>& rows) {
    TestModel model;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one model, so the state is put back before each run; otherwise a row that
        // assigns could change what a later row loads.
        model.reset();
        Outcome actual = runRow(model, row.code, model.state);
        EXPECT_EQ(actual.error, row.expected.error);
        EXPECT_EQ(actual.failing, row.expected.failing);
        EXPECT_EQ(actual.stack, row.expected.stack);
    }
}

TEST(Machine, ValueInstructions) {
    // The left operand is pushed first, so 7, 2, DIV gives 3. Shift counts are taken modulo 32: 64
    // shifted right by 35 is shifted by 3 and gives 8. ARRAY carries the element count and then
    // the element size: base 10 and index 2 with operands 3 and 4 give 10 + 2 * 4 = 18. Jump
    // targets count words, not instructions, and PUSH takes two words.
    expectRows({
        {"push", {{O::PUSH, 7}, {O::HALT}}, ok({7})},
        {"halt alone returns 0", {{O::HALT}}, ok({})},
        {"loadvar", {{O::PUSH, S::i}, {O::LOADVAR}, {O::HALT}}, ok({4})},
        {"loadvar of a meta", {{O::PUSH, S::m}, {O::LOADVAR}, {O::HALT}}, ok({42})},
        {"loadvar of a location test", {{O::PUSH, S::atPA}, {O::LOADVAR}, {O::PUSH, S::atPB}, {O::LOADVAR}, {O::HALT}},
         ok({1, 0})},
        {"loadvar of a clock is its index", {{O::PUSH, S::z}, {O::LOADVAR}, {O::HALT}}, ok({3})},
        {"loadvarN pushes the run of slots", {{O::PUSH, S::a}, {O::LOADVARN, 3}, {O::HALT}}, ok({10, 20, 30})},
        {"loadvarN 0 only pops", {{O::PUSH, 1}, {O::PUSH, S::a}, {O::LOADVARN, 0}, {O::HALT}}, ok({1})},
        {"loadvarN -2 only pops", {{O::PUSH, 1}, {O::PUSH, S::a}, {O::LOADVARN, -2}, {O::HALT}}, ok({1})},
        {"lid", {{O::LID, S::j}, {O::HALT}}, ok({-2})},
        {"plus", {{O::PUSH, 2}, {O::PUSH, 3}, {O::PLUS}, {O::HALT}}, ok({5})},
        {"mult", {{O::PUSH, -2}, {O::PUSH, 3}, {O::MULT}, {O::HALT}}, ok({-6})},
        {"div", {{O::PUSH, 7}, {O::PUSH, 2}, {O::DIV}, {O::HALT}}, ok({3})},
        {"mod", {{O::PUSH, 7}, {O::PUSH, 2}, {O::MOD}, {O::HALT}}, ok({1})},
        {"div truncates toward zero", {{O::PUSH, -7}, {O::PUSH, 2}, {O::DIV}, {O::HALT}}, ok({-3})},
        {"mod takes the dividend's sign", {{O::PUSH, -7}, {O::PUSH, 2}, {O::MOD}, {O::HALT}}, ok({-1})},
        {"mod by a negative divisor", {{O::PUSH, 7}, {O::PUSH, -2}, {O::MOD}, {O::HALT}}, ok({1})},
        {"band", {{O::PUSH, 12}, {O::PUSH, 10}, {O::BAND}, {O::HALT}}, ok({8})},
        {"bor", {{O::PUSH, 12}, {O::PUSH, 10}, {O::BOR}, {O::HALT}}, ok({14})},
        {"bxor", {{O::PUSH, 12}, {O::PUSH, 10}, {O::BXOR}, {O::HALT}}, ok({6})},
        {"blsh", {{O::PUSH, 3}, {O::PUSH, 2}, {O::BLSH}, {O::HALT}}, ok({12})},
        {"blsh by 33 shifts by 1", {{O::PUSH, 1}, {O::PUSH, 33}, {O::BLSH}, {O::HALT}}, ok({2})},
        {"blsh by 32 shifts by 0", {{O::PUSH, 5}, {O::PUSH, 32}, {O::BLSH}, {O::HALT}}, ok({5})},
        {"brsh fills with the sign", {{O::PUSH, -8}, {O::PUSH, 1}, {O::BRSH}, {O::HALT}}, ok({-4})},
        {"brsh by 31 of a negative", {{O::PUSH, -8}, {O::PUSH, 31}, {O::BRSH}, {O::HALT}}, ok({-1})},
        {"brsh of a positive", {{O::PUSH, 64}, {O::PUSH, 35}, {O::BRSH}, {O::HALT}}, ok({8})},
        {"and true", {{O::PUSH, 2}, {O::PUSH, -3}, {O::AND}, {O::HALT}}, ok({1})},
        {"and false", {{O::PUSH, 0}, {O::PUSH, 3}, {O::AND}, {O::HALT}}, ok({0})},
        {"lt", {{O::PUSH, 2}, {O::PUSH, 3}, {O::LT}, {O::PUSH, 3}, {O::PUSH, 3}, {O::LT}, {O::HALT}}, ok({1, 0})},
        {"le", {{O::PUSH, 3}, {O::PUSH, 3}, {O::LE}, {O::PUSH, 4}, {O::PUSH, 3}, {O::LE}, {O::HALT}}, ok({1, 0})},
        {"eq", {{O::PUSH, 3}, {O::PUSH, 3}, {O::EQ}, {O::PUSH, 4}, {O::PUSH, 3}, {O::EQ}, {O::HALT}}, ok({1, 0})},
        {"min", {{O::PUSH, 2}, {O::PUSH, 5}, {O::MIN}, {O::PUSH, 5}, {O::PUSH, 2}, {O::MIN}, {O::HALT}}, ok({2, 2})},
        {"max", {{O::PUSH, 2}, {O::PUSH, 5}, {O::MAX}, {O::PUSH, 5}, {O::PUSH, 2}, {O::MAX}, {O::HALT}}, ok({5, 5})},
        {"uminus", {{O::PUSH, 5}, {O::UMINUS}, {O::HALT}}, ok({-5})},
        {"not", {{O::PUSH, 0}, {O::NOT}, {O::PUSH, 3}, {O::NOT}, {O::HALT}}, ok({1, 0})},
        {"copy", {{O::PUSH, 4}, {O::COPY}, {O::PLUS}, {O::HALT}}, ok({8})},
        {"pop", {{O::PUSH, 1}, {O::PUSH, 2}, {O::POP}, {O::HALT}}, ok({1})},
        {"swap", {{O::PUSH, 1}, {O::PUSH, 2}, {O::SWAP}, {O::HALT}}, ok({2, 1})},
        {"array", {{O::PUSH, 10}, {O::PUSH, 2}, {O::ARRAY, 3, 1}, {O::HALT}}, ok({12})},
        {"array scales by the element size", {{O::PUSH, 10}, {O::PUSH, 2}, {O::ARRAY, 3, 4}, {O::HALT}}, ok({18})},
        {"nop", {{O::PUSH, 3}, {O::NOP}, {O::HALT}}, ok({3})},
        // push 1 at 0, jmp at 2, push 2 at 4, halt at 6.
        {"jmp", {{O::PUSH, 1}, {O::JMP, 6}, {O::PUSH, 2}, {O::HALT}}, ok({1})},
        // push 9 at 0, push c at 2, jmpz at 4, push 5 at 6, halt at 8.
        {"jmpz taken pops", {{O::PUSH, 9}, {O::PUSH, 0}, {O::JMPZ, 8}, {O::PUSH, 5}, {O::HALT}}, ok({9})},
        {"jmpz not taken pops", {{O::PUSH, 9}, {O::PUSH, 1}, {O::JMPZ, 8}, {O::PUSH, 5}, {O::HALT}}, ok({9, 5})},
    });
}

TEST(Machine, InstructionErrorsCarryThePositionOfTheFailingInstruction) {
    // The number beside each message counts instructions, not words: in the division row the
    // pushes are 0 and 1 and DIV is 2. The assign row has one more push in front, so its failure
    // moves to 3. The increment row fails on the sum, 4 + 7 = 11, the same value the assign row
    // refuses.
    expectRows({
        {"div by zero", {{O::PUSH, 5}, {O::PUSH, 0}, {O::DIV}, {O::HALT}}, error("Division by zero", 2)},
        {"mod by zero", {{O::PUSH, 5}, {O::PUSH, 0}, {O::MOD}, {O::HALT}}, error("Division by zero", 2)},
        {"negative left shift", {{O::PUSH, 1}, {O::PUSH, -1}, {O::BLSH}, {O::HALT}},
         error("Left shift count is negative", 2)},
        {"negative right shift", {{O::PUSH, 1}, {O::PUSH, -1}, {O::BRSH}, {O::HALT}},
         error("Right shift count is negative", 2)},
        {"array index at the count", {{O::PUSH, 10}, {O::PUSH, 3}, {O::ARRAY, 3, 1}, {O::HALT}},
         error("Array index out of range", 2)},
        {"array index -1", {{O::PUSH, 10}, {O::PUSH, -1}, {O::ARRAY, 3, 1}, {O::HALT}},
         error("Array index out of range", 2)},
        {"assign out of range", {{O::PUSH, 1}, {O::PUSH, S::i}, {O::PUSH, 11}, {O::ASSIGN}, {O::HALT}},
         error("Assignment is out of range", 3)},
        {"increment out of range", {{O::PUSH, S::i}, {O::PUSH, 7}, {O::INCREMENT}, {O::HALT}},
         error("Assignment is out of range", 2)},
        {"negative clock value", {{O::PUSH, S::x}, {O::PUSH, -1}, {O::ASSIGN}, {O::HALT}},
         error("Assignment is out of range", 2)},
        {"static out of range", {{O::PUSH, S::s}, {O::PUSH, 4}, {O::ASSIGN}, {O::HALT}},
         error("Assignment is out of range", 2)},
    });
}

// The runs build on each other: each gets a new program but the same state, so what one writes is
// still there for the next until the reset.
TEST(Machine, AssignmentsWriteTheStateAndLeaveTheAddress) {
    TestModel model;
    // This pointer is taken once and read after each run, also after the reset further down, so it
    // relies on the state keeping its integers in the same place.
    const int32_t* values = model.state->integers();

    Outcome assigned = runRow(model, {{O::PUSH, S::i}, {O::PUSH, 7}, {O::ASSIGN}, {O::HALT}}, model.state);
    EXPECT_EQ(assigned.stack, std::vector<int32_t>{S::i});
    EXPECT_EQ(values[Integers::i], 7);

    Outcome refused = runRow(model, {{O::PUSH, S::i}, {O::PUSH, 11}, {O::ASSIGN}, {O::HALT}}, model.state);
    EXPECT_EQ(refused.error, "Assignment is out of range");
    EXPECT_EQ(values[Integers::i], 7) << "a refused assignment keeps the old value";

    // j starts at -2, so adding 3 stores 1. Like ASSIGN, INCREMENT leaves the address on the
    // stack, not the new value.
    Outcome incremented = runRow(model, {{O::PUSH, S::j}, {O::PUSH, 3}, {O::INCREMENT}, {O::HALT}}, model.state);
    EXPECT_EQ(incremented.stack, std::vector<int32_t>{S::j});
    EXPECT_EQ(values[Integers::j], 1);

    // The instruction is the same as for an integer; the slot decides that the value goes to the
    // meta array.
    Outcome meta = runRow(model, {{O::PUSH, S::m}, {O::PUSH, 100}, {O::ASSIGN}, {O::HALT}}, model.state);
    EXPECT_EQ(meta.stack, std::vector<int32_t>{S::m});
    EXPECT_EQ(model.state->metas()[0], 100);

    // b := a, where b's range [0, 25] refuses a[2] = 30: b[0] and b[1] stay
    // written, b[2] keeps 0.
    Outcome copied = runRow(model, {{O::PUSH, S::b}, {O::PUSH, S::a}, {O::ASSIGNN, 3}, {O::HALT}}, model.state);
    EXPECT_EQ(copied.error, "Assignment is out of range");
    // The failing instruction is ASSIGNN as a whole, number 2. The index of the refused element is
    // not reported.
    EXPECT_EQ(copied.failing, 2);
    EXPECT_EQ(values[Integers::b], 10);
    EXPECT_EQ(values[Integers::b + 1], 20);
    EXPECT_EQ(values[Integers::b + 2], 0);

    // Needed for the check of b[1]: the failed copy above already left 20 there, so without the
    // reset that check would pass even if this copy wrote nothing.
    model.reset();
    Outcome copiedTwo = runRow(model, {{O::PUSH, S::b}, {O::PUSH, S::a}, {O::ASSIGNN, 2}, {O::HALT}}, model.state);
    EXPECT_EQ(copiedTwo.stack, std::vector<int32_t>{S::b}) << "assignN leaves the destination address";
    EXPECT_EQ(values[Integers::b + 1], 20);

    // Resetting a clock through assign: x = 0 makes x - y <= 0 hold.
    Outcome reset = runRow(model,
                           {{O::PUSH, S::x}, {O::PUSH, 0}, {O::ASSIGN}, {O::POP}, {O::PUSH, 1}, {O::PUSH, 0},
                            {O::PUSH, 0}, {O::CEXPR, 1}, {O::HALT}},
                           model.state);
    // The POP drops the address left by ASSIGN, so the stack holds only the test's result. CEXPR
    // gets clocks 1 and 0, bound 0 and strict 1, that is x - 0 < 0.
    EXPECT_EQ(reset.stack, std::vector<int32_t>{0}) << "x < 0 cannot hold after the reset";
}

TEST(Machine, ClockConstraintTestReadsTheZone) {
    // x in [3, 10]: whether some valuation meets x_i - x_j (< or <=) c.
    struct ClockRow {
        // The first three fields are pushed in this order, and strict becomes the operand of
        // CEXPR: 1 for <, 0 for <=.
        int32_t i, j, bound, strict, expected;
    };
    // Clock 0 stands for the constant 0, so a pair 1, 0 bounds x from above and a pair 0, 1 from
    // below. x <= 3 can be met at the edge x = 3, but x < 3 cannot. 0 - x <= -10 means x >= 10,
    // which only x = 10 meets, so its strict form gives 0. The last row compares two clocks with
    // each other.
    const ClockRow rows[] = {
        {1, 0, 5, 0, 1},   {1, 0, 2, 0, 0},   {1, 0, 3, 0, 1},   {1, 0, 3, 1, 0},  {1, 0, 11, 1, 1},
        {0, 1, -10, 0, 1}, {0, 1, -10, 1, 0}, {0, 1, -11, 0, 0}, {0, 1, -3, 1, 1}, {1, 2, -2, 0, 1},
    };
    TestModel model;
    for (const ClockRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.i << " " << row.j << " " << row.bound << " " << row.strict);
        Outcome outcome = runRow(
            model, {{O::PUSH, row.i}, {O::PUSH, row.j}, {O::PUSH, row.bound}, {O::CEXPR, row.strict}, {O::HALT}},
            model.state);
        EXPECT_EQ(outcome.stack, std::vector<int32_t>{row.expected});
    }
    // The zone is only read.
    GlobalState* fresh = model.system->initialState();
    TestModel::setZone(*fresh);
    EXPECT_TRUE(fresh->equals(*model.state));
    fresh->release();

    // The constraint is x <= 2, which gives 0 on the model's zone in the second row above. The
    // answer 1 can therefore only come from the missing zone.
    DetachedState detached;
    Outcome withoutZone = runRow(model, {{O::PUSH, 1}, {O::PUSH, 0}, {O::PUSH, 2}, {O::CEXPR, 0}, {O::HALT}}, &detached);
    EXPECT_EQ(withoutZone.stack, std::vector<int32_t>{1}) << "a state without a GlobalState gives 1";
}

TEST(Machine, NestedCallsReturnToTheCallerWithItsFrame) {
    TestModel model;
    base::Handle<Program> program = model.program(false);
    // main at 0: 7 + f(); f at 7: 1 + g(); g at 14: 40.
    const int32_t f = static_cast<int32_t>(model.table->addConstant(7)->index);
    const int32_t g = static_cast<int32_t>(model.table->addConstant(14)->index);
    emitAll(*program, {{O::PUSH, 7}, {O::PUSH, f}, {O::CALL}, {O::PLUS}, {O::HALT}});
    ASSERT_EQ(emitAll(*program, {{O::PUSH, 1}, {O::PUSH, g}, {O::CALL}, {O::PLUS}, {O::RETURN}}), 7);
    ASSERT_EQ(emitAll(*program, {{O::PUSH, 40}, {O::RETURN}}), 14);
    // 7 + (1 + 40) = 48. The 7 of main and the 1 of f wait on the stack during the calls, so a
    // frame restored wrongly would change the sum.
    EXPECT_EQ(stackWords(*program, program->run(model.state, 0)), std::vector<int32_t>{48});
    // Run twice: nothing of the first run's frames is left over.
    EXPECT_EQ(stackWords(*program, program->run(model.state, 0)), std::vector<int32_t>{48});
}

TEST(Machine, TransientCodeGoesOnceNoExpressionRunsIt) {
    TestModel model;
    base::Handle<Program> program = model.program(false);
    const int32_t modelCode = emitAll(*program, {{O::PUSH, 2}, {O::HALT}});
    // Made before the code is marked as kept, so this expression is not among the transient ones
    // counted below.
    base::Handle<ProgramExpression> guard(new ProgramExpression(program, modelCode));
    // Draws the line between the model's code, which stays, and whatever is emitted later, which
    // can be dropped.
    program->keepCodeSoFar();
    const int32_t kept = program->size();
    EXPECT_TRUE(program->dropUnusedTransientCode()) << "nothing transient yet";

    // Two requests' formulas; the first one's code cannot go while the second
    // one's, laid out after it, still runs.
    base::Handle<ProgramExpression> first(new ProgramExpression(program, emitAll(*program, {{O::PUSH, 5}, {O::HALT}})));
    base::Handle<ProgramExpression> second(new ProgramExpression(program, emitAll(*program, {{O::PUSH, 7}, {O::HALT}})));
    // Lets go of the only handle to the first expression, after which just the second one holds
    // the transient code in place.
    first.reset();
    // Transient code goes as a whole or not at all: false means that nothing was removed, and the
    // second expression still evaluates to 7 from its old start.
    EXPECT_FALSE(program->dropUnusedTransientCode());
    EXPECT_EQ(second->evaluate(model.state), 7);
    EXPECT_EQ(program->transientExpressions(), 1);
    second.reset();
    EXPECT_TRUE(program->dropUnusedTransientCode());
    // Back to the size noted when the line was drawn, with the guard's code below it untouched.
    EXPECT_EQ(program->size(), kept);
    EXPECT_EQ(guard->evaluate(model.state), 2);

    // Erasing from the last kept word would cut into the model's code, so it is refused. The line
    // can also be drawn only once, which the next check shows.
    EXPECT_THROW(program->erase(kept - 1), Bug);
    EXPECT_THROW(program->keepCodeSoFar(), Bug);
}

TEST(Machine, ProgramExpressionAnswersTheResultOrZero) {
    TestModel model;
    base::Handle<Program> program = model.program(false);
    // The POP leaves nothing on the stack at HALT; evaluate must then answer 0, not the 5 that was
    // there before. The other piece loads i, which is 4, and gives 4 * 3 = 12. Both lie in one
    // program, each run from its own start.
    const int32_t nothing = emitAll(*program, {{O::PUSH, 5}, {O::POP}, {O::HALT}});
    const int32_t value = emitAll(*program, {{O::LID, S::i}, {O::PUSH, 3}, {O::MULT}, {O::HALT}});
    base::Handle<ProgramExpression> empty(new ProgramExpression(program, nothing));
    base::Handle<ProgramExpression> product(new ProgramExpression(program, value));
    EXPECT_EQ(empty->evaluate(model.state), 0);
    EXPECT_EQ(product->evaluate(model.state), 12);
}

TEST(Machine, CodeEditing) {
    TestModel model;
    base::Handle<Program> program = model.program(false);
    // Six words: two for each push and one each for PLUS and HALT.
    emitAll(*program, {{O::PUSH, 1}, {O::PUSH, 2}, {O::PLUS}, {O::HALT}});
    // Cuts off everything from word 2 on, so only the first push is left and the next instruction
    // goes to word 2.
    program->erase(2);
    EXPECT_EQ(program->label(), 2);
    EXPECT_EQ(program->size(), 2);

    // Sets aside two words to be filled in later, as for a forward jump whose target is not yet
    // known. They hold NOP until then, and both carry source position 77.
    const int32_t reserved = program->reserve(77, 2);
    EXPECT_EQ(reserved, 2);
    EXPECT_EQ(program->word(2), O::NOP);
    EXPECT_EQ(program->positionOf(3), 77);
    program->set(2, O::JMP);
    program->set(3, 4);
    // Appends HALT at word 4, the target just written into the reserved jump. In emit the position
    // comes first, so 5 is a source position and not an address.
    program->emit(5, O::HALT);
    EXPECT_EQ(stackWords(*program, program->run(model.state, 0)), std::vector<int32_t>{1});

    // The program now has five words, 0 to 4, so word 5 is already outside. Erasing from beyond
    // the end or from a negative word is refused too.
    EXPECT_THROW(program->set(5, 0), Bug);
    EXPECT_THROW(program->erase(6), Bug);
    EXPECT_THROW(program->erase(-1), Bug);
}

TEST(Machine, OperandCounts) {
    // An opcode that gains an operand has to be added here. executedInstructions steps on by 1
    // plus this count, so a wrong count would make it read an operand as an opcode.
    const std::vector<int32_t> withOne = {O::PUSH, O::LOADVARN, O::LID, O::ASSIGNN, O::CEXPR, O::JMP, O::JMPZ};
    for (int32_t opcode = 0; opcode < Opcode::kCount; ++opcode) {
        // ARRAY is the one opcode with two operands, the element count and the element size.
        int32_t expected = opcode == O::ARRAY ? 2 : 0;
        for (int32_t one : withOne)
            if (one == opcode) expected = 1;
        EXPECT_EQ(Program::operandCount(opcode), expected) << opcode;
    }
}

}  // namespace
}  // namespace compiler_test
