// Code the compiler would never emit for a checked model, and runs that
// meet the limits of the machine: each ends in the named exception, never
// in a signal or a read or write outside the code, the stack or the table
// (which ASan would report).

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "compiler/Program.h"
#include "tests/compiler/TestModel.h"
#include "tests/compiler/ThrownBy.h"
#include "zones/Bound.h"

using namespace model;
using namespace compiler;

using base::Bug;

namespace compiler_test {
namespace {

using O = Opcode;
using S = Slots;

// Emits the code into a fresh program and gives the text of what the run throws, or "nothing" when
// it ends normally. A null state is allowed and means a run without one. The positions that
// emitAll assigns here start at 100 and go up by one per instruction, so an error "at 103" names
// the fourth instruction.
std::string runCode(TestModel& model, const std::vector<Instruction>& code, PublicState* state) {
    base::Handle<Program> program = model.program(false);
    const int32_t start = emitAll(*program, code);
    // Only the run is inside thrownBy. An exception from emitting the code escapes instead of
    // passing for the outcome of the run.
    return thrownBy([&] { program->run(state, start); });
}

// True when the text starts with the prefix.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The numbers after "at" in these Bug messages are word offsets in the code, not the positions
// from 100 that CannotEvaluateExpression reports. An instruction with an operand takes two words
// and one without takes one, so after two pushes an assign is at 4, and after three a cexpr is at
// 6.
TEST(Robustness, MalformedCodeIsABug) {
    struct Row {
        const char* name;
        std::vector<Instruction> code;
        const char* bug;  // start of the Bug message
    };
    // The rows depend on the layout of the test model. The table has 17 slots, so S::count is the
    // first address outside it, and S::s is the last slot, 16: a two-word access from there
    // touches 16 and then fails at 17. The zone has dimension 4, so clock indices 0 to 3 are
    // valid. Slot S::seven holds 7, which is outside that row's four words of code. A slot added
    // to the model changes these numbers.
    const Row rows[] = {
        {"lid beyond the table", {{O::LID, S::count}, {O::HALT}}, "Bug: lid at 0: address 17 outside"},
        {"lid at -1", {{O::LID, -1}, {O::HALT}}, "Bug: lid at 0: address -1 outside"},
        {"loadvar beyond the table", {{O::PUSH, 1000}, {O::LOADVAR}, {O::HALT}}, "Bug: loadvar at 2: address 1000"},
        {"loadvarN running past the table", {{O::PUSH, S::s}, {O::LOADVARN, 2}, {O::HALT}},
         "Bug: loadvarN at 2: address 17 outside"},
        {"assign beyond the table", {{O::PUSH, INT_MAX}, {O::PUSH, 1}, {O::ASSIGN}, {O::HALT}},
         "Bug: assign at 4: address 2147483647 outside"},
        {"assignN running past the table", {{O::PUSH, S::s}, {O::PUSH, S::a}, {O::ASSIGNN, 2}, {O::HALT}},
         "Bug: assignN at 4: address 17 outside"},
        {"increment beyond the table", {{O::PUSH, -5}, {O::PUSH, 1}, {O::INCREMENT}, {O::HALT}},
         "Bug: increment at 4: address -5 outside"},
        {"jump beyond the code", {{O::JMP, 999}, {O::HALT}}, "Bug: jmp at 0: target 999 outside the code"},
        {"jmpz to a negative target", {{O::PUSH, 1}, {O::JMPZ, -4}, {O::HALT}}, "Bug: jmpz at 2: target -4"},
        {"call of a slot holding no entry", {{O::PUSH, S::seven}, {O::CALL}, {O::HALT}},
         "Bug: call at 2: target 7 outside the code"},
        {"code without halt", {{O::PUSH, 1}, {O::PUSH, 2}}, "Bug: Code ends without halt at 4"},
        {"return without a frame", {{O::PUSH, 1}, {O::RETURN}}, "Bug: return at 2: no frame"},
        {"pop of an empty stack", {{O::POP}, {O::HALT}}, "Bug: pop at 0: evaluation stack underflow"},
        {"plus of an empty stack", {{O::PLUS}, {O::HALT}}, "Bug: plus at 0: evaluation stack underflow"},
        {"swap of an empty stack", {{O::SWAP}, {O::HALT}}, "Bug: swap at 0: evaluation stack underflow"},
        {"cexpr of one operand", {{O::PUSH, 1}, {O::CEXPR, 0}, {O::HALT}},
         "Bug: cexpr at 2: evaluation stack underflow"},
        {"cexpr with i at the dimension", {{O::PUSH, 4}, {O::PUSH, 0}, {O::PUSH, 5}, {O::CEXPR, 0}, {O::HALT}},
         "Bug: cexpr at 6: clock indices 4 and 0 outside the zone of dimension 4"},
        {"cexpr with j at the dimension", {{O::PUSH, 0}, {O::PUSH, 4}, {O::PUSH, 5}, {O::CEXPR, 0}, {O::HALT}},
         "Bug: cexpr at 6: clock indices 0 and 4"},
        {"cexpr with a negative index", {{O::PUSH, -1}, {O::PUSH, 0}, {O::PUSH, 5}, {O::CEXPR, 0}, {O::HALT}},
         "Bug: cexpr at 6: clock indices -1 and 0"},
    };
    TestModel model;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string thrown = runCode(model, row.code, model.state);
        // Compares the start only, so a row may leave out the tail of a message. The whole text is
        // printed on a mismatch.
        EXPECT_TRUE(startsWith(thrown, row.bug)) << thrown;
    }

