// The peephole optimiser. The code generator emits simple, regular
// sequences (every variable loaded through its pushed address, every
// constant pushed, every subtraction an addition of a negation); after each
// emit the optimiser rewrites the last one to three instructions of the
// window into shorter code. Rewrites cascade: a rule that emits runs the
// optimiser again through emit, and a rule marked "again" below looks once
// more. It inspects at most three instructions and only rewrites the end of
// the code, so emitting stays linear, and it never looks before the window,
// so nothing merges across a label, a reserve or a halt.
//
// Every rewrite computes the same accumulator and stack as the code it
// replaces and never removes an instruction that can fail at run time.
// Instructions a rule emits carry the position of the instruction they
// replace (for the copy of rule 5, the assignment's).

#include <utility>

#include "compiler/BinaryOperations.h"
#include "compiler/Program.h"
#include "compiler/WrappingArithmetic.h"

namespace compiler {

namespace {

bool isLoad(int32_t opcode) { return opcode == Opcode::PUSH || opcode == Opcode::LID; }

// Instructions whose result is already 0 or 1.
bool isTruthValue(int32_t opcode) {
    return opcode == Opcode::AND || opcode == Opcode::LT || opcode == Opcode::LE || opcode == Opcode::EQ ||
           opcode == Opcode::NOT;
}

}  // namespace

void Program::optimise() {
    while (rewriteTail()) {
    }
}

bool Program::rewriteTail() {
    const size_t n = window_.size();
    if (n == 0) return false;
    // a, b, c: the last three instructions, c the last.
    const int32_t c = window_[n - 1];
    auto op = [this](int32_t index) { return word(index); };
    auto arg = [this](int32_t index) { return word(index + 1); };

    if (n >= 3) {
        const int32_t b = window_[n - 2];
        const int32_t a = window_[n - 3];
        // 1. Constant folding of two pushes.
        if (op(a) == Opcode::PUSH && op(b) == Opcode::PUSH && binary::isFoldable(op(c))) {
            code_[static_cast<size_t>(a + 1)] = binary::fold(op(c), arg(a), arg(b));
            erase(b);
            return true;
        }
        // 2. Two loads and a swap: load in the other order. Positions stay.
        if (isLoad(op(a)) && isLoad(op(b)) && op(c) == Opcode::SWAP) {
            erase(c);
            std::swap(code_[static_cast<size_t>(a)], code_[static_cast<size_t>(b)]);
            std::swap(code_[static_cast<size_t>(a + 1)], code_[static_cast<size_t>(b + 1)]);
            return true;
        }
        // 3. Double negation of a truth value.
        if (isTruthValue(op(a)) && op(b) == Opcode::NOT && op(c) == Opcode::NOT) {
            erase(b);
            return false;
        }
    }

    if (n >= 2) {
        const int32_t b = window_[n - 2];
        // 4. A pushed constant and what follows it.
        if (op(b) == Opcode::PUSH) {
            const int32_t value = arg(b);
            const int32_t position = positionOf(b);
            switch (op(c)) {
            case Opcode::LOADVAR:
                code_[static_cast<size_t>(b)] = Opcode::LID;
                erase(c);
                return true;
            case Opcode::UMINUS:
                code_[static_cast<size_t>(b + 1)] = wrapping::negate(value);
                erase(c);
                return true;
            case Opcode::NOT:
                code_[static_cast<size_t>(b + 1)] = value == 0 ? 1 : 0;
                erase(c);
                return true;
            case Opcode::PLUS:
                if (value == 0) {
                    erase(b);
                    return false;
                }
                break;
            case Opcode::MULT:
                if (value == 1) {
                    erase(b);
                    return false;
                }
                break;
            case Opcode::ARRAY: {
                // A constant index inside the array becomes an offset; one
                // outside stays to fail when run.
                const int32_t count = arg(c);
                const int32_t elementSize = word(c + 2);
                if (value >= 0 && value < count) {
                    erase(b);
                    emit(position, Opcode::PUSH, wrapping::mult(value, elementSize));
                    emit(position, Opcode::PLUS);
                }
                return false;
            }
            case Opcode::COPY:
                erase(c);
                emit(position, Opcode::PUSH, value);
                return false;
            default:
                break;
            }
        }
        // 5. A loaded value assigned: copy the slot directly. The copy fails
        // where the assignment would, so it carries the assignment's
        // position: a refused value is reported at the same place whether
        // the code was optimised or not.
        if (op(b) == Opcode::LOADVAR && op(c) == Opcode::ASSIGN) {
            const int32_t position = positionOf(c);
            erase(b);
            emit(position, Opcode::ASSIGNN, 1);
            return false;
        }
    }

    // 6. A load of a constant slot (constants, and clocks as their index).
    if (op(c) == Opcode::LID) {
        const int32_t address = arg(c);
        if (address >= 0 && static_cast<uint32_t>(address) < variables_->size()) {
            Variable* variable = variables_->get(address);
            if (variable->isConstant()) {
                const int32_t position = positionOf(c);
                const int32_t value = variable->evaluate(nullptr);
                erase(c);
                emit(position, Opcode::PUSH, value);
            }
        }
        return false;
    }
    // 7. A one-word load through loadvarN is a loadvar.
    if (op(c) == Opcode::LOADVARN && arg(c) == 1) {
        erase(c + 1);
        code_[static_cast<size_t>(c)] = Opcode::LOADVAR;
        return true;
    }
    return false;
}

}  // namespace compiler
