// The program listing, written after compiling a model when
// "ZELKOR_DUMP_VM" is set.

#include <ostream>

#include "base/Bug.h"
#include "compiler/Program.h"

using base::Bug;

namespace compiler {

namespace {

// Indexed by opcode, so the order must match the Opcode enum. A trailing blank separates the
// operands; "call " has one too although it takes none, so its line ends in a blank.
constexpr const char* kMnemonics[Opcode::kCount] = {
    "push ", "loadvar", "loadvarN ", "lid ", "plus", "mult", "div", "mod", "band", "bor", "bxor", "blsh",
    "brsh",  "and",     "lt",        "le",   "eq",   "min",  "max", "assign", "assignN ", "increment",
    "uminus", "not", "copy", "pop", "swap", "cexpr ", "array ", "jmp ", "jmpz ", "halt", "call ", "return",
    "nop",
};

}  // namespace

const char* Program::mnemonic(int32_t opcode) {
    if (opcode < 0 || opcode >= Opcode::kCount) throw Bug("Unsupported operation");
    return kMnemonics[opcode];
}

void Program::print(std::ostream& out) const {
    int32_t index = 0;
    while (index < size()) {
        const int32_t opcode = word(index);
        // Throws Bug on a word that is no opcode, so the unchecked table lookup below stays in
        // range.
        const int32_t operands = operandCount(opcode);
        // With 5 words of code, a push at 3 has its operand at 4 and passes; a push at 4 would
        // print a guard word as its operand.
        if (index + operands >= size()) throw Bug("Instruction at %d runs past the end of the code", index);
        out << index << ": " << kMnemonics[opcode];
        if (operands == 2)
            out << word(index + 1) << ' ' << word(index + 2);
        else if (operands == 1)
            out << word(index + 1);
        out << '\n';
        out.flush();
        index += 1 + operands;
    }
}

std::ostream& operator<<(std::ostream& out, const Program& program) {
    program.print(out);
    return out;
}

}  // namespace compiler