    // An instruction cut off by erase reads the words after the code.
    base::Handle<Program> program = model.program(false);
    // The push fills words 0 and 1, and the erase leaves only word 0. A run from 0 still takes its
    // operand from word 1 and is stopped at 2, past the end. A run from 1 is refused at once,
    // because a start equal to the size is already outside.
    program->emit(1, O::PUSH, 5);
    program->erase(1);
    EXPECT_EQ(thrownBy([&] { program->run(model.state, 0); }), "Bug: Code ends without halt at 2");
    EXPECT_EQ(thrownBy([&] { program->run(model.state, 1); }), "Bug: Run starts at 1 outside the code of 1 words");
}

TEST(Robustness, WordsThatAreNoOpcodeAreUnsupportedEverywhere) {
    TestModel model;
    for (int32_t word : {-1, 35, INT_MIN}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(thrownBy([&] { Program::operandCount(word); }), "Bug: Unsupported operation");

        base::Handle<Program> program = model.program(false);
        // The word has to be checked before anything is stored, or the size below would be 1.
        EXPECT_EQ(thrownBy([&] { program->emit(0, word); }), "Bug: Unsupported operation");
        EXPECT_EQ(program->size(), 0) << "nothing appended";

        program->emit(0, O::PUSH, 1);
        program->emit(0, O::NOP);
        program->emit(0, O::HALT);
        // Word 2 is the nop, since the push takes words 0 and 1. The push therefore runs and is
        // listed normally before the bad word is met.
        program->set(2, word);
        EXPECT_EQ(thrownBy([&] { program->run(model.state, 0); }), "Bug: Unsupported operation");
        std::ostringstream listing;
        EXPECT_EQ(thrownBy([&] { program->print(listing); }), "Bug: Unsupported operation");
        EXPECT_EQ(listing.str(), "0: push 1\n") << "the lines before the bad word are written";
    }
}

TEST(Robustness, StackGrowsAndOverflowsWithAnError) {
    TestModel model;

    // 5,000 pushes, run without a state, grow the stack past its start.
    base::Handle<Program> pushes = model.program(false);
    for (int32_t value = 1; value <= 5000; ++value) pushes->emit(value, O::PUSH, value);
    pushes->emit(0, O::HALT);
    // The run returns the index of the top stack word. Pushed words count from 1, so 5,000 pushes
    // give 5000 and stackWord(1) is the first value pushed.
    const int32_t top = pushes->run(nullptr, 0);
    ASSERT_EQ(top, 5000);
    bool inOrder = true;
    for (int32_t index = 1; index <= 5000; ++index) inOrder = inOrder && pushes->stackWord(index) == index;
    EXPECT_TRUE(inOrder);
    EXPECT_GT(pushes->stackCapacity(), 5000u);

    // A function that calls itself without end; its entry is 0.
    base::Handle<Program> recursion = model.program(false);
    // A call jumps to the value held in the slot it is given, not to the slot's own number. This
    // constant slot holds 0, the offset of the function emitted next, which must therefore come
    // first in the program.
    const int32_t self = static_cast<int32_t>(model.table->addConstant(0)->index);
    emitAll(*recursion, {{O::PUSH, self}, {O::CALL}, {O::RETURN}}, 40);
    // The function takes words 0 to 3 (two for the push, one each for call and return), so this
    // outer call starts at word 4, where the run below begins. Its positions, 60 to 62, differ
    // from the function's 40 to 42, which shows that the overflow arises inside the recursion.
    recursion->emit(60, O::PUSH, self);
    recursion->emit(61, O::CALL);
    recursion->emit(62, O::HALT);
    const std::string thrown = thrownBy([&] { recursion->run(model.state, 4); });
    // Each level pushes twice; the push of either instruction can be the one
    // that meets the limit.
    EXPECT_TRUE(thrown == "CannotEvaluateExpression: Evaluation stack overflow at 40" ||
                thrown == "CannotEvaluateExpression: Evaluation stack overflow at 41")
        << thrown;
    // Growth ends exactly at the limit, even though the run failed.
    EXPECT_EQ(recursion->stackCapacity(), Program::kMaxStackWords);

    // The program still runs afterwards.
    base::Handle<Program> after = model.program(false);
    // A new program on the same model and state, started at word 0. The result 1 is the single
    // word left on its stack.
    emitAll(*after, {{O::PUSH, 3}, {O::HALT}});
    EXPECT_EQ(after->run(model.state, 0), 1);
}

// With a null state, an instruction that touches a slot kept in the state, or the zone, must fail
// with an error and not dereference the null. The last check is the counterpart: slots that live
// elsewhere can be used.
TEST(Robustness, StateHeldSlotsWithoutAStateNeedAConstantExpression) {
    struct Row {
        const char* name;
        std::vector<Instruction> code;
        // An index into code, counted in instructions from 0. The expected position is 100 plus
        // this, so 3 for the cexpr row means "at 103".
        int failing;  // the instruction that needs the state
    };
    // In the assignN row the destination is a static, which needs no state, so the failure has to
    // come from reading the source.
    const Row rows[] = {
        {"lid of an integer", {{O::PUSH, 1}, {O::LID, S::i}, {O::HALT}}, 1},
        {"loadvar of a meta", {{O::PUSH, S::m}, {O::LOADVAR}, {O::HALT}}, 1},
        {"loadvar of a location test", {{O::PUSH, S::atPB}, {O::LOADVAR}, {O::HALT}}, 1},
        {"loadvarN over integers", {{O::PUSH, S::a}, {O::LOADVARN, 2}, {O::HALT}}, 1},
        {"assign to an integer", {{O::PUSH, S::i}, {O::PUSH, 1}, {O::ASSIGN}, {O::HALT}}, 2},
        {"assign to a clock", {{O::PUSH, S::x}, {O::PUSH, 0}, {O::ASSIGN}, {O::HALT}}, 2},
        {"assignN from integers to a static", {{O::PUSH, S::s}, {O::PUSH, S::i}, {O::ASSIGNN, 1}, {O::HALT}}, 2},
        {"increment of a meta", {{O::PUSH, S::m}, {O::PUSH, 1}, {O::INCREMENT}, {O::HALT}}, 2},
        {"cexpr", {{O::PUSH, 1}, {O::PUSH, 0}, {O::PUSH, 5}, {O::CEXPR, 0}, {O::HALT}}, 3},
    };
    TestModel model;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runCode(model, row.code, nullptr),
                  "CannotEvaluateExpression: Constant expression expected at " + std::to_string(100 + row.failing));
    }
    // Constants, clock indices and statics need no state.
    EXPECT_EQ(runCode(model,
                      {{O::LID, S::seven}, {O::LID, S::y}, {O::PUSH, S::s}, {O::PUSH, 2}, {O::ASSIGN},
                       {O::LOADVAR}, {O::HALT}},
                      nullptr),
              "nothing");
}

