// The peephole optimiser on the sequences the code generator emits, shown
// by the exact listing of the result, and the listing format itself.

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/Program.h"
#include "compiler/Switches.h"
#include "tests/compiler/TestModel.h"

using namespace compiler;

namespace compiler_test {
namespace {

using O = Opcode;
using S = Slots;

// The stream is new on each call, so the numbers print in decimal whatever format another stream
// was given.
std::string listing(const Program& program) {
    std::ostringstream out;
    out << program;
    return out.str();
}

// The program is the first and only one in its own model, so the offsets in the result start at 0.
// It is declared after the model and therefore released before it.
std::string optimised(const std::vector<Instruction>& code) {
    TestModel model;
    base::Handle<Program> program = model.program(true);
    emitAll(*program, code);
    return listing(*program);
}

// Many rows pair a rewrite with a close neighbour that must stay as it is. a[2] over three
// elements becomes an address, but a[7] over four keeps its array instruction, so the index is
// still checked when the code runs. !!(i < j) drops both nots because a comparison already yields
// 0 or 1, while !!i must keep them: for i = 5 the result is 1, not 5.
TEST(Optimiser, RewritesGeneratedSequences) {
    struct Row {
        // Names the row in the trace when its comparison fails.
        const char* name;
        // Emitted in this order, one instruction at a time, so a rewrite can build on the result
        // of an earlier one.
        std::vector<Instruction> code;
        // The number before each instruction is its word offset, operands counted: push and lid
        // take two words, plus one, array three. A folded element address is base + index *
        // element size, so a[2] gives 6 + 2 * 1 = 8, and a[1] of two-word elements gives 6 + 1 * 2
        // = 8.
        const char* listing;
    };
    // Addresses: x = 1 (clock), i = 4, j = 5, a = 6 (3 elements), b = 9.
    const Row rows[] = {
        {"2 + 3", {{O::PUSH, 2}, {O::PUSH, 3}, {O::PLUS}}, "0: push 5\n"},
        {"7 / 0 stays to fail when run", {{O::PUSH, 7}, {O::PUSH, 0}, {O::DIV}}, "0: push 7\n2: push 0\n4: div\n"},
        {"shifts are not folded", {{O::PUSH, 1}, {O::PUSH, 3}, {O::BLSH}}, "0: push 1\n2: push 3\n4: blsh\n"},
        {"i - 1", {{O::PUSH, S::i}, {O::LOADVAR}, {O::PUSH, 1}, {O::UMINUS}, {O::PLUS}},
         "0: lid 4\n2: push -1\n4: plus\n"},
        {"a constant read", {{O::PUSH, S::seven}, {O::LOADVAR}}, "0: push 7\n"},
        {"a clock read is its index", {{O::PUSH, S::x}, {O::LOADVAR}}, "0: push 1\n"},
        {"a[2]", {{O::PUSH, S::a}, {O::PUSH, 2}, {O::ARRAY, 3, 1}}, "0: push 8\n"},
        {"a[0]", {{O::PUSH, S::a}, {O::PUSH, 0}, {O::ARRAY, 3, 1}}, "0: push 6\n"},
        {"a[1] of two-word elements", {{O::PUSH, S::a}, {O::PUSH, 1}, {O::ARRAY, 3, 2}}, "0: push 8\n"},
        {"a[2] read", {{O::PUSH, S::a}, {O::PUSH, 2}, {O::ARRAY, 3, 1}, {O::LOADVAR}}, "0: lid 8\n"},
        {"a[7] over four elements", {{O::PUSH, S::a}, {O::PUSH, 7}, {O::ARRAY, 4, 1}},
         "0: push 6\n2: push 7\n4: array 4 1\n"},
        {"a[-1]", {{O::PUSH, S::a}, {O::PUSH, -1}, {O::ARRAY, 4, 1}}, "0: push 6\n2: push -1\n4: array 4 1\n"},
        {"a[i] stays", {{O::PUSH, S::a}, {O::PUSH, S::i}, {O::LOADVAR}, {O::ARRAY, 3, 1}},
         "0: push 6\n2: lid 4\n4: array 3 1\n"},
        {"!!(i < j)", {{O::PUSH, S::i}, {O::LOADVAR}, {O::PUSH, S::j}, {O::LOADVAR}, {O::LT}, {O::NOT}, {O::NOT}},
         "0: lid 4\n2: lid 5\n4: lt\n"},
        {"(i < j) == true", {{O::LID, S::i}, {O::LID, S::j}, {O::LT}, {O::PUSH, 1}, {O::EQ}},
         "0: lid 4\n2: lid 5\n4: lt\n5: push 1\n7: eq\n"},
        {"!!i keeps both", {{O::LID, S::i}, {O::NOT}, {O::NOT}}, "0: lid 4\n2: not\n3: not\n"},
        {"!0", {{O::PUSH, 0}, {O::NOT}}, "0: push 1\n"},
        {"nothing merges across halt", {{O::PUSH, 1}, {O::HALT}, {O::PUSH, 2}, {O::PLUS}},
         "0: push 1\n2: halt\n3: push 2\n5: plus\n"},
        {"swapped loads", {{O::LID, S::i}, {O::LID, S::j}, {O::SWAP}}, "0: lid 5\n2: lid 4\n"},
        {"swapped constants", {{O::PUSH, 2}, {O::PUSH, 3}, {O::SWAP}}, "0: push 3\n2: push 2\n"},
        {"plus 0", {{O::LID, S::i}, {O::PUSH, 0}, {O::PLUS}}, "0: lid 4\n"},
        {"times 1", {{O::LID, S::i}, {O::PUSH, 1}, {O::MULT}}, "0: lid 4\n"},
        {"times 0 stays", {{O::LID, S::i}, {O::PUSH, 0}, {O::MULT}}, "0: lid 4\n2: push 0\n4: mult\n"},
        {"copy of a constant", {{O::LID, S::i}, {O::PUSH, 3}, {O::COPY}}, "0: lid 4\n2: push 3\n4: push 3\n"},
        {"b := a[i] copies the slot",
         {{O::PUSH, S::b}, {O::PUSH, S::a}, {O::LID, S::i}, {O::ARRAY, 3, 1}, {O::LOADVAR}, {O::ASSIGN}},
         "0: push 9\n2: push 6\n4: lid 4\n6: array 3 1\n9: assignN 1\n"},
        {"loadvarN 1", {{O::LID, S::i}, {O::PUSH, S::a}, {O::LOADVARN, 1}}, "0: lid 4\n2: lid 6\n"},
        {"loadvarN 2 stays", {{O::PUSH, S::a}, {O::LOADVARN, 2}}, "0: push 6\n2: loadvarN 2\n"},
        {"min and max fold", {{O::PUSH, 4}, {O::PUSH, -2}, {O::MIN}, {O::PUSH, 3}, {O::MAX}}, "0: push 3\n"},
    };
    // A mismatch doesn't end the loop, so one run reports every row that differs.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(optimised(row.code), row.listing);
    }
}

// A label is a place a jump may land. Folding 2 + 3 into one push at 0 would remove the
// instruction that starts at 2, and a jump arriving there may bring another left operand than 2.
TEST(Optimiser, NothingMergesAcrossALabelOrAReserve) {
    TestModel model;
    base::Handle<Program> program = model.program(true);
    program->emit(0, O::PUSH, 2);
    // The label is the offset of the next word to be emitted, 2 after the two-word push.
    EXPECT_EQ(program->label(), 2);
    program->emit(0, O::PUSH, 3);
    program->emit(0, O::PLUS);
    EXPECT_EQ(listing(*program), "0: push 2\n2: push 3\n4: plus\n");

    // Reserved words patched into a jump to 0 hold the word 0 (push) as an
    // operand; what follows must not be read as if it followed that push.
    base::Handle<Program> patched = model.program(true);
    // Reserves one word for the jump opcode and one for its target, and returns the offset of the
    // first.
    EXPECT_EQ(patched->reserve(0, 2), 0);
    patched->set(0, O::JMP);
    patched->set(1, 0);
    // A push followed by loadvar normally becomes lid, which here would overwrite the end of the
    // jump.
    patched->emit(0, O::LOADVAR);
    EXPECT_EQ(listing(*patched), "0: jmp 0\n2: loadvar\n");
}

TEST(Optimiser, ReplacementsCarryThePositionOfWhatTheyReplace) {
    TestModel model;
    base::Handle<Program> program = model.program(true);
    // i - 1: lid at 10, push 1 at 20 (becomes push -1), uminus at 21, plus at 30.
    program->emit(10, O::PUSH, S::i);
    // Merges with the push before it into a lid that keeps the push's position, 10, not 11.
    program->emit(11, O::LOADVAR);
    program->emit(20, O::PUSH, 1);
    program->emit(21, O::UMINUS);
    program->emit(30, O::PLUS);
    // A constant load at 40 becomes a push at 40; in b := a[i] the copy
    // takes the position of the assignment (70), where a refusal is reported
    // without the optimiser too.
    program->emit(40, O::LID, S::seven);
    program->emit(50, O::PUSH, S::b);
    program->emit(60, O::PUSH, S::a);
    program->emit(61, O::LID, S::i);
    program->emit(62, O::ARRAY, 3, 1);
    // The index is a lid and not a constant, so the array instruction stays, with its position 62.
    // This load and the assignment after it become assignN 1.
    program->emit(63, O::LOADVAR);
    program->emit(70, O::ASSIGN);
    std::vector<int32_t> positions;
    // Asks for every word, operands too: the array instruction fills words 13 to 15 and so gives
    // 62 three times.
    for (int32_t index = 0; index < program->size(); ++index) positions.push_back(program->positionOf(index));
    EXPECT_EQ(listing(*program),
              "0: lid 4\n2: push -1\n4: plus\n5: push 7\n7: push 9\n9: push 6\n11: lid 4\n13: array 3 1\n"
              "16: assignN 1\n");
    EXPECT_EQ(positions,
              (std::vector<int32_t>{10, 10, 20, 20, 30, 40, 40, 50, 50, 60, 60, 61, 61, 62, 62, 62, 70, 70}));

    // Swapped loads keep their positions in place.
    base::Handle<Program> swapped = model.program(true);
    swapped->emit(1, O::LID, S::i);
    swapped->emit(2, O::LID, S::j);
    swapped->emit(3, O::SWAP);
    EXPECT_EQ(listing(*swapped), "0: lid 5\n2: lid 4\n");
    // The load of j was emitted at 2 but now stands first and reports 1: positions stay with the
    // place in the code, not with the operand.
    EXPECT_EQ(swapped->positionOf(0), 1);
    EXPECT_EQ(swapped->positionOf(2), 2);
}

TEST(Listing, FormatsEveryOperandKind) {
    TestModel model;
    // With the optimiser off, the listing shows exactly what was emitted.
    base::Handle<Program> program = model.program(false);
    emitAll(*program, {{O::PUSH, 5}, {O::ARRAY, 3, 2}, {O::CALL}, {O::HALT}});
    // The space after call is part of the format.
    EXPECT_EQ(listing(*program), "0: push 5\n2: array 3 2\n5: call \n6: halt\n");

    // These programs are only printed, never run, so the sequence needn't make sense.
    base::Handle<Program> all = model.program(false);
    emitAll(*all, {{O::LOADVARN, 2}, {O::ASSIGNN, 3}, {O::CEXPR, 1}, {O::JMP, 0}, {O::JMPZ, 2}, {O::RETURN}, {O::NOP},
                   {O::INCREMENT}, {O::SWAP}});
    EXPECT_EQ(listing(*all),
              "0: loadvarN 2\n2: assignN 3\n4: cexpr 1\n6: jmp 0\n8: jmpz 2\n10: return\n11: nop\n12: increment\n"
              "13: swap\n");

    // Numbers follow the stream's format.
    std::ostringstream hex;
    // All numbers here are below ten and look the same in hex, so the wider operand below is
    // needed to show the difference.
    hex << std::hex << *program;
    EXPECT_EQ(hex.str(), "0: push 5\n2: array 3 2\n5: call \n6: halt\n");
    base::Handle<Program> wide = model.program(false);
    for (int k = 0; k < 6; ++k) wide->emit(0, O::NOP);
    wide->emit(0, O::PUSH, 255);
    std::ostringstream hexWide;
    hexWide << std::hex << *wide;
    EXPECT_EQ(hexWide.str(), "0: nop\n1: nop\n2: nop\n3: nop\n4: nop\n5: nop\n6: push ff\n");
}

TEST(Switches, PresentWithAnyValueIncludingEmpty) {
    ::setenv("ZELKOR_TEST_SWITCH", "", 1);
    // Only presence counts, so an empty value and "0" both switch on.
    EXPECT_TRUE(environmentSwitchPresent("ZELKOR_TEST_SWITCH"));
    ::setenv("ZELKOR_TEST_SWITCH", "0", 1);
    EXPECT_TRUE(environmentSwitchPresent("ZELKOR_TEST_SWITCH"));
    ::unsetenv("ZELKOR_TEST_SWITCH");
    EXPECT_FALSE(environmentSwitchPresent("ZELKOR_TEST_SWITCH"));

    // The default that programs copy follows the start-up reading and can be
    // changed for a test.
    EXPECT_EQ(Program::optimisingByDefault(), !optimiserDisabled());
    // The default is shared by the whole test process, so it's saved here and put back at the end.
    const bool before = Program::optimisingByDefault();
    // Inverting the default, rather than setting a fixed value, makes the check below meaningful
    // whichever way the process started. It must happen before the program is constructed.
    Program::setOptimisingByDefault(!before);
    TestModel model;
    // Constructed directly, because model.program() is told the setting and wouldn't show the
    // default.
    base::Handle<Program> program(new Program(model.table));
    EXPECT_EQ(program->optimising(), !before);
    Program::setOptimisingByDefault(before);
}

}  // namespace
}  // namespace compiler_test