TEST(Robustness, ClockValuesStayInTheZoneLibrarysRange) {
    const int32_t edge = zones::kMaxConstant;
    TestModel model;
    auto clockTest = [&](int32_t bound) {
        // Pushes clock indices 1 and 0 and then the bound, the order in which cexpr expects them.
        // The cexpr is the fourth instruction, hence 103 in the messages.
        return runCode(model, {{O::PUSH, 1}, {O::PUSH, 0}, {O::PUSH, bound}, {O::CEXPR, 0}, {O::HALT}}, model.state);
    };
    // The range is symmetric and includes both ends: one step beyond either is refused, and the
    // edges themselves pass below. INT_MAX and INT_MIN check that the test holds at the limits of
    // the integer type too.
    EXPECT_EQ(clockTest(edge + 1), "CannotEvaluateExpression: Clock bound out of range at 103");
    EXPECT_EQ(clockTest(-edge - 1), "CannotEvaluateExpression: Clock bound out of range at 103");
    EXPECT_EQ(clockTest(INT_MAX), "CannotEvaluateExpression: Clock bound out of range at 103");
    EXPECT_EQ(clockTest(INT_MIN), "CannotEvaluateExpression: Clock bound out of range at 103");
    EXPECT_EQ(clockTest(edge), "nothing");
    EXPECT_EQ(clockTest(-edge), "nothing");

    auto assignClock = [&](int32_t value) {
        // Runs on the shared model.state, so an assignment that succeeds is still in effect for
        // later runs.
        return runCode(model, {{O::PUSH, S::z}, {O::PUSH, value}, {O::ASSIGN}, {O::HALT}}, model.state);
    };
    EXPECT_EQ(assignClock(edge + 1), "CannotEvaluateExpression: Assignment is out of range at 102");
    EXPECT_EQ(assignClock(INT_MAX), "CannotEvaluateExpression: Assignment is out of range at 102");
    // Has to stay the last assignment to z, since the comparison below relies on the value it
    // leaves.
    EXPECT_EQ(assignClock(edge), "nothing");
    // z is now exactly at the edge: z <= edge holds and z < edge does not.
    base::Handle<Program> program = model.program(false);
    // Index 3 is z and index 0 the reference, and operand 1 makes the comparison strict, where
    // clockTest passes 0. With z equal to the edge the strict test is false, so the stack holds a
    // single 0.
    const int32_t start =
        emitAll(*program, {{O::PUSH, 3}, {O::PUSH, 0}, {O::PUSH, edge}, {O::CEXPR, 1}, {O::HALT}});
    EXPECT_EQ(stackWords(*program, program->run(model.state, start)), std::vector<int32_t>{0});
}

}  // namespace
}  // namespace compiler_test
